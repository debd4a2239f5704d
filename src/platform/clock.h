// Time and waiting. Idle is the one operation every polling loop calls when
// it found nothing to do: it returns when a key or a line character may be
// waiting, or after at most max_ms.
#pragma once

#include <cstdint>

#include "platform/fault.h"

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};
struct CalendarDate {
  int year = 0, month = 0, day = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t NowMs() = 0;  // monotonic
  virtual TimeOfDay Now() = 0;       // wall clock
  virtual CalendarDate Today() = 0;
  virtual void Delay(int ms) = 0;
  virtual void Idle(int max_ms) = 0;
  // Setting the system clock; false when not done (not permitted or not enabled).
  virtual Fault SetDate(const CalendarDate& d) = 0;
  virtual Fault SetTime(const TimeOfDay& t) = 0;
};
