// A console device for tests: keys come from a script, Present counts pauses and keeps a
// copy of the cells shown, and a break can be scripted at a key wait or a text write.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "console/console.hpp"
#include "console/console_device.hpp"
#include "sound/tone_player.hpp"

namespace mirelka::testing {

class ScriptedDevice : public console::ConsoleDevice {
 public:
  // Keys handed out one per WaitInput; when they run out the input ends.
  void AddKeys(std::initializer_list<console::Key> keys);
  void AddText(std::string_view bytes);  // each byte a key with scan code 0
  // A break arrives at the `n`th (1-based) call of PollInput from now on.
  void BreakAtPoll(int n) { break_at_poll_ = polls_ + n; }
  int polls() const { return polls_; }
  // A break arrives instead of the next key wait's key.
  void BreakAtNextWait() { break_at_wait_ = true; }
  // Called at each WaitInput before a key is handed out (lets a test look at the screen).
  std::function<void(const console::Screen&)> on_wait;

  void Present(const console::Screen& screen, bool cursor_visible) override;
  console::InputNews WaitInput(std::deque<console::Key>& keys) override;
  console::InputNews PollInput(std::deque<console::Key>& keys) override;
  // Hands out the next of `wait_or_news` if there is one; otherwise looks at `fd` (and
  // waits for it when asked to block).
  console::InputNews WaitInputOr(int fd, std::deque<console::Key>& keys, bool block) override;
  // News is pending while `poll_news` holds any; PollInput hands out the next of it first.
  bool NewsPending() const override { return !poll_news.empty(); }
  void BeginEnd() override { ended = true; }
  bool ended = false;

  std::deque<console::InputNews> wait_or_news;
  std::deque<console::InputNews> poll_news;
  int wait_ors = 0;

  int presents = 0;
  int waits = 0;
  console::Cells shown{};
  bool shown_cursor_visible = false;

 private:
  std::deque<console::Key> script_;
  int polls_ = 0;
  int break_at_poll_ = -1;
  bool break_at_wait_ = false;
  const console::Screen* last_screen_ = nullptr;  // the console's cells, as last presented
};

// Sounds nothing and takes no time; remembers each tone and when Play returned.
class RecordingToneSink : public sound::ToneSink {
 public:
  explicit RecordingToneSink(std::shared_ptr<std::vector<console::Tone>> played)
      : played_(std::move(played)) {}
  void Sound(const console::Tone& tone) override { played_->push_back(tone); }
  void Finish() override {}
  void Interrupt() override {}

 private:
  std::shared_ptr<std::vector<console::Tone>> played_;
};

// A console over a scripted device with tones recorded, for tests of the lookup program.
struct TestConsole {
  TestConsole();
  ScriptedDevice device;
  std::shared_ptr<std::vector<console::Tone>> tones;
  sound::TonePlayer player;
  console::Console console;
  // Tones sounded so far (waits for the player to finish what is queued).
  const std::vector<console::Tone>& Tones();
};

// The cell row `row` (1-based) as text, every code taken as it is.
std::string RowText(const console::Screen& screen, int row);
std::string RowText(const console::Cells& cells, int row);

}  // namespace mirelka::testing
