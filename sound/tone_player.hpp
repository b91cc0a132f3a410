// The tone queue (256 tones, first in first out) and the tone player thread that sounds
// them back to back through a ToneSink. Every change to the queue is made under one lock.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "console/tone.hpp"
#include "console/tone_output.hpp"
#include "sound/tone_sink.hpp"

namespace mirelka::sound {

inline constexpr std::size_t kToneQueueSize = 256;

class TonePlayer final : public console::ToneOutput {
 public:
  explicit TonePlayer(std::unique_ptr<ToneSink> sink);
  // Stops at once (silencing); for a graceful end wait until Drained first.
  ~TonePlayer() override;
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  // Appends a tone and returns without waiting for it to sound; waits for room while
  // 256 tones are queued. Where nobody can hear the tones, drops it at once.
  void Play(const console::Tone& tone) override;
  // True when Play would have to wait for room.
  bool Full() const override;
  // Silences the speaker at once and drops every queued tone.
  void Silence() override;
  // Drops every queued tone; the one sounding now plays to its end.
  void DropQueued() override;
  // Does not wait: true once the queue is empty and the last tone has been heard. Until
  // the next Play the player then gives the sound device back without its idle time.
  bool Drained() override;
  // Readable after the player has taken a tone from the queue or finished sounding.
  int ChangeFd() const override { return change_fd_; }
  void TakeChange() override;

 private:
  void Run();
  // Nothing queued, sounding or still to be cut (mutex_ held).
  bool IdleLocked() const { return queue_.empty() && !sounding_ && !active_ && !cut_pending_; }
  // Calls the sink's Finish with the lock given up; the speaker is silent afterwards.
  void FinishSink(std::unique_lock<std::mutex>& lock);
  // The queue shrank or the sink finished: notify both kinds of waiter.
  void Changed();

  std::unique_ptr<ToneSink> sink_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;  // any change below; both sides wait on it
  std::deque<console::Tone> queue_;  // at most kToneQueueSize tones, oldest first
  bool sounding_ = false;            // the player has taken a tone and not yet finished it
  // The sink has been given a tone since its last Finish (it may still be heard).
  bool active_ = false;
  // Silence interrupted the sink; it must be finished before it sounds again, so that
  // the interruption cannot cut a later tone.
  bool cut_pending_ = false;
  // Drained was asked since the last Play: finish at once instead of after the idle time.
  bool drain_waiting_ = false;
  bool stopping_ = false;
  // Readable after a change: an eventfd (both fds the same) where the system has one,
  // else a pipe. Written by the player, read by TakeChange.
  int change_fd_ = -1;
  int change_write_fd_ = -1;
  std::thread thread_;
};

}  // namespace mirelka::sound
