// Texts from outside the converter in its messages: file names, names in a zip or a dump,
// a library's reasons. Each message stays one line, and short, whatever they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirelka::gazetteer {

// The most bytes of a text from outside that a message shows.
inline constexpr std::size_t kShownBytes = 256;

// `text` as a message shows it: a run of line breaks (LF, CR) and tabs becomes one blank,
// none is kept at either end, and any other control character (C0, DEL, and C1 alone or
// in UTF-8) becomes '?', so that nothing breaks the line or is obeyed by the terminal.
// Over `max_bytes` it is cut where a character starts and "..." follows. Bytes that are
// no UTF-8 (a file name in another code set) are kept as they are.
std::string Shown(std::string_view text, std::size_t max_bytes = kShownBytes);

// Names for one message, however many come: the first few shown, the rest counted, as in
// "a.txt, b.txt, c.txt and 99997 more".
class NameList {
 public:
  static constexpr std::size_t kNamed = 3;

  void Add(std::string_view name);
  std::uint64_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::string Text() const;

 private:
  std::vector<std::string> named_;  // the first kNamed, Shown
  std::uint64_t count_ = 0;
};

}  // namespace mirelka::gazetteer
