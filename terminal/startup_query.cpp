// The start-up questions to the terminal: where its cursor stands and whether it shows.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>

#include "terminal/milliseconds_until.hpp"
#include "terminal/posix_terminal.hpp"

namespace mirelka::terminal {

namespace {

// How long the start-up queries wait for their answers.
constexpr auto kQueryTimeout = std::chrono::milliseconds(200);
// Ask the cursor visibility (DECRQM) before the position: a terminal that knows the
// query answers it first, so the position report closes the start-up answers.
constexpr std::string_view kStartupQuery = "\x1b[?25$p\x1b[6n";

}  // namespace

void PosixTerminal::AskStartupState() {
  Write(kStartupQuery);
  const Clock::time_point deadline = Clock::now() + kQueryTimeout;
  while (!output_gone_ && !replies_.PositionSeen() && !news_.input_ended) {
    const int left = MillisecondsUntil(deadline);
    if (left == 0) break;
    pollfd input{kInputFd, POLLIN, 0};
    const int ready = poll(&input, 1, left);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) ReadInput();
  }
  if (replies_.PositionSeen()) {
    start_row_ = std::min(replies_.Row(), console::kRows);
    start_column_ = std::min(replies_.Column(), console::kColumns);
  }
  if (const auto visible = replies_.CursorVisible()) found_visible_ = *visible;
  ArmRestore();
  Write(kHideCursor);
}

}  // namespace mirelka::terminal
