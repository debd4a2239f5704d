#include "kermit/line_wait.h"

#include "machine/keyboard.h"
#include "machine/serial_port.h"

namespace {

InterruptKey InterruptOf(std::uint8_t key) {
  switch (key) {
    case 24: return InterruptFile;
    case 26: return InterruptBatch;
    case 3: return InterruptQuit;
    case 5: return InterruptError;
    default: return InterruptNone;
  }
}

bool Wait(Session& s, std::uint8_t& ch, int limit, bool keyboard, bool eight_bit = false) {
  Clock& clock = s.platform.clock;
  int ticks = 0, remembered = 0;
  bool presented = false;
  for (;;) {
    if (eight_bit ? GetChar8(s, ch) : GetChar(s, ch)) return true;
    if (!LineCanDeliver(s)) return false;  // nothing can come: do not wait for it
    // Piped input holds the lines of later prompts, not key presses.
    if (keyboard && !s.platform.console.LineMode()) {
      std::uint8_t key = 0, scan = 0;
      if (GetKey(s, key, scan)) {
        ch = key;
        InterruptKey k = InterruptOf(key);
        if (k != InterruptNone) s.packet.KeyInterrupt = k;
        return false;
      }
    }
    TimeOfDay now = clock.Now();
    if (ticks == 0) {
      remembered = now.second;
      ticks = 1;
    } else if (now.second != remembered) {
      remembered = now.second;
      ++ticks;
    }
    if (ticks > limit) return false;
    if (!presented) {  // the screen is shown once, before the first idle
      PresentScreen(s.screen);
      presented = true;
    }
    // Sleep no further than the next change of the seconds value.
    clock.Idle(1000 - now.hundredths * 10);
  }
}

}  // namespace

bool WaitLineChar(Session& s, std::uint8_t& ch) { return Wait(s, ch, s.packet.PeerTimeout, true); }

bool WaitChar(Session& s, std::uint8_t& ch) { return Wait(s, ch, 5, false); }

bool WaitPacketChar(Session& s, std::uint8_t& ch, int limit, bool eight_bit) {
  return Wait(s, ch, limit, true, eight_bit);
}
