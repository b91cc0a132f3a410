// Holding SIGPIPE back around the last writes to standard error.
#include "console/pipe_signal_held.hpp"

#include <pthread.h>

namespace mirelka::console {

PipeSignalHeld::PipeSignalHeld() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask_);
}

PipeSignalHeld::~PipeSignalHeld() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    // Pending, so the wait returns at once.
    int taken = 0;
    sigwait(&pipe_only, &taken);
  }
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

}  // namespace mirelka::console
