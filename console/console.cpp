// The text console: writing, the cursor, key waits and tones on top of the cell model.
#include "console/console.hpp"

#include "console/program_exit.hpp"
#include "console/tone.hpp"
#include "failure/catalogue.hpp"

namespace mirelka::console {

namespace {
// A BEL byte in a text: about a quarter of a second at 800 Hz.
constexpr int kBellHz = 800;
constexpr double kBellTicks = 4.5;
// Frequencies are 16-bit values; anything higher cannot be meant and would make the
// period shorter than the clock allows.
constexpr int kMaxToneHz = 32767;
// How long output may go unshown while the program works without pausing.
constexpr auto kPresentInterval = std::chrono::milliseconds(40);
}  // namespace

Console::Console(ConsoleDevice& device, ToneOutput& tones)
    : device_(device), tones_(tones), last_present_(std::chrono::steady_clock::now()) {}

void Console::ClearScreen() { screen_.ClearScreen(); }

void Console::SetColours(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    failure::RaiseFailure(failure::kArgument, failure::site::kSetColours);
  }
  screen_.SetAttribute(ColoursToAttribute(foreground, background));
}

void Console::MoveCursor(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    failure::RaiseFailure(failure::kArgument, failure::site::kMoveCursor);
  }
  screen_.MoveCursor(row, column);
}

void Console::WriteText(std::string_view text) {
  BreakTest();
  QueueBells(screen_.WriteText(text));
}

void Console::WriteChar(std::uint8_t byte) { QueueBells(screen_.PutByte(byte)); }

void Console::EndLine() { screen_.EndLine(); }

void Console::QueueBells(int count) {
  for (int i = 0; i < count; ++i) PlayTone(kBellHz, kBellTicks);
}

void Console::PlayTone(int frequency, double ticks) {
  if (!(ticks >= 0.0 && ticks <= kMaxToneTicks)) {
    failure::RaiseFailure(failure::kArgument, failure::site::kPlayToneLength);
  }
  if (ticks == 0.0) {
    tones_.Silence();
    return;
  }
  if (frequency < kMinToneHz || frequency > kMaxToneHz) {
    failure::RaiseFailure(failure::kArgument, failure::site::kPlayToneFrequency);
  }
  WaitForRoom();
  tones_.Play(MakeTone(frequency, ticks));
}

// Waiting for room in a full tone queue is a pause like a key wait: the screen is shown,
// keys typed meanwhile are kept, and a break ends the program here. A file full of BEL
// bytes cannot take the keyboard away.
void Console::WaitForRoom() {
  bool shown = false;
  for (;;) {
    tones_.TakeChange();  // first: a change after it makes the descriptor readable again
    if (!tones_.Full()) return;
    BreakTest();
    if (!shown) Present();
    shown = true;
    TakeNews(device_.WaitInputOr(tones_.ChangeFd(), keys_, true));
  }
}

void Console::TakeNews(InputNews news) {
  // The oldest keys are kept: they were typed first.
  if (keys_.size() > kMaxTypedAhead) keys_.resize(kMaxTypedAhead);
  if (news.break_key) break_pending_ = true;
  if (news.input_ended) input_ended_ = true;
  if (news.hang_up) hung_up_ = true;
}

void Console::BreakTest() {
  TakeNews(device_.PollInput(keys_));
  if (break_pending_) TakeBreak();
}

void Console::TakeBreak() {
  break_pending_ = false;
  keys_.clear();
  console::EndProgramOnBreak();
}

void Console::WaitReadable(int fd) {
  bool shown = false;
  for (;;) {
    const bool unread_break = break_pending_;
    const InputNews news = device_.WaitInputOr(fd, keys_, shown);
    TakeNews(news);
    // A break while one is still unread, or a terminal that hung up: nobody can wait for
    // the file any more.
    if (hung_up_ || (news.break_key && (unread_break || news.repeated_break))) TakeBreak();
    if (news.ready) return;
    if (!shown) Present();  // a pause: show what is there before waiting
    shown = true;
  }
}

Key Console::WaitKey() {
  for (;;) {
    BreakTest();
    if (!keys_.empty()) {
      const Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    // With the key input over no key can come: end quietly, as on a break.
    if (input_ended_) console::EndProgram();
    Present();
    TakeNews(device_.WaitInput(keys_));
  }
}

std::string Console::ReadKey() { return std::string(1, static_cast<char>(WaitKey().code)); }

void Console::SetCursorVisible(bool visible) { cursor_visible_ = visible; }

void Console::Present() {
  device_.Present(screen_, cursor_visible_);
  last_present_ = std::chrono::steady_clock::now();
}

void Console::PresentIfDue() {
  // A terminal that hung up ends the program at once, even in a scan that writes nothing
  // for a long time; a break only at the next output or key wait, as ever (a second break
  // signal ends it in its handler). The look is a flag test unless news is waiting.
  if (device_.NewsPending()) TakeNews(device_.PollInput(keys_));
  if (hung_up_) TakeBreak();
  if (std::chrono::steady_clock::now() - last_present_ >= kPresentInterval) Present();
}

void Console::DrainTones(bool on_break) {
  device_.BeginEnd();
  Present();
  // A break still unread when the end begins counts as a break of the end.
  bool cut = on_break || break_pending_;
  if (cut) tones_.DropQueued();
  for (;;) {
    tones_.TakeChange();  // first: a change after it makes the descriptor readable again
    if (tones_.Drained()) return;
    const InputNews news = device_.WaitInputOr(tones_.ChangeFd(), keys_, true);
    TakeNews(news);
    if (news.break_key || news.hang_up) {
      // The tone sounding may finish; a further break silences it too.
      if (cut) {
        tones_.Silence();
      } else {
        tones_.DropQueued();
      }
      cut = true;
    }
  }
}

}  // namespace mirelka::console
