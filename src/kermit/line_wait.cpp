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
enum class KeysEnd { Interrupts, Any };

LineWait Wait(Machine& s, int limit, KeysEnd keys, bool eight_bit = false) {
  Clock& clock = s.platform.clock;
  WaitRequest r;
  r.line = true;
  r.eight_bit = eight_bit;
  r.packet = true;
  r.keys = WaitKeys::Typed;
  // The clock is read only once a look finds nothing: the characters of a
  // long packet are mostly stored already, and reading it for each of them
  // cost more than the rest of their way. Until then a limit of 0 seconds
  // makes WaitFor return at the first look.
  std::int64_t seconds_end = -1;
  for (;;) {
    r.seconds = seconds_end < 0 ? 0 : -1;
    r.ms = seconds_end < 0 ? -1 : static_cast<int>(std::clamp<std::int64_t>(seconds_end - clock.NowMs(), 0, 1 << 30));
    WaitResult got = WaitFor(s, r);
    if (got.outcome == WaitOutcome::LineChar) return {true, got.ch};
    if (got.outcome == WaitOutcome::TimedOut && seconds_end < 0) {
      seconds_end = (clock.NowMs() / 1000 + std::max(limit, 0)) * 1000;
      continue;
    }
    if (got.outcome != WaitOutcome::Key) return {};
    InterruptKey k = InterruptOf(got.key.ch);
    if (k == InterruptNone && keys == KeysEnd::Interrupts) continue;
    return {false, got.key.ch, k};
  }
}

}  // namespace

LineWait WaitLineChar(ProtocolRun& s) { return Wait(s, s.packet.PeerTimeout, KeysEnd::Interrupts); }

LineWait WaitEchoChar(ProtocolRun& s) { return Wait(s, s.packet.PeerTimeout, KeysEnd::Any); }

LineWait WaitPacketChar(ProtocolRun& s, int limit, bool eight_bit) {
  return Wait(s, limit, KeysEnd::Interrupts, eight_bit);
}
