// The tone queue and the player thread that sounds it through a ToneSink.
#include "sound/tone_player.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <utility>

#include "console/nonblocking_pipe.hpp"
#include "console/quiet_thread.hpp"
#include "platform_features.hpp"

#if MIRELKA_HAVE_EVENTFD
#include <sys/eventfd.h>
#endif

namespace mirelka::sound {

namespace {
// How long the queue may stay empty before the sink is finished (the device drained and
// given back): about two clock ticks, so tones a little apart keep the device open.
constexpr auto kIdleTime = std::chrono::microseconds(2 * 54925);
}  // namespace

TonePlayer::TonePlayer(std::unique_ptr<ToneSink> sink) : sink_(std::move(sink)) {
#if MIRELKA_HAVE_EVENTFD
  change_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  change_write_fd_ = change_fd_;
#else
  int fds[2];
  if (console::OpenNonBlockingPipe(fds)) {
    change_fd_ = fds[0];
    change_write_fd_ = fds[1];
  }
#endif
  // Quiet: a break signal handled on this thread could run beside the main thread's.
  thread_ = console::StartQuietThread([this] { Run(); });
}

TonePlayer::~TonePlayer() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
    if (active_) sink_->Interrupt();
  }
  changed_.notify_all();
  thread_.join();
  if (change_write_fd_ != change_fd_) close(change_write_fd_);
  if (change_fd_ >= 0) close(change_fd_);
}

void TonePlayer::Changed() {
  changed_.notify_all();
  if (change_write_fd_ < 0) return;
  // Eight bytes: the eventfd's counter takes them as 1; a pipe takes them as they are.
  // Only a full counter or pipe could refuse them, and that is readable anyway.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(change_write_fd_, &one, sizeof one);
}

void TonePlayer::TakeChange() {
  if (change_fd_ < 0) return;
#if MIRELKA_HAVE_EVENTFD
  std::uint64_t count = 0;  // one read takes the whole count
  [[maybe_unused]] const ssize_t n = read(change_fd_, &count, sizeof count);
#else
  char bytes[256];  // read until the pipe is empty
  while (read(change_fd_, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes)) {
  }
#endif
}

void TonePlayer::Play(const console::Tone& tone) {
  // Nobody hears it: silence takes no time, and a full queue never holds anyone up.
  if (sink_->Silent()) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock,
                [this] { return stopping_ || queue_.size() < kToneQueueSize || sink_->Silent(); });
  if (stopping_ || sink_->Silent()) return;
  drain_waiting_ = false;
  queue_.push_back(tone);
  lock.unlock();
  changed_.notify_all();
}

bool TonePlayer::Full() const {
  const std::lock_guard lock(mutex_);
  return queue_.size() >= kToneQueueSize && !sink_->Silent();
}

void TonePlayer::Silence() {
  {
    const std::lock_guard lock(mutex_);
    queue_.clear();
    // Interrupting under the lock: the player cannot finish the sink in between, so the
    // interruption is always followed by the Finish that clears it.
    if (active_) {
      sink_->Interrupt();
      cut_pending_ = true;
    }
  }
  changed_.notify_all();
}

void TonePlayer::DropQueued() {
  {
    const std::lock_guard lock(mutex_);
    queue_.clear();
  }
  changed_.notify_all();
}

bool TonePlayer::Drained() {
  const std::lock_guard lock(mutex_);
  if (!drain_waiting_) {
    drain_waiting_ = true;
    changed_.notify_all();
  }
  return IdleLocked();
}

void TonePlayer::FinishSink(std::unique_lock<std::mutex>& lock) {
  cut_pending_ = false;
  lock.unlock();
  sink_->Finish();
  lock.lock();
  // A Silence during Finish set cut_pending_ again; the next round finishes once more.
  active_ = cut_pending_;
  Changed();
}

void TonePlayer::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (cut_pending_) {
      FinishSink(lock);
      continue;
    }
    if (!queue_.empty()) {
      const console::Tone tone = queue_.front();
      queue_.pop_front();
      sounding_ = true;
      active_ = true;
      Changed();  // room for one more
      lock.unlock();
      sink_->Sound(tone);
      lock.lock();
      sounding_ = false;
      continue;  // the next tone follows at once
    }
    if (active_) {
      const bool woken = !drain_waiting_ && changed_.wait_for(lock, kIdleTime, [this] {
        return stopping_ || cut_pending_ || drain_waiting_ || !queue_.empty();
      });
      if (!woken) FinishSink(lock);
      continue;
    }
    changed_.wait(lock, [this] { return stopping_ || cut_pending_ || !queue_.empty(); });
  }
}

}  // namespace mirelka::sound
