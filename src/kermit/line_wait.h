// The timed waits for one line character. The limit counts changes of the
// clock's seconds value, so a wait lasts between limit - 1 and limit seconds.
#pragma once

#include <cstdint>

#include "kermit/protocol_run.h"

// What a wait for a line character gave: the character, or the key that
// ended it (with its interrupt, if it is one), or neither when the time ran out.
struct LineWait {
  bool arrived = false;
  std::uint8_t ch = 0;  // the character, or the key that ended the wait
  InterruptKey key = InterruptNone;
};

// Waits PeerTimeout seconds for a line character. Ctrl-X, Ctrl-Z, Ctrl-C and
// Ctrl-E end the wait at once; any other key is read and dropped and the
// wait goes on, so a stray key never costs a packet.
LineWait WaitLineChar(ProtocolRun& s);
// The same wait for the host's echo of a raw upload: there any key ends it.
LineWait WaitEchoChar(ProtocolRun& s);
// WaitLineChar with a limit of its own, in changes of the seconds value;
// with eight_bit the character keeps its top bit.
LineWait WaitPacketChar(ProtocolRun& s, int limit, bool eight_bit);
