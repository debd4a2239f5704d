// The small reply and retry operations the transfers are built from.
#pragma once

#include <cstdint>

#include "kermit/protocol_run.h"
#include "kermit/transfer_report.h"

// What ends a resending.
struct RetryRule {
  // InPacket is the awaited answer; null: the Y of OutPacket's number.
  bool (*answers)(const PacketWorkspace&) = nullptr;
};

// Resends OutPacket until the answer the rule awaits (by default the Y of
// its own number) or an E arrives or the budget is spent; true for the
// first, false, the transfer to abort, for the others. A Y of another
// number is read past once (it may be a late duplicate) and otherwise means
// resend. A Ctrl-C or Ctrl-E in KeyInterrupt ends it at once, also false.
// Each attempt, the spent budget and an E go to the report.
bool SendWithRetries(ProtocolRun& s, TransferReport& report, std::int16_t budget, const RetryRule& rule = {});
// Reads the peer's reply to OutPacket. A damaged reply leaves no type behind:
// its type letter could otherwise pick the check length of the resend.
bool ReceiveReply(ProtocolRun& s);
// InPacket is the Y of OutPacket's number.
bool AcknowledgesOut(const PacketWorkspace& ws);
// An empty packet of the given type under the next sequence number.
void SendReply(ProtocolRun& s, char type);
// A Y packet under the next sequence number carrying one character.
void SendAckWith(ProtocolRun& s, char ch);
// 'X' or 'Z' when InPacket is a Y whose data asks the sender to stop the
// file or the batch, else 0. The Y that answers a Send-Init (OutPacket S or
// I) carries the peer's parameters, whose MAXL may be an X or a Z: it never
// asks to stop.
char ReplyStopRequest(const PacketWorkspace& ws);
