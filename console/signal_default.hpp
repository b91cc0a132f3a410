// Ending the process by a signal as if no handler had been there: the signal's default
// action, and no core file for SIGQUIT. Shared by every handler that ends the process (the
// terminal's, the mapping fault guard's, the converter's). Every function here makes only
// async-signal-safe calls.
#pragma once

namespace mirelka::console {

// Puts the default action back for `number` and raises it. In a handler, where `number`
// is blocked, it is delivered once the handler returns; a fault that is not delivered then
// happens again at the same instruction and now ends the process.
void RaiseWithDefaultAction(int number);

// A SIGQUIT that meets its default action writes no core file: the program writes no file,
// and the signal is still what the parent sees. Nothing for any other signal.
void NoCoreFileFor(int number);

// Ends the process by `number` with its default action, at once (from a handler or not):
// no core file for SIGQUIT, the signal unblocked on this thread and raised.
[[noreturn]] void DieBy(int number);

}  // namespace mirelka::console
