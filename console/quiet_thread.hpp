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

// Starts `function` on a new thread that blocks every asynchronous signal. A new thread
// inherits the mask of the thread that creates it, so the mask is in place before its
// first instruction; the creating thread blocks them only for the moment of creation (a
// signal sent meanwhile waits and is handled right after).
template <class Function>
std::thread StartQuietThread(Function&& function) {
  const sigset_t blocked = AsynchronousSignals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  std::thread thread;
  try {
    thread = std::thread(std::forward<Function>(function));
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

}  // namespace mirelka::console
