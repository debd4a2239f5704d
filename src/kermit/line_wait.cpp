#include "kermit/line_wait.h"

#include <algorithm>

#include "machine/wait.h"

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

// keys: the packet layer's waits end only on an interrupt key; any other is
// read and dropped, so a stray key never costs a packet. The limit is taken
// as WaitFor takes it: the limit-th change of the whole seconds after the
// first look, whatever keys came in between.
enum class KeysEnd { None, Interrupts, Any };

bool Wait(Session& s, std::uint8_t& ch, int limit, KeysEnd keys, bool packet, bool eight_bit = false) {
  Clock& clock = s.platform.clock;
  WaitRequest r;
  r.line = true;
  r.eight_bit = eight_bit;
  r.packet = packet;
  r.keys = keys == KeysEnd::None ? WaitKeys::None : WaitKeys::Typed;
  const std::int64_t seconds_end = (clock.NowMs() / 1000 + std::max(limit, 0)) * 1000;
  for (;;) {
    r.ms = static_cast<int>(std::clamp<std::int64_t>(seconds_end - clock.NowMs(), 0, 1 << 30));
    WaitResult got = WaitFor(s, r);
    if (got.outcome == WaitOutcome::LineChar) {
      ch = got.ch;
      return true;
    }
    if (got.outcome != WaitOutcome::Key) return false;
    InterruptKey k = InterruptOf(got.key.ch);
    if (k == InterruptNone && keys == KeysEnd::Interrupts) continue;
    ch = got.key.ch;
    if (k != InterruptNone) s.packet.KeyInterrupt = k;
    return false;
  }
}

}  // namespace

bool WaitLineChar(Session& s, std::uint8_t& ch) {
  return Wait(s, ch, s.packet.PeerTimeout, KeysEnd::Interrupts, true);
}

bool WaitEchoChar(Session& s, std::uint8_t& ch) { return Wait(s, ch, s.packet.PeerTimeout, KeysEnd::Any, true); }

bool WaitChar(Session& s, std::uint8_t& ch) { return Wait(s, ch, 5, KeysEnd::None, false); }

bool WaitPacketChar(Session& s, std::uint8_t& ch, int limit, bool eight_bit) {
  return Wait(s, ch, limit, KeysEnd::Interrupts, true, eight_bit);
}
