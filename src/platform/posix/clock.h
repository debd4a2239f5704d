// Wall and monotonic time, delays, and the idle wait: poll() on whatever
// can wake the program (typed input, the serial reader), never a spin.
#pragma once

#include <functional>
#include <vector>

#include "platform/clock.h"

class PosixClock : public Clock {
 public:
  // A source of wake-ups for Idle: an fd to poll (-1 for none now) and
  // whether input is already waiting without one.
  struct WakeSource {
    std::function<int()> fd;
    std::function<bool()> ready;
    std::function<void()> drain;  // after the fd fired
    // Work with a deadline of its own (a held frame), done before and after
    // the wait; returns the milliseconds until it is due again, -1 for never.
    std::function<int()> turn;
  };
  explicit PosixClock(bool may_set_clock) : may_set_clock_(may_set_clock) {}

  void AddWakeSource(WakeSource w) { sources_.push_back(std::move(w)); }

  std::int64_t NowMs() override;
  TimeOfDay Now() override;
  CalendarDate Today() override;
  void Delay(int ms) override;
  void Idle(int max_ms) override;
  bool SetDate(const CalendarDate& d) override;
  bool SetTime(const TimeOfDay& t) override;

 private:
  bool SetWall(const CalendarDate& d, const TimeOfDay& t);
  bool may_set_clock_;
  std::vector<WakeSource> sources_;
};
