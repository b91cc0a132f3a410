// Tests of the text console: argument checks, tones, the break test, keys and the cursor.
#include "console/console.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "console/program_exit.hpp"
#include "failure/catalogue.hpp"
#include "sound/tone_player.hpp"
#include "tests/support/scripted_device.hpp"
#include "tests/support/wait_drained.hpp"

namespace mirelka::console {
namespace {

using mirelka::testing::RowText;
using mirelka::testing::TestConsole;

using Call = std::function<void(Console&)>;

// The rejected values sit just past the limits that InRangeTakesEffect accepts: colours 0 to 31 on
// 0 to 15, rows 1 to 25, columns 1 to 80, frequencies 37 to 32767. PlayTone(36, -1) is wrong in
// both arguments and must report the length's position, which fixes the order of the two checks.
TEST(ConsoleArguments, OutOfRangeIsFailure5AtTheCallSite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    // Wrapping each call in a function lets one loop run different Console methods and compare the
    // failure position of each.
    Call call;
    failure::Position position;
  } cases[] = {
      {"SetColours(32, 0)", [](Console& c) { c.SetColours(32, 0); }, failure::site::kSetColours},
      {"SetColours(-1, 0)", [](Console& c) { c.SetColours(-1, 0); }, failure::site::kSetColours},
      {"SetColours(0, 16)", [](Console& c) { c.SetColours(0, 16); }, failure::site::kSetColours},
      {"SetColours(0, -1)", [](Console& c) { c.SetColours(0, -1); }, failure::site::kSetColours},
      {"MoveCursor(0, 1)", [](Console& c) { c.MoveCursor(0, 1); }, failure::site::kMoveCursor},
      {"MoveCursor(26, 1)", [](Console& c) { c.MoveCursor(26, 1); }, failure::site::kMoveCursor},
      {"MoveCursor(1, 0)", [](Console& c) { c.MoveCursor(1, 0); }, failure::site::kMoveCursor},
      {"MoveCursor(1, 81)", [](Console& c) { c.MoveCursor(1, 81); }, failure::site::kMoveCursor},
      {"PlayTone(200, -0.01)", [](Console& c) { c.PlayTone(200, -0.01); },
       failure::site::kPlayToneLength},
      {"PlayTone(200, 2^26 + 0.5)", [](Console& c) { c.PlayTone(200, 67108864.5); },
       failure::site::kPlayToneLength},
      {"PlayTone(200, NaN)", [nan](Console& c) { c.PlayTone(200, nan); },
       failure::site::kPlayToneLength},
      {"PlayTone(36, -1): length first", [](Console& c) { c.PlayTone(36, -1); },
       failure::site::kPlayToneLength},
      {"PlayTone(36, 1)", [](Console& c) { c.PlayTone(36, 1); }, failure::site::kPlayToneFrequency},
      {"PlayTone(-200, 1)", [](Console& c) { c.PlayTone(-200, 1); },
       failure::site::kPlayToneFrequency},
      {"PlayTone(32768, 1)", [](Console& c) { c.PlayTone(32768, 1); },
       failure::site::kPlayToneFrequency},
  };
  for (const auto& c : cases) {
    // A fresh console for each case keeps tones and screen state of one call from counting against
    // the next.
    TestConsole t;
    try {
      c.call(t.console);
      // Reached only when the call returned normally. ADD_FAILURE records the miss without leaving
      // the loop, so the remaining cases still run.
      ADD_FAILURE() << c.name << " did not fail";
    } catch (const failure::Failure& failure) {
      EXPECT_EQ(failure.number, 5) << c.name;
      EXPECT_EQ(failure.position, c.position) << c.name;
    }
    // A refused PlayTone must fail before it queues anything, so the tone list stays empty after
    // the exception.
    EXPECT_TRUE(t.Tones().empty()) << c.name;
  }
}

// Takes the outermost accepted values of each argument and reads the result back from the screen,
// so a limit that is one too tight shows up here as an unexpected exception.
TEST(ConsoleArguments, InRangeTakesEffect) {
  TestConsole t;
  Console& console = t.console;
  EXPECT_NO_THROW(console.SetColours(31, 15));
  // 31 needs five bits and 15 needs four, nine in all, yet the attribute has eight: with both at
  // their highest, every bit of it is set.
  EXPECT_EQ(console.screen().Attribute(), 0xFF);
  EXPECT_NO_THROW(console.SetColours(0, 0));
  EXPECT_EQ(console.screen().Attribute(), 0x00);
  EXPECT_NO_THROW(console.SetColours(4, 7));
  // The background is in the high half and the foreground in the low half: 7 * 16 + 4 = 0x74.
  EXPECT_EQ(console.screen().Attribute(), 0x74);
  EXPECT_NO_THROW(console.MoveCursor(25, 80));
  EXPECT_EQ(console.screen().Row(), 25);
  EXPECT_EQ(console.screen().Column(), 80);
  EXPECT_NO_THROW(console.MoveCursor(1, 1));
  EXPECT_EQ(console.screen().Row(), 1);
  EXPECT_EQ(console.screen().Column(), 1);
  EXPECT_NO_THROW(console.PlayTone(37, 1));
  EXPECT_NO_THROW(console.PlayTone(32767, 1));
  EXPECT_NO_THROW(console.PlayTone(36, 0));  // a zero length never looks at the frequency
  EXPECT_NO_THROW(console.PlayTone(-5, 0));
}

TEST(ConsoleTones, LengthIsRoundedTo32ndsOfATickAndAtLeastOne) {
  TestConsole t;
  const struct {
    int frequency;
    double ticks;
    std::uint32_t period, length;
  } cases[] = {
      {800, 4.5, 1491, 144}, {200, 1, 5965, 32},       {2000, 2, 596, 64},
      {200, 0.001, 5965, 1}, {200, 1.0 / 64, 5965, 1}, {200, 1.01, 5965, 32},
      {200, 1.02, 5965, 33}, {37, 1, 32248, 32},       {32767, 1, 36, 32},
  };
  std::vector<Tone> expected;
  for (const auto& c : cases) {
    t.console.PlayTone(c.frequency, c.ticks);
    expected.push_back(Tone{c.frequency, c.period, c.length});
  }
  // The cases share one console, so this single comparison also checks that the tones were kept in
  // call order with none lost or added.
  EXPECT_EQ(t.Tones(), expected);
}

TEST(ConsoleTones, BellInATextQueues800HzForFourAndAHalfTicks) {
  TestConsole t;
  t.console.MoveCursor(3, 1);
  t.console.WriteText("A\aB\a");
  // The bell takes no cell: B lands directly beside A, and the third column is still blank.
  EXPECT_EQ(RowText(t.console.screen(), 3).substr(0, 3), "AB ");
  const Tone bell{800, 1491, 144};
  EXPECT_EQ(t.Tones(), (std::vector<Tone>{bell, bell}));
}

// A sink whose 200 Hz tones sound until they are cut; other tones pass at once.
class HoldingToneSink : public sound::ToneSink {
 public:
  // The tone is recorded and announced before the wait begins, so a test can tell that it is
  // sounding. The wait gives up the mutex, which lets Interrupt and WaitUntilHeard in meanwhile. A
  // cut that is already set ends the wait at once.
  void Sound(const Tone& tone) override {
    std::unique_lock lock(mutex_);
    heard_.push_back(tone.frequency);
    changed_.notify_all();
    if (tone.frequency != 200) return;
    // The wait bound is only a safety net against a player that never cuts.
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return interrupted_; });
  }
  // A cut lasts until the player finishes the sink.
  void Finish() override {
    const std::lock_guard lock(mutex_);
    // Without this reset the next 200 Hz tone would find the old cut still set and pass without
    // holding.
    interrupted_ = false;
  }
  void Interrupt() override {
    const std::lock_guard lock(mutex_);
    interrupted_ = true;
    changed_.notify_all();
  }
  // The count includes tones that are still sounding. On a timeout this returns as if the count
  // had been reached, so the caller has to check what was heard.
  void WaitUntilHeard(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return heard_.size() >= count; });
  }
  std::vector<int> Heard() {
    const std::lock_guard lock(mutex_);
    return heard_;
  }

 private:
  // Guards heard_ and interrupted_, which the player and the test both reach through this sink.
  std::mutex mutex_;
  // Shared by two waits with different conditions, one for a cut and one for a count, hence
  // notify_all rather than notify_one.
  std::condition_variable changed_;
  std::vector<int> heard_;
  bool interrupted_ = false;
};

