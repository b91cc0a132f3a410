// The pool of quiet scan threads, kept from scan to scan.
#include "lookup/scan/scan_threads.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "console/quiet_thread.hpp"

namespace mirelka::scan {

namespace {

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
    // Started with every asynchronous signal blocked, so none can reach it.
    try {
      console::StartQuietThread([this] { Serve(); }).detach();
    } catch (...) {
      jobs_.pop_back();
      throw;
    }
  }

 private:
  void Serve() {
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

}  // namespace mirelka::scan
