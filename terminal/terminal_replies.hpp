// Picks the terminal's answers to the start-up queries out of the bytes it sends: the
// cursor visibility report (CSI ? 25 ; Ps $ y), the cursor position report
// (CSI row ; column R), the capability answers (DCS 1 + r name ST for XTGETTCAP, DCS 1 $ r
// rendition ST for the status request) and the device attributes (CSI ? ... c). Every
// other byte passes through in order: keys typed meanwhile. The device attributes are
// asked last, so once they are seen everything passes untouched; until then a late answer
// is still taken out rather than read as a key (CSI 1;5R is Ctrl+F3).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirelka::terminal {

class StartupReplies {
 public:
  // Appends to `passed` the bytes that are no answer.
  void Feed(std::string_view bytes, std::string& passed);
  // The wait for the rest of a held sequence is over: it passes as typed.
  void Release(std::string& passed);
  // Whether bytes are held that may still become an answer.
  bool Holding() const { return !held_.empty(); }

  // The device attributes came: every answer asked for before them is in.
  bool Done() const { return done_; }
  // Nothing was asked: every byte is a key.
  void MarkDone() { done_ = true; }
  bool PositionSeen() const { return row_ > 0; }
  int Row() const { return row_; }        // 1-based, as reported; 0 until seen
  int Column() const { return column_; }  // 1-based, as reported; 0 until seen
  // The cursor visibility the terminal reported, if it did.
  std::optional<bool> CursorVisible() const { return visible_; }
  // The terminal said it shows 24-bit colour: an XTGETTCAP answer for RGB or Tc, or a
  // status report that gave back the 24-bit colour 1,2,3 it was set to.
  bool DirectColour() const { return direct_colour_; }

 private:
  enum class Match { kNo, kPartial, kFull };
  void Byte(char byte, std::string& passed);
  Match MatchCsi() const;
  Match MatchDcs() const;
  void TakeCsi();
  void TakeDcs();

  std::string held_;
  bool skipping_ = false;  // dropping a string that grew past the longest answer
  bool skip_esc_ = false;  // its last byte was an Esc
  bool done_ = false;
  int row_ = 0;
  int column_ = 0;
  std::optional<bool> visible_;
  bool direct_colour_ = false;
};

// The questions whose answers StartupReplies takes: whether the terminal shows 24-bit
// colour (XTGETTCAP for RGB and Tc; a 24-bit background set, asked back with DECRQSS,
// then reset).
inline constexpr std::string_view kDirectColourQuestions =
    "\x1bP+q524742;5463\x1b\\"
    "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
// Primary device attributes, which every terminal answers: asked last, its answer closes
// the start-up answers.
inline constexpr std::string_view kDeviceAttributesQuestion = "\x1b[c";

}  // namespace mirelka::terminal
