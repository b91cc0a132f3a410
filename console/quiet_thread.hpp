// Quiet threads: every thread the program starts besides the main one blocks all
// asynchronous signals, so that signal handlers only ever run on the main thread and a
// handler never runs beside another one or beside the main thread's own hand-back.
#pragma once

#include <pthread.h>

#include <csignal>
#include <thread>
#include <utility>

namespace mirelka::console {

// Every signal except those a thread's own fault raises: those must reach the thread that
// faulted (blocked, they would kill the process without any handler).
inline sigset_t AsynchronousSignals() {
  sigset_t set;
  sigfillset(&set);
  for (const int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
    sigdelset(&set, number);
  }
  return set;
}

// Calls `start`, which starts a thread in any way (std::thread, std::async), and returns
// what it returns; the new thread blocks every asynchronous signal. A new thread inherits
// the mask of the thread that creates it, so the mask is in place before its first
// instruction; the creating thread blocks them only for the moment of creation (a signal
// sent meanwhile waits and is handled right after).
template <class Start>
auto StartQuietly(Start&& start) {
  const sigset_t blocked = AsynchronousSignals();
  struct MaskBack {
    sigset_t previous;
    ~MaskBack() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
  } mask_back;
  pthread_sigmask(SIG_BLOCK, &blocked, &mask_back.previous);
  return std::forward<Start>(start)();
}

// Starts `function` on a new thread that blocks every asynchronous signal.
template <class Function>
std::thread StartQuietThread(Function&& function) {
  return StartQuietly([&function] { return std::thread(std::forward<Function>(function)); });
}

}  // namespace mirelka::console