TEST(ConsoleTones, ZeroLengthCutsTheToneAndDropsTheQueue) {
  auto owned = std::make_unique<HoldingToneSink>();
  // Taken before the move below: afterwards `owned` is empty, while the sink itself lives on in
  // the player.
  HoldingToneSink& sink = *owned;
  testing::ScriptedDevice device;
  sound::TonePlayer player(std::move(owned));
  Console console(device, player);

  console.PlayTone(200, 1);
  console.PlayTone(300, 1);
  sink.WaitUntilHeard(1);  // the 200 Hz tone is sounding, 300 Hz waits in the queue
  // 36 Hz would be refused with any other valid length; with zero it is not looked at, and the
  // call only cuts.
  console.PlayTone(36, 0);
  console.PlayTone(400, 1);
  testing::WaitUntilDrained(player);
  // 300 is missing because it was dropped while waiting, and 400 shows that the player goes on
  // working after a cut.
  EXPECT_EQ(sink.Heard(), (std::vector<int>{200, 400}));
}

TEST(ConsoleBreak, PendingBreakEndsWriteTextBeforeAnythingIsWritten) {
  TestConsole t;
  Console& console = t.console;
  console.MoveCursor(25, 1);
  console.WriteText(std::string(80, 'x'));  // pending line end: a write would scroll
  // A copy, not a reference, so that later writes to the screen cannot change what is compared.
  const Cells before = console.screen().AllCells();
  t.device.BreakAtPoll(1);
  EXPECT_THROW(console.WriteText("TEXT\a"), ProgramEnd);
  EXPECT_EQ(console.screen().AllCells(), before);
  EXPECT_TRUE(console.screen().PendingLineEnd());
  EXPECT_TRUE(t.Tones().empty());
  // The break test cleared the flag: the next text is written.
  console.WriteText("Y");
  // The pending line end is carried out before the character is placed, which puts Y in the first
  // column of row 24, not on row 25.
  EXPECT_EQ(RowText(console.screen(), 24)[0], 'Y');
}

