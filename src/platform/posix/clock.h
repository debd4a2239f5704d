// Wall and monotonic time, delays, and the idle wait: poll() on whatever
// can wake the program (typed input, the serial reader), never a spin.
#pragma once

#include <array>
#include <functional>

#include "platform/clock.h"

class PosixClock : public Clock {
 public:
  // A source of wake-ups for Idle: an fd to poll (-1 for none now) and
  // whether input is already waiting without one (asked first, just before
  // the wait).
  struct WakeSource {
    std::function<int()> fd;
    std::function<bool()> ready;
    // After every wait it was asked about; fired: its fd was readable or hung up.
    std::function<void(bool fired)> done;
    // Work with a deadline of its own (a held frame), done before and after
    // the wait; returns the microseconds until it is due again, -1 for never.
    std::function<std::int64_t()> turn;
    bool for_room = false;  // the fd wakes when it can be written to, not read
  };
  explicit PosixClock(bool may_set_clock) : may_set_clock_(may_set_clock) {}

  static constexpr std::size_t kMaxWakeSources = 8;
  // At start-up; beyond kMaxWakeSources a source is ignored.
  void AddWakeSource(WakeSource w) {
    if (count_ < sources_.size()) sources_[count_++] = std::move(w);
  }

  std::int64_t NowMs() override;
  TimeOfDay Now() override;
  CalendarDate Today() override;
  void Delay(int ms) override;
  void Idle(int max_ms) override;
  Fault SetDate(const CalendarDate& d) override;
  Fault SetTime(const TimeOfDay& t) override;

 private:
  Fault SetWall(const CalendarDate& d, const TimeOfDay& t);
  bool may_set_clock_;
  std::array<WakeSource, kMaxWakeSources> sources_;
  std::size_t count_ = 0;
};
