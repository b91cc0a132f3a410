// Tests of holding SIGPIPE back around the last writes to standard error.
#include "console/pipe_signal_held.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "console/write_all.hpp"

namespace mirelka::console {
namespace {

bool PipeSignalPending() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

bool PipeSignalBlocked() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, SIGPIPE) == 1;
}

// A write to a pipe whose reader is gone fails with EPIPE, and the process lives on with
// nothing pending and its mask as before; a SIGPIPE pending before stays pending.
TEST(PipeSignalHeld, AWriteToAPipeNobodyReadsFailsWithoutTheSignal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  ASSERT_FALSE(PipeSignalBlocked());
  {
    const PipeSignalHeld held;
    EXPECT_TRUE(PipeSignalBlocked());
    EXPECT_EQ(WriteAll(fds[1], "mirelka: Error 53\n"), EPIPE);
  }
  EXPECT_FALSE(PipeSignalPending());
  EXPECT_FALSE(PipeSignalBlocked());

  // One pending from before (raised while blocked) is not taken away.
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  ::raise(SIGPIPE);
  {
    const PipeSignalHeld held;
    EXPECT_EQ(WriteAll(fds[1], "x"), EPIPE);
  }
  EXPECT_TRUE(PipeSignalPending());
  int taken = 0;
  sigwait(&pipe_only, &taken);
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::close(fds[1]);
}

}  // namespace
}  // namespace mirelka::console