TEST(ConsoleBreak, OnlyTextWritesAndKeyWaitsTestForABreak) {
  TestConsole t;
  Console& console = t.console;
  // The break is there for the first poll, so an operation below that tested for it would throw
  // early and fail the test. Even an empty text makes the test at the end.
  t.device.BreakAtPoll(1);
  console.ClearScreen();
  console.SetColours(4, 7);
  console.MoveCursor(10, 10);
  console.EndLine();
  console.PlayTone(200, 1);
  console.SetCursorVisible(true);
  console.WriteChar('c');  // a single character goes through the character output alone
  EXPECT_THROW(console.WriteText(""), ProgramEnd);
}

// Keys typed ahead: everything typed is seen by the next look at the keyboard.
class TypeAheadDevice : public ConsoleDevice {
 public:
  std::deque<Key> typed;
  bool break_key = false;

  void Present(const Screen&, bool) override {}
  // Never blocks: a wait with nothing typed reports the end of input instead, so a test cannot
  // hang here.
  InputNews WaitInput(std::deque<Key>& keys) override { return PollInput(keys); }
  InputNews WaitInputOr(int, std::deque<Key>& keys, bool) override {
    InputNews news = PollInput(keys);
    news.ready = true;
    return news;
  }
  bool NewsPending() const override { return break_key || !typed.empty(); }
  void BeginEnd() override {}
  InputNews PollInput(std::deque<Key>& keys) override {
    keys.insert(keys.end(), typed.begin(), typed.end());
    typed.clear();
    // `keys` is the caller's queue after the append, so keys it has not yet used hold back the end
    // of input. A break in the same look holds it back too.
    InputNews news{.break_key = break_key, .input_ended = keys.empty() && !break_key};
    // Cleared only after it was copied into the news, so one break is reported once.
    break_key = false;
    return news;
  }
};

