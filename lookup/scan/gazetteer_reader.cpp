// The choice between the sequential and the parallel reader, and each call handed to the
// one chosen.
#include "lookup/scan/gazetteer_reader.hpp"

#include <system_error>

#include "lookup/scan/parallel_reader.hpp"
#include "lookup/scan/sequential_reader.hpp"

namespace mirelka::scan {

GazetteerReader::GazetteerReader(ByteSource& source, const Matcher& matcher,
                                 const ScanOptions& options) {
  if (PositionalSource* positional = source.Positional()) {
    const std::uint64_t size = positional->Size();
    const unsigned threads = ScanThreadsFor(options, size);
    // Whatever refuses to be read by place (or at all) is left to the sequential reader,
    // which meets a real read failure where it stands; so is a file that tells no size
    // (those of /proc tell 0 and yet hold lines), which only reading to its end can measure.
    char probe = 0;
    int error = 0;
    if (threads > 1 && size > 0 && (positional->ReadAt(&probe, 1, 0, error), error == 0)) {
      try {
        parallel_ = std::make_unique<ParallelReader>(*positional, size, matcher, threads, options);
        return;
      } catch (const std::system_error&) {
        // No threads to be had: one thread does it all.
      }
    }
  }
  sequential_ = std::make_unique<SequentialReader>(source, kGazetteerBlockSize);
}

GazetteerReader::~GazetteerReader() = default;

bool GazetteerReader::AtEnd() { return parallel_ ? parallel_->AtEnd() : sequential_->AtEnd(); }

std::string_view GazetteerReader::ReadLine() {
  return parallel_ ? parallel_->ReadLine() : sequential_->ReadLine();
}

std::optional<std::string_view> GazetteerReader::NextMatch(const Matcher& matcher) {
  return parallel_ ? parallel_->NextMatch(matcher) : sequential_->NextMatch(matcher);
}

void GazetteerReader::SetBlockHook(std::function<void()> hook) {
  if (parallel_) {
    parallel_->SetBlockHook(std::move(hook));
  } else {
    sequential_->SetBlockHook(std::move(hook));
  }
}

std::uint64_t GazetteerReader::Position() const {
  return parallel_ ? parallel_->Position() : sequential_->Position();
}

}  // namespace mirelka::scan
