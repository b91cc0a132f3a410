// The start-up questions to the terminal: where its cursor stands, whether it shows, and
// whether it shows 24-bit colour.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/milliseconds_until.hpp"
#include "terminal/posix_terminal.hpp"

namespace mirelka::terminal {

namespace {

// How long the start-up queries wait for their answers at most: only a terminal that
// answers not even the device attributes costs this.
constexpr auto kQueryTimeout = std::chrono::milliseconds(200);
// Ask the cursor visibility (DECRQM) before the position: a terminal answers in order.
constexpr std::string_view kCursorQuestions = "\x1b[?25$p\x1b[6n";

// The Linux console knows no DCS strings: it would show the colour questions as text.
bool SpeaksDcs() {
  const char* term = std::getenv("TERM");
  return term == nullptr || std::string_view(term).substr(0, 5) != "linux";
}

}  // namespace

void PosixTerminal::AskStartupState() {
  std::string questions(kCursorQuestions);
  const bool ask_colour = !colour_settled_ && SpeaksDcs();
  if (ask_colour) questions += kDirectColourQuestions;
  questions += kDeviceAttributesQuestion;
  Write(questions);
  const Clock::time_point deadline = Clock::now() + kQueryTimeout;
  while (!output_gone_ && !replies_.Done() && !news_.input_ended) {
    const int left = MillisecondsUntil(deadline);
    if (left == 0) break;
    pollfd input{kInputFd, POLLIN, 0};
    const int ready = poll(&input, 1, left);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) ReadInput();
  }
  if (replies_.PositionSeen()) {
    // On a window of 24 rows the terminal's first row shows the screen's second.
    const int hidden = CurrentSize().Fits() ? 0 : 1;
    start_row_ = std::min(replies_.Row() + hidden, console::kRows);
    start_column_ = std::min(replies_.Column(), console::kColumns);
  }
  if (const auto visible = replies_.CursorVisible()) found_visible_ = *visible;
  if (ask_colour && replies_.DirectColour()) renderer_.SetColourMode(ColourMode::kExact);
  ArmRestore();
  Write(kHideCursor);
}

}  // namespace mirelka::terminal
