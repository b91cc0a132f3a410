// The time left until a deadline in whole milliseconds, rounded up, as poll() takes it.
#pragma once

#include <chrono>

namespace mirelka::terminal {

// 0 once the deadline has passed; rounded up, so a wait never ends before the deadline.
inline int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace mirelka::terminal
