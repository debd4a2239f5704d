/*
 * Turns the recorded interrupt key into a step and, at a data packet just taken, also sends the Y
 * that answers it.
 */
#include "kermit/interrupt_keys.h"

#include "kermit/packet_exchange.h"

namespace {

KeyStep StepOf(InterruptKey key, bool at_data) {
  switch (key) {
    case InterruptQuit: return KeyStep::Quit;
    case InterruptError: return KeyStep::Abort;
    case InterruptFile: return at_data ? KeyStep::StopFile : KeyStep::GoOn;
    case InterruptBatch: return at_data ? KeyStep::StopBatch : KeyStep::GoOn;
    case InterruptNone: break;
  }
  return KeyStep::GoOn;
}

}  // namespace

KeyStep ActOnKey(ProtocolRun& s, KeyPlace place) {
  const KeyStep step = StepOf(s.packet.KeyInterrupt, place != KeyPlace::AfterWait);
  if (place != KeyPlace::TakenData) return step;
  switch (step) {
    // With no key pressed the packet is still acknowledged here; a second Y from the caller would
    // step the sequence number again.
    case KeyStep::GoOn: SendReply(s, 'Y'); break;
    case KeyStep::StopFile: SendAckWith(s, 'X'); break;
    case KeyStep::StopBatch: SendAckWith(s, 'Z'); break;
    case KeyStep::Quit:
    case KeyStep::Abort: break;
  }
  return step;
}
