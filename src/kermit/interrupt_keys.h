// What the interrupt keys do to a transfer, for SEND, RECEIVE and the text
// of a REMOTE answer alike. Ctrl-C quits and Ctrl-E aborts wherever a
// machine looks at the keys; Ctrl-X (stop the file) and Ctrl-Z (stop the
// batch) count only at a data packet: the sender's, just answered, or a
// receiver's, just taken, whose Y then carries the X or the Z that asks the
// sender to stop. How a machine quits or aborts (its E packet, its screen)
// is its own.
#pragma once

#include "kermit/protocol_run.h"

enum class KeyStep { GoOn, StopFile, StopBatch, Quit, Abort };

// Where the machine looks: after any wait, after the answer to a data packet
// it sent, or at a data packet it took (answered here, unless the step is
// Quit or Abort).
enum class KeyPlace { AfterWait, SentData, TakenData };

// The step the key in KeyInterrupt asks for at place; the key stays recorded.
KeyStep ActOnKey(ProtocolRun& s, KeyPlace place);
