#include "machine/wait.h"

#include <algorithm>

#include "machine/keyboard.h"
#include "machine/serial_port.h"

namespace {

// Keys, line characters and the line's notices all wake the idle wait; with
// no limit it still looks at the console's end now and then.
constexpr int kUnlimitedIdleMs = 10000;

// Tells the console what the wait takes from the keyboard, until its end.
class KeyUseDuringWait {
 public:
  KeyUseDuringWait(Console& console, Console::KeyUse use) : console_(console) { console_.Waiting(use); }
  ~KeyUseDuringWait() { console_.Waiting(Console::KeyUse::Keys); }
  KeyUseDuringWait(const KeyUseDuringWait&) = delete;
  KeyUseDuringWait& operator=(const KeyUseDuringWait&) = delete;

 private:
  Console& console_;
};

}  // namespace

WaitResult WaitFor(Machine& s, const WaitRequest& r) {
  Clock& clock = s.platform.clock;
  Console& console = s.platform.console;
  const bool keys = r.keys == WaitKeys::Any || (r.keys == WaitKeys::Typed && !console.LineMode());
  WaitResult result;
  if (!r.line && !keys && !r.room && r.seconds < 0 && r.ms < 0) {
    result.outcome = WaitOutcome::Ended;  // nothing could end it
    return result;
  }
  const KeyUseDuringWait key_use(console, keys     ? Console::KeyUse::Keys
                                          : r.ctrl_c ? Console::KeyUse::CtrlC
                                                     : Console::KeyUse::None);
  s.platform.serial.ReadInWaits(r.line && r.packet);
  const std::int64_t until = r.ms >= 0 ? clock.NowMs() + r.ms : 0;
  // A limit in seconds ends at the limit-th change of the whole seconds of
  // the monotonic clock after the first look: between limit - 1 and limit
  // seconds, slept through in one idle wait rather than a wake-up a second.
  std::int64_t seconds_end = -1;
  bool presented = false;
  for (;;) {
    // The user's terminal hung up: nothing is worth waiting for, so that
    // whatever runs (a transfer too) ends and then the run.
    if (console.HungUp()) {
      result.outcome = r.ctrl_c ? WaitOutcome::Interrupted : WaitOutcome::Ended;
      return result;
    }
    if (r.room && s.platform.serial.HasRoom()) {
      result.outcome = WaitOutcome::Room;
      return result;
    }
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
      const std::int64_t now = clock.NowMs();
      if (seconds_end < 0) seconds_end = (now / 1000 + r.seconds) * 1000;
      if (now >= seconds_end) return result;
      idle_ms = static_cast<int>(std::min<std::int64_t>(seconds_end - now, 1 << 30));
    } else if (r.ms >= 0) {
      std::int64_t left = until - clock.NowMs();
      if (left <= 0) return result;
      idle_ms = static_cast<int>(std::min<std::int64_t>(left, 1 << 30));
    }
    if (r.ctrl_c && console.TakeInterrupt()) {
      result.outcome = WaitOutcome::Interrupted;
      return result;
    }
    if (!presented) {
      PresentScreen(s.screen);
      presented = true;
    }
    if (r.room) s.platform.serial.WatchRoom(true);
    clock.Idle(idle_ms);
    if (r.room) s.platform.serial.WatchRoom(false);
  }
}
