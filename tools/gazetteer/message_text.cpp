// Foreign texts made fit for a one-line message.
#include "tools/gazetteer/message_text.hpp"

#include <utf8proc.h>

namespace mirelka::gazetteer {

namespace {

bool IsLineBreakOrTab(unsigned char byte) { return byte == '\n' || byte == '\r' || byte == '\t'; }

// The byte length of the UTF-8 character at `at`, and whether it is a C1 control
// (U+0080 to U+009F); 0 where the bytes there are no UTF-8.
std::size_t Utf8Length(std::string_view text, std::size_t at, bool& c1) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at);
  utf8proc_int32_t ch = 0;
  const utf8proc_ssize_t n =
      utf8proc_iterate(p, static_cast<utf8proc_ssize_t>(text.size() - at), &ch);
  if (n <= 0) return 0;
  c1 = ch >= 0x80 && ch <= 0x9F;
  return static_cast<std::size_t>(n);
}

}  // namespace

std::string Shown(std::string_view text, std::size_t max_bytes) {
  std::string out;
  bool blank = false;  // line breaks or tabs before the next character
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (IsLineBreakOrTab(byte)) {
      blank = !out.empty();
      ++i;
      continue;
    }
    std::size_t length = 1;
    std::string_view piece = text.substr(i, 1);
    if (byte < 0x20 || byte == 0x7F) {
      piece = "?";
    } else if (byte >= 0x80) {
      bool c1 = false;
      length = Utf8Length(text, i, c1);
      if (length == 0) {
        length = 1;  // no UTF-8: kept, but for a C1 control byte alone
        if (byte <= 0x9F) piece = "?";
      } else if (c1) {
        piece = "?";
      } else {
        piece = text.substr(i, length);
      }
    }
    if (out.size() + (blank ? 1 : 0) + piece.size() > max_bytes) return out + "...";
    if (blank) out += ' ';
    blank = false;
    out += piece;
    i += length;
  }
  return out;
}

void NameList::Add(std::string_view name) {
  if (named_.size() < kNamed) named_.push_back(Shown(name));
  ++count_;
}

std::string NameList::Text() const {
  std::string text;
  for (const std::string& name : named_) text += (text.empty() ? "" : ", ") + name;
  if (count_ > named_.size()) text += " and " + std::to_string(count_ - named_.size()) + " more";
  return text;
}

}  // namespace mirelka::gazetteer
