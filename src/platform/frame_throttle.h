// Keeps a flood of output from redrawing the host terminal more than about
// 60 times a second, while never leaving it stale: a frame offered too soon
// after the last one is held as pending and drawn once its turn comes (the
// idle wait asks how long that is). A frame after a pause is drawn at once.
#pragma once

#include <cstdint>

class FrameThrottle {
 public:
  static constexpr std::int64_t kIntervalMs = 16;

  // A new frame at now_ms: true when it is to be drawn now, else it waits.
  bool Offer(std::int64_t now_ms) {
    pending_ = true;
    return DueInMs(now_ms) == 0;
  }
  // Milliseconds until the pending frame may be drawn, -1 when none waits.
  int DueInMs(std::int64_t now_ms) const {
    if (!pending_) return -1;
    std::int64_t left = last_ms_ + kIntervalMs - now_ms;
    return left > 0 ? static_cast<int>(left) : 0;
  }
  void Drawn(std::int64_t now_ms) {
    pending_ = false;
    last_ms_ = now_ms;
  }
  bool pending() const { return pending_; }

 private:
  bool pending_ = false;
  std::int64_t last_ms_ = -kIntervalMs;
};
