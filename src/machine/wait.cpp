#include "machine/wait.h"

#include <algorithm>

#include "machine/keyboard.h"
#include "machine/serial_port.h"

namespace {

// With no limit the wait still looks at the console's end now and then.
constexpr int kUnlimitedIdleMs = 250;

// Counts changes of the clock's seconds value; the first look only remembers it.
struct SecondsCount {
  int ticks = 0, remembered = 0;
  void Look(int second) {
    if (ticks == 0) {
      remembered = second;
      ticks = 1;
    } else if (second != remembered) {
      remembered = second;
      ++ticks;
    }
  }
};

}  // namespace

WaitResult WaitFor(Session& s, const WaitRequest& r) {
  Clock& clock = s.platform.clock;
  Console& console = s.platform.console;
  const bool keys = r.keys == WaitKeys::Any || (r.keys == WaitKeys::Typed && !console.LineMode());
  WaitResult result;
  if (!r.line && !keys && r.seconds < 0 && r.ms < 0) {
    result.outcome = WaitOutcome::Ended;  // nothing could end it
    return result;
  }
  const std::int64_t until = r.ms >= 0 ? clock.NowMs() + r.ms : 0;
  SecondsCount count;
  bool presented = false;
  for (;;) {
    if (r.line) {
      if (r.eight_bit ? GetChar8(s, result.ch) : GetChar(s, result.ch)) {
        result.outcome = WaitOutcome::LineChar;
        return result;
      }
      if (!LineCanDeliver(s)) {
        result.outcome = WaitOutcome::Ended;
        return result;
      }
    }
    if (keys) {
      if (std::optional<Key> k = NextKey(s)) {
        result.key = *k;
        result.outcome = WaitOutcome::Key;
        return result;
      }
      if (!r.line && console.Ended()) {
        result.outcome = WaitOutcome::Ended;
        return result;
      }
    }
    int idle_ms = kUnlimitedIdleMs;
    if (r.seconds >= 0) {
      TimeOfDay now = clock.Now();
      count.Look(now.second);
      if (count.ticks > r.seconds) return result;
      idle_ms = 1000 - now.hundredths * 10;  // no further than the next change
    } else if (r.ms >= 0) {
      std::int64_t left = until - clock.NowMs();
      if (left <= 0) return result;
      idle_ms = static_cast<int>(std::min<std::int64_t>(left, 1 << 30));
    }
    if (!presented) {
      PresentScreen(s.screen);
      presented = true;
    }
    clock.Idle(idle_ms);
  }
}
