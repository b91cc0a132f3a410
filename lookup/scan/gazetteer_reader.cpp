// Choosing the reader for the gazetteer, and the text of the matches gathered line by line.
#include "lookup/scan/gazetteer_reader.hpp"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "lookup/scan/parallel_reader.hpp"
#include "lookup/scan/sequential_reader.hpp"

namespace mirelka::scan {

namespace {

// The text handed out at a time, at least: large writes, few calls.
constexpr std::size_t kTextBlock = 256 * 1024;

}  // namespace

std::optional<std::string_view> GazetteerReader::NextMatchText(const Matcher& matcher,
                                                               const MatchForm& form) {
  if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
  std::size_t used = 0;
  try {
    while (used < kTextBlock) {
      const std::optional<std::string_view> line = NextMatch(matcher);
      if (!line) break;
      const std::size_t room = line->size() * form.room_per_byte + 4;
      if (text_capacity_ - used < room) {
        const std::size_t capacity = std::max(kTextBlock + room, 2 * text_capacity_);
        std::unique_ptr<char[]> grown(new char[capacity]);  // not filled: written before read
        if (used != 0) std::memcpy(grown.get(), text_.get(), used);
        text_ = std::move(grown);
        text_capacity_ = capacity;
      }
      used = static_cast<std::size_t>(form.write(text_.get() + used, *line) - text_.get());
    }
  } catch (...) {
    if (used == 0) throw;
    pending_ = std::current_exception();  // the lines before it go out first
  }
  if (used == 0) return std::nullopt;
  return std::string_view(text_.get(), used);
}

std::unique_ptr<GazetteerReader> MakeGazetteerReader(ByteSource& source, const Matcher& matcher,
                                                     const ScanOptions& options,
                                                     const MatchForm* form) {
  if (PositionalSource* positional = source.Positional()) {
    const std::uint64_t size = positional->Size();
    const unsigned threads = ScanThreadsFor(options, size);
    // Whatever refuses to be read by place (or at all) is left to the sequential reader,
    // which meets a real read failure where it stands; so is a file that tells no size
    // (those of /proc tell 0 and yet hold lines), which only reading to its end can measure.
    char probe = 0;
    int error = 0;
    // For the text of the matches, one thread is the parallel reader without workers too:
    // the lines are written straight from the parts, with no line handed out one by one.
    const bool parts = threads > 1 || (form != nullptr && threads == 1);
    if (parts && size > 0 && (positional->ReadAt(&probe, 1, 0, error), error == 0)) {
      try {
        return std::make_unique<ParallelReader>(*positional, size, matcher, threads, options, form);
      } catch (const std::system_error&) {
        // No threads to be had: one thread does it all.
      }
    }
  }
  return std::make_unique<SequentialReader>(source, kGazetteerBlockSize);
}

}  // namespace mirelka::scan
