// What the console needs from the platform: a display that shows cells and a keyboard.
// The terminal front end (terminal/terminal.hpp) is the real one; tests use a scripted one.
#pragma once

#include <deque>

#include "console/key.hpp"
#include "console/screen.hpp"

namespace mirelka::console {

// What arrived while the device was asked for input.
struct InputNews {
  bool break_key = false;       // Ctrl+Break: the break key or a break signal
  bool repeated_break = false;  // more than one break since the last report
  bool input_ended = false;     // the key input is over (end of file, hang-up)
  bool hang_up = false;         // the terminal hung up (SIGHUP, or its input ended)
  bool ready = false;           // WaitInputOr only: the descriptor waited on is readable
};

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  // Shows the screen as it stands (only what changed since the last call), with the
  // display cursor at the console cursor when visible. Called at every pause.
  virtual void Present(const Screen& screen, bool cursor_visible) = 0;
  // Blocks until at least one key, a break or the end of input arrives; appends keys in
  // the order typed.
  virtual InputNews WaitInput(std::deque<Key>& keys) = 0;
  // Does not block: appends keys already typed and reports a break. Cheap enough to call
  // at every text write (the device may look at its input only now and then).
  virtual InputNews PollInput(std::deque<Key>& keys) = 0;
  // Waits until `fd` is readable (news.ready) or news arrives: a key, a break, a hang-up,
  // or the end of the input (reported once here). Appends keys as WaitInput does. With
  // `block` false it only looks (the console presents the screen before it blocks).
  virtual InputNews WaitInputOr(int fd, std::deque<Key>& keys, bool block) = 0;
  // Whether news may be waiting that PollInput would hand out (a signal, a hang-up), told
  // by a flag test, without a system call: cheap enough for every block of a scan.
  virtual bool NewsPending() const = 0;
  // The end has begun (the queued tones' wait, the failure report, the last screen): from
  // now on the device must not wait long on an output that takes nothing.
  virtual void BeginEnd() = 0;
};

}  // namespace mirelka::console
