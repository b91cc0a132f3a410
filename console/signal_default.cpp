// Ending the process by a signal's default action.
#include "console/signal_default.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

namespace mirelka::console {

namespace {

void SetDefaultAction(int number) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(number, &fallback, nullptr);
}

}  // namespace

void RaiseWithDefaultAction(int number) {
  SetDefaultAction(number);
  raise(number);
}

void NoCoreFileFor(int number) {
  if (number != SIGQUIT) return;
  // setrlimit is a plain system call here.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}

void DieBy(int number) {
  NoCoreFileFor(number);
  SetDefaultAction(number);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  _exit(128 + number);  // not reached for a signal whose default action ends the process
}

}  // namespace mirelka::console
