#include "lookup/scan_threads.hpp"

#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace mirelka::lookup {

namespace {

// Every signal but those a fault raises in the thread that made it: those must stay
// deliverable where they happen.
sigset_t AsynchronousSignals() {
  sigset_t set;
  sigfillset(&set);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&set, fault);
  return set;
}

// Kept for the whole run and never destroyed: its threads wait in it between scans, and
// the process may end at any time without stopping them first.
class ScanThreads {
 public:
  void Run(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    jobs_.push_back(std::move(job));
    if (idle_ >= jobs_.size()) {
      lock.unlock();
      job_ready_.notify_one();
      return;
    }
    // A new thread inherits the signal mask of the one that starts it: start it with every
    // asynchronous signal blocked, so that none can reach it before it blocks them itself.
    const sigset_t blocked = AsynchronousSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    try {
      std::thread([this] { Serve(); }).detach();
    } catch (...) {
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      jobs_.pop_back();
      throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

 private:
  void Serve() {
    const sigset_t blocked = AsynchronousSignals();
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      job_ready_.wait(lock, [this] { return !jobs_.empty(); });
      --idle_;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable job_ready_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;  // threads waiting for a job
};

}  // namespace

void RunOnScanThread(std::function<void()> job) {
  static ScanThreads* const threads = new ScanThreads;
  threads->Run(std::move(job));
}

}  // namespace mirelka::lookup
