/*
 * Builds one WaitRequest from the arguments of the three public waits and folds its outcome into a
 * bool. True means a line character and nothing else; a time-out and a key both come back as
 * false.
 */
#include "kermit/line_wait.h"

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

bool Wait(Session& s, std::uint8_t& ch, int limit, bool keyboard, bool packet, bool eight_bit = false,
          int certain = 0, int likely = 0) {
  WaitRequest r;
  r.line = true;
  r.eight_bit = eight_bit;
  r.packet = packet;
  r.certain = certain;
  r.likely = likely;
  r.keys = keyboard ? WaitKeys::Typed : WaitKeys::None;
  r.seconds = limit;
  WaitResult got = WaitFor(s, r);
  if (got.outcome == WaitOutcome::LineChar) {
    ch = got.ch;
    return true;
  }
  if (got.outcome == WaitOutcome::Key) {
    // After false, ch may therefore hold a typed key; on the other outcomes it keeps the caller's
    // value.
    ch = got.key.ch;
    InterruptKey k = InterruptOf(got.key.ch);
    // An ordinary key leaves an earlier interrupt standing, so typing on does not erase a Ctrl-X
    // still to be acted on.
    if (k != InterruptNone) s.packet.KeyInterrupt = k;
  }
  return false;
}

}  // namespace

bool WaitLineChar(Session& s, std::uint8_t& ch) { return Wait(s, ch, s.packet.PeerTimeout, true, true); }

bool WaitChar(Session& s, std::uint8_t& ch) { return Wait(s, ch, 5, false, false); }

bool WaitPacketChar(Session& s, std::uint8_t& ch, int limit, bool eight_bit, int certain, int likely) {
  return Wait(s, ch, limit, true, true, eight_bit, certain, likely);
}
