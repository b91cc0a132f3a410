// The program's last words on standard error, written where nobody may read any longer (a
// pipe whose reader is gone): the write fails with EPIPE and the program still ends with
// its own status, not by SIGPIPE, which would tell whoever waits for it of a signal, not of
// the failure it reports.
#pragma once

#include <signal.h>

namespace mirelka::console {

// While it lives, SIGPIPE is blocked on this thread (a write to a pipe without a reader
// sends it to the writing thread); a SIGPIPE that such a write made pending meanwhile is
// taken away before the mask is put back. One pending before is left pending.
class PipeSignalHeld {
 public:
  PipeSignalHeld();
  ~PipeSignalHeld();
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t old_mask_;
  bool was_pending_ = false;
};

}  // namespace mirelka::console
