// Block-wise reading of an input into lines.
#include "tools/gazetteer/line_reader.hpp"

#include <cstring>

namespace mirelka::gazetteer {

namespace {
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
}  // namespace

LineReader::LineReader(const std::string& path, std::size_t max_line_bytes)
    : input_(path), max_line_(max_line_bytes), buffer_(kBlockBytes + max_line_bytes + 1) {}

// Moves the unfinished line to the front and reads the next block behind it.
bool LineReader::Fill() {
  if (at_end_) return false;
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    scan_ -= start_;
    end_ -= start_;
    start_ = 0;
  }
  const std::size_t n = input_.Read(buffer_.data() + end_, buffer_.size() - end_);
  if (n == 0) {
    at_end_ = true;
    return false;
  }
  end_ += n;
  bytes_read_ += n;
  return true;
}

// Hands out the line that ends at `stop` (its LF, or the end of the input).
void LineReader::Emit(std::size_t stop, InputLine& line) {
  std::size_t length = skipping_ ? 0 : stop - start_;
  if (length > 0 && buffer_[start_ + length - 1] == '\r') --length;
  line.number = ++number_;
  line.too_long = skipping_ || length > max_line_;
  line.text =
      line.too_long ? std::string_view() : std::string_view(buffer_.data() + start_, length);
  skipping_ = false;
}

bool LineReader::Next(InputLine& line) {
  for (;;) {
    const auto* lf =
        static_cast<const char*>(std::memchr(buffer_.data() + scan_, '\n', end_ - scan_));
    if (lf != nullptr) {
      const auto stop = static_cast<std::size_t>(lf - buffer_.data());
      Emit(stop, line);
      start_ = scan_ = stop + 1;
      return true;
    }
    scan_ = end_;
    if (skipping_ || end_ - start_ > max_line_ + 1) {
      // Over the limit even without a CR before its LF: the rest is skipped unread.
      skipping_ = true;
      start_ = end_;
    }
    if (!Fill()) {
      if (start_ == end_ && !skipping_) return false;
      Emit(end_, line);
      start_ = scan_ = end_;
      return true;
    }
  }
}

}  // namespace mirelka::gazetteer
