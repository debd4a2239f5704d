// The Send-Init parameters: this side's defaults, the parameters it
// announces, and the values it takes from the peer's.
#pragma once

#include "kermit/protocol_run.h"

// The smallest peer packet size that still carries a byte of data.
inline constexpr std::int16_t kSmallestPeerPacketSize = 8;

void SetProtocolDefaults(ProtocolRun& s);
// OutPacket.Data := this side's parameters (8, 9 or 13 of them), Seq := 0.
// The caller sets Type and sends.
void BuildSendInit(ProtocolRun& s);
// Settles the negotiated values from the Send-Init parameters in InPacket.
void ReadPeerParameters(ProtocolRun& s);
