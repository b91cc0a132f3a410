// The text console: the cell model with the break test, argument checks, key waits and
// tones. Every screen, key and speaker operation of the program goes through here.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "console/console_device.hpp"
#include "console/key.hpp"
#include "console/screen.hpp"
#include "console/tone_output.hpp"

namespace mirelka::console {

class Console {
 public:
  Console(ConsoleDevice& device, ToneOutput& tones);

  // The cells, for facilities that write them directly (windows, direct writes).
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  void ClearScreen();
  // Foreground 0..31, background 0..15; otherwise failure 5.
  void SetColours(int foreground, int background);
  // Row 1..25, column 1..80; otherwise failure 5.
  void MoveCursor(int row, int column);
  // The break test, then the text by the output rules; BEL bytes queue 800 Hz for 4.5 ticks.
  void WriteText(std::string_view text);
  // One byte through the character output: no break test, no fit rule.
  void WriteChar(std::uint8_t byte);
  void EndLine();
  // Queues a tone (duration in ticks, 0 silences); failure 5 for arguments out of range.
  void PlayTone(int frequency, double ticks);
  // Waits for one key: the break test at every poll; keys typed ahead come first.
  Key WaitKey();
  // One WaitKey; the character code as a one-character string.
  std::string ReadKey();
  void SetCursorVisible(bool visible);
  bool CursorVisible() const { return cursor_visible_; }

  // The break test: on a pending break, forget typed-ahead keys and end the program.
  void BreakTest();
  // Shows the screen now (a pause: a key wait, a tone wait, the end).
  void Present();
  // Shows the screen if nothing was shown for a while; for long stretches without output.
  // A hang-up of the terminal ends the program here (keys typed meanwhile are kept, a
  // break still waits for the next output or key wait).
  void PresentIfDue();
  // The end's wait for the queued tones to finish; the device is told that the end has
  // begun. On a break (`on_break`, or one during
  // the wait) the tone sounding may finish but the queued ones are dropped; a further
  // break silences that one too.
  void DrainTones(bool on_break = false);
  // Waits until `fd` can be read without blocking (a file that may keep the program
  // waiting: a pipe, a terminal), watching the keyboard meanwhile: keys typed are kept
  // and a break is taken at the next text write or key wait as ever, but a break while
  // another is still unread, or a hang-up of the terminal, ends the program at once.
  void WaitReadable(int fd);

 private:
  void TakeNews(InputNews news);
  // Ends the program on the break: the break is taken and the keys typed ahead are dropped.
  [[noreturn]] void TakeBreak();
  void WaitForRoom();
  void QueueBells(int count);

  ConsoleDevice& device_;
  ToneOutput& tones_;
  Screen screen_;
  std::deque<Key> keys_;  // typed ahead, oldest first
  bool break_pending_ = false;
  bool input_ended_ = false;
  bool hung_up_ = false;
  bool cursor_visible_ = false;
  std::chrono::steady_clock::time_point last_present_;
};

}  // namespace mirelka::console
