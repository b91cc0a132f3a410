// The tone queue and the player thread that sounds it through a ToneSink.
#include "sound/tone_player.hpp"

#include <chrono>
#include <utility>

namespace mirelka::console {

namespace {
// How long the queue may stay empty before the sink is finished (the device drained and
// given back): about two clock ticks, so tones a little apart keep the device open.
constexpr auto kIdleTime = std::chrono::microseconds(2 * 54925);
}  // namespace

TonePlayer::TonePlayer(std::unique_ptr<ToneSink> sink) : sink_(std::move(sink)) {
  thread_ = std::thread([this] { Run(); });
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
}

void TonePlayer::Play(const Tone& tone) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopping_ || queue_.size() < kToneQueueSize; });
  if (stopping_) return;
  queue_.push_back(tone);
  lock.unlock();
  changed_.notify_all();
}

bool TonePlayer::Full() const {
  const std::lock_guard lock(mutex_);
  return queue_.size() >= kToneQueueSize;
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

void TonePlayer::Drain() {
  std::unique_lock lock(mutex_);
  drain_waiting_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] {
    return stopping_ || (queue_.empty() && !sounding_ && !active_ && !cut_pending_);
  });
  drain_waiting_ = false;
}

void TonePlayer::FinishSink(std::unique_lock<std::mutex>& lock) {
  cut_pending_ = false;
  lock.unlock();
  sink_->Finish();
  lock.lock();
  // A Silence during Finish set cut_pending_ again; the next round finishes once more.
  active_ = cut_pending_;
  changed_.notify_all();
}

void TonePlayer::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (cut_pending_) {
      FinishSink(lock);
      continue;
    }
    if (!queue_.empty()) {
      const Tone tone = queue_.front();
      queue_.pop_front();
      sounding_ = true;
      active_ = true;
      changed_.notify_all();  // room for one more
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

}  // namespace mirelka::console
