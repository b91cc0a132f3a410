// A console device for tests that plays scripted keys and records what was shown.
#include "tests/support/scripted_device.hpp"

#include <poll.h>

#include "tests/support/wait_drained.hpp"

namespace mirelka::testing {

void ScriptedDevice::AddKeys(std::initializer_list<console::Key> keys) {
  script_.insert(script_.end(), keys.begin(), keys.end());
}

// Each byte becomes its own key with a zero second field, so a two-byte UTF-8 character would
// queue two keys.
void ScriptedDevice::AddText(std::string_view bytes) {
  for (char c : bytes) script_.push_back(console::Key{static_cast<std::uint8_t>(c), 0});
}

// The screen's address is kept for the hook in WaitInput, so the screen must still exist at the
// next key wait.
void ScriptedDevice::Present(const console::Screen& screen, bool cursor_visible) {
  ++presents;
  last_screen_ = &screen;
  shown = screen.AllCells();
  shown_cursor_visible = cursor_visible;
}

console::InputNews ScriptedDevice::WaitInput(std::deque<console::Key>& keys) {
  // The hook runs before the break flag and the script are looked at, so a change it makes to them
  // counts for this same wait.
  ++waits;
  // Every key wait presents the screen just before it waits.
  if (on_wait && last_screen_ != nullptr) on_wait(*last_screen_);
  // The flag is cleared but no key is taken, so the next wait resumes with the same key.
  if (break_at_wait_) {
    break_at_wait_ = false;
    return {.break_key = true};
  }
  if (script_.empty()) return {.input_ended = true};
  keys.push_back(script_.front());
  script_.pop_front();
  return {};
}

console::InputNews ScriptedDevice::PollInput(std::deque<console::Key>&) {
  ++polls_;
  // Polls count from 1, so a value of 3 breaks the third; queued news stays for a later poll.
  if (polls_ == break_at_poll_) return {.break_key = true};
  if (!poll_news.empty()) {
    const console::InputNews news = poll_news.front();
    poll_news.pop_front();
    return news;
  }
  return {};
}

console::InputNews ScriptedDevice::WaitInputOr(int fd, std::deque<console::Key>&, bool block) {
  ++wait_ors;
  if (!wait_or_news.empty()) {
    const console::InputNews news = wait_or_news.front();
    wait_or_news.pop_front();
    return news;
  }
  // Without scripted news the descriptor is really polled; a timeout or an error both give not
  // ready.
  pollfd readable{fd, POLLIN, 0};
  return {.ready = poll(&readable, 1, block ? -1 : 0) == 1};
}

TestConsole::TestConsole()
    : tones(std::make_shared<std::vector<console::Tone>>()),
      player(std::make_unique<RecordingToneSink>(tones)),
      console(device, player) {}

const std::vector<console::Tone>& TestConsole::Tones() {
  WaitUntilDrained(player);
  return *tones;
}

std::string RowText(const console::Cells& cells, int row) {
  std::string text;
  for (int column = 1; column <= console::kColumns; ++column) {
    // Rows and columns count from 1: row 2, column 1 is index kColumns.
    text.push_back(static_cast<char>(
        cells[static_cast<std::size_t>((row - 1) * console::kColumns + column - 1)].ch));
  }
  return text;
}

std::string RowText(const console::Screen& screen, int row) {
  return RowText(screen.AllCells(), row);
}

}  // namespace mirelka::testing
