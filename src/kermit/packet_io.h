// Sending and receiving one packet over the line: the XON and echo waits,
// the flush and pause before a packet, the hunt for the mark.
#pragma once

#include "kermit/protocol_run.h"

// Both leave an interrupt key typed during their waits in KeyInterrupt.
// Transmits OutPacket (Type, Seq, Data, DataLength as the caller left them).
void SendPacket(ProtocolRun& s);
// Reads one packet into InPacket; true when it arrived whole with its checks right.
bool ReceivePacket(ProtocolRun& s);
// The line carries data characters with their top bit: no parity, and a
// peer that refused 8th-bit prefixing.
bool EightBitData(const Settings& st);
