// Waiting until a tone output has sounded everything queued, the way the console's end
// waits: on the change descriptor, until Drained.
#pragma once

#include <poll.h>

#include "console/tone_output.hpp"

namespace mirelka::testing {

inline void WaitUntilDrained(console::ToneOutput& tones) {
  for (;;) {
    tones.TakeChange();  // first: a change after it makes the descriptor readable again
    if (tones.Drained()) return;
    pollfd change{tones.ChangeFd(), POLLIN, 0};
    poll(&change, 1, -1);
  }
}

}  // namespace mirelka::testing
