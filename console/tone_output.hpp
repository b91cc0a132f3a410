// The speaker as the console sees it: a queue of tones sounded one after another.
#pragma once

#include "console/tone.hpp"

namespace mirelka::console {

// The sound layer implements it (the tone player); the console only queues and waits.
class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // Appends a tone and returns without waiting for it to sound; waits while Full.
  virtual void Play(const Tone& tone) = 0;
  // True when Play would have to wait for room.
  virtual bool Full() const = 0;
  // Silences the speaker at once and drops every queued tone.
  virtual void Silence() = 0;
  // Drops every queued tone; the one sounding now plays to its end.
  virtual void DropQueued() = 0;
  // Does not wait: true once the queue is empty and the last tone has been heard.
  virtual bool Drained() = 0;
  // For waiting on the speaker beside the keyboard: a descriptor that turns readable when
  // a tone leaves the queue (room) or the last one has been heard; TakeChange makes it
  // unreadable again. Take the change first, then look at Full or Drained, then wait.
  virtual int ChangeFd() const = 0;
  virtual void TakeChange() = 0;
};

}  // namespace mirelka::console
