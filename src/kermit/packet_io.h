// Sending and receiving one packet over the line: the XON and echo waits,
// the flush and pause before a packet, the hunt for the mark.
#pragma once

#include "interp/session.h"

// Transmits OutPacket (Type, Seq, Data, DataLength as the caller left them).
void SendPacket(Session& s);
// Reads one packet into InPacket; true when it arrived whole with its checks right.
bool ReceivePacket(Session& s);
// The line carries data characters with their top bit: no parity, and a
// peer that refused 8th-bit prefixing.
bool EightBitData(const Settings& st);
