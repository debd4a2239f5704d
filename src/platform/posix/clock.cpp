/*
 * Reads and sets the host's clocks, sleeps, and runs the idle wait over the registered wake
 * sources. Intervals come from the monotonic clock, which setting the wall clock does not move;
 * date and time of day are the realtime clock in local time. Setting a date or a time takes the
 * other half from the present moment, and both go through one function that checks permission
 * first.
 */
#include "platform/posix/clock.h"

#include <poll.h>
#include <sys/time.h>
#include <time.h>

#include <cerrno>
#include <cstring>

namespace {

tm LocalNow(long* hundredths) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  if (hundredths) *hundredths = ts.tv_nsec / 10000000;
  return local;
}

}  // namespace

std::int64_t PosixClock::NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

TimeOfDay PosixClock::Now() {
  long h = 0;
  tm t = LocalNow(&h);
  return TimeOfDay{t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(h)};
}

CalendarDate PosixClock::Today() {
  tm t = LocalNow(nullptr);
  return CalendarDate{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

void PosixClock::Delay(int ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  // nanosleep leaves the unslept remainder in ts, so a signal does not lengthen the delay.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void PosixClock::Idle(int max_ms) {
  // To the microsecond: a packet foreseen whole is read as it ends, not up to a millisecond later.
  std::int64_t timeout_us = max_ms < 0 ? 0 : std::int64_t{max_ms} * 1000;
  for (std::size_t i = 0; i < count_; ++i) {
    // A turn due in 3000 us cuts a 10 ms wait to 3000 us; -1 leaves it alone.
    const std::int64_t due = sources_[i].turn ? sources_[i].turn() : -1;
    if (due >= 0 && due < timeout_us) timeout_us = due;
  }
  // Fixed arrays: a wait allocates nothing. A negative fd is not polled.
  std::array<pollfd, kMaxWakeSources> fds{};
  std::size_t asked = 0;
  bool ready = false;
  while (asked < count_ && !ready) {
    const WakeSource& w = sources_[asked];
    fds[asked] = pollfd{-1, static_cast<short>(w.for_room ? POLLOUT : POLLIN), 0};
    ++asked;
    // The first source with input waiting ends the asking and the wait is skipped; later sources
    // are not asked, so they get no done call.
    ready = w.ready && w.ready();
    if (!ready && w.fd) fds[asked - 1].fd = w.fd();
  }
  if (!ready) {
    const timespec ts{static_cast<time_t>(timeout_us / 1000000), static_cast<long>(timeout_us % 1000000) * 1000};
    ::ppoll(fds.data(), asked, &ts, nullptr);
  }
  for (std::size_t i = 0; i < asked; ++i)
    // A hang-up or error counts: the source finds out what it was by reading.
    if (sources_[i].done) sources_[i].done((fds[i].revents & (POLLIN | POLLOUT | POLLHUP | POLLERR)) != 0);
  // Work that fell due during the wait is done now; the returned times are recomputed by the next
  // call.
  for (std::size_t i = 0; i < count_; ++i)
    if (sources_[i].turn) sources_[i].turn();
}

Fault PosixClock::SetWall(const CalendarDate& d, const TimeOfDay& t) {
  if (!may_set_clock_) return Fault::Failed("The clock is not ours to set");
  tm want{};
  want.tm_year = d.year - 1900;
  want.tm_mon = d.month - 1;
  want.tm_mday = d.day;
  want.tm_hour = t.hour;
  want.tm_min = t.minute;
  want.tm_sec = t.second;
  // Negative makes mktime work out whether summer time applies on that date.
  want.tm_isdst = -1;
  time_t secs = mktime(&want);
  if (secs == static_cast<time_t>(-1)) return Fault::Failed("No such time");
  timespec ts{secs, t.hundredths * 10000000L};
  if (clock_settime(CLOCK_REALTIME, &ts) != 0) return Fault::Failed(std::strerror(errno));
  return {};
}

Fault PosixClock::SetDate(const CalendarDate& d) {
  long h = 0;
  tm now = LocalNow(&h);
  return SetWall(d, TimeOfDay{now.tm_hour, now.tm_min, now.tm_sec, static_cast<int>(h)});
}

Fault PosixClock::SetTime(const TimeOfDay& t) { return SetWall(Today(), t); }