TEST(ConsoleBreak, BreakDropsKeysTypedAhead) {
  TypeAheadDevice device;
  sound::TonePlayer player(sound::MakeSilentToneSink());
  Console console(device, player);
  // Both keys are handed over in a single look, which is what leaves 'b' queued in the console
  // after the first WaitKey.
  device.typed = {{'a', 0x1E}, {'b', 0x30}};
  EXPECT_EQ(console.WaitKey(), (Key{'a', 0x1E}));  // 'b' now waits in the console
  device.typed = {{'c', 0x2E}};
  device.break_key = true;
  EXPECT_THROW(console.WriteText("x"), ProgramEnd);
  // Neither 'b' nor 'c' survived the break: the next wait finds no key at all.
  EXPECT_THROW(console.WaitKey(), ProgramEnd);
}

// Waiting for a file that keeps the program waiting: one break stays for the next text
// write; a second one while the first is unread, or a hang-up, ends the wait at once.
TEST(ConsoleBreak, WaitingForAFileEndsOnlyOnASecondBreakOrAHangUp) {
  // Nothing is written to the pipe and its write end stays open until the test is over, so the
  // read end is neither readable nor at its end. Only the scripted news can finish a wait.
  int never_ready[2];
  ASSERT_EQ(pipe(never_ready), 0);
  const struct {
    const char* name;
    std::vector<InputNews> news;  // what the device reports, one per look
    bool ends_in_the_wait;
  } cases[] = {
      {"one break, then the file", {{.break_key = true}, {.ready = true}}, false},
      {"two breaks", {{.break_key = true}, {.break_key = true}}, true},
      {"two breaks at once", {{.break_key = true, .repeated_break = true}}, true},
      {"hang-up", {{.input_ended = true, .hang_up = true}}, true},
      {"input end of a file", {{.input_ended = true}, {.ready = true}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestConsole t;
    t.device.wait_or_news.assign(c.news.begin(), c.news.end());
    if (c.ends_in_the_wait) {
      try {
        t.console.WaitReadable(never_ready[0]);
        ADD_FAILURE() << "the wait did not end the program";
      } catch (const console::ProgramEnd& end) {
        // Holds for the hang-up case as well: it ends the program in the same way as a break.
        EXPECT_TRUE(end.on_break);
      }
      continue;
    }
    t.console.WaitReadable(never_ready[0]);  // returns once the file is readable
    // Both reports were used up, so the wait went on past the first one and stopped at `ready`.
    EXPECT_TRUE(t.device.wait_or_news.empty());
    if (c.news.front().break_key) {
      EXPECT_THROW(t.console.WriteText("x"), ProgramEnd);  // the break, taken here
      EXPECT_EQ(RowText(t.console.screen(), 1)[0], ' ');
    }
  }
  close(never_ready[0]);
  close(never_ready[1]);
}

// The pause of a long stretch without output (a scan's block hook): a hang-up ends the
// program there at once; a break waits for the next text write as ever; and without news
// the device is not even asked.
TEST(ConsoleBreak, APauseWithoutOutputEndsOnAHangUpOnly) {
  const struct {
    const char* name;
    std::vector<InputNews> news;
    bool ends_in_the_pause;
  } cases[] = {
      {"nothing", {}, false},
      {"a break", {{.break_key = true}}, false},
      {"a hang-up", {{.break_key = true, .hang_up = true}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestConsole t;
    t.device.poll_news.assign(c.news.begin(), c.news.end());
    if (c.ends_in_the_pause) {
      EXPECT_THROW(t.console.PresentIfDue(), ProgramEnd);
      continue;
    }
    t.console.PresentIfDue();
    t.console.PresentIfDue();
    // The news was taken during the pauses without ending the program. A break among it must not
    // be lost, which the write below checks.
    EXPECT_TRUE(t.device.poll_news.empty());
    if (!c.news.empty()) {
      EXPECT_THROW(t.console.WriteText("x"), ProgramEnd);
    }
  }
  TestConsole quiet;
  for (int i = 0; i < 100; ++i) quiet.console.PresentIfDue();
  EXPECT_EQ(quiet.device.polls(), 0);
}

TEST(ConsoleKeys, WaitKeyReturnsKeysInOrderThenEndsWithTheInput) {
  TestConsole t;
  // The second key has no character, only a scan code. The last has character code 3 and still
  // arrives as an ordinary key: a break reaches the console as news from the device, not as a key.
  const Key keys[] = {{'a', 0x1E}, {0, console::scan_code::kLeft}, {'\r', 0x1C}, {3, 0x2E}};
  t.device.AddKeys({keys[0], keys[1], keys[2], keys[3]});
  for (const Key& key : keys) EXPECT_EQ(t.console.WaitKey(), key);
  EXPECT_THROW(t.console.WaitKey(), ProgramEnd);
}

TEST(ConsoleKeys, BreakAtAKeyWaitEndsTheProgram) {
  TestConsole t;
  // A key is already waiting when the break comes, and the break still wins over it.
  t.device.AddText("a");
  t.device.BreakAtNextWait();
  EXPECT_THROW(t.console.WaitKey(), ProgramEnd);
}

TEST(ConsoleKeys, ReadKeyGivesTheCharacterCodeAlone) {
  TestConsole t;
  t.device.AddKeys({{0, console::scan_code::kF1}, {'a', 0x1E}, {0x81, 0x1A}});
  // A key without a character gives one zero byte, not an empty string. The length is spelled out
  // because a plain literal would stop at the zero.
  EXPECT_EQ(t.console.ReadKey(), std::string(1, '\0'));
  EXPECT_EQ(t.console.ReadKey(), "a");
  EXPECT_EQ(t.console.ReadKey(), "\x81");
}

TEST(ConsoleKeys, AKeyWaitShowsTheScreenFirst) {
  TestConsole t;
  t.console.MoveCursor(5, 1);
  t.console.WriteText("HELLO");
  t.console.SetCursorVisible(true);
  EXPECT_EQ(t.device.presents, 0);  // writing alone shows nothing yet
  t.device.AddText("k");
  t.console.WaitKey();
  // At least one, as the number of times a wait shows the screen is left open; what counts is that
  // the last one matches it.
  EXPECT_GE(t.device.presents, 1);
  EXPECT_EQ(t.device.shown, t.console.screen().AllCells());
  EXPECT_TRUE(t.device.shown_cursor_visible);
}

TEST(ConsoleCursor, HiddenAtStartAndChangedOnlyBySetCursorVisible) {
  TestConsole t;
  Console& console = t.console;
  EXPECT_FALSE(console.CursorVisible());
  console.MoveCursor(7, 9);
  console.WriteText("ab");
  const Cells before = console.screen().AllCells();
  // Starts with true because the cursor is hidden at first, so each pass is a real change, and
  // ends with true so that the checks after the loop can notice a reset to hidden.
  for (const bool visible : {true, false, true}) {
    console.SetCursorVisible(visible);
    EXPECT_EQ(console.CursorVisible(), visible);
    console.Present();
    EXPECT_EQ(t.device.shown_cursor_visible, visible);
    EXPECT_EQ(console.screen().AllCells(), before);
    EXPECT_EQ(console.screen().Row(), 7);
    // Column 9 plus the two characters written.
    EXPECT_EQ(console.screen().Column(), 11);
  }
  console.ClearScreen();  // other operations leave the visibility alone
  console.WriteText("x");
  EXPECT_TRUE(console.CursorVisible());
}

}  // namespace
}  // namespace mirelka::console
