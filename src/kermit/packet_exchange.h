// The small reply and retry operations the transfers are built from.
#pragma once

#include <cstdint>

#include "interp/session.h"

// What ends a resending, and how each attempt is shown.
struct RetryRule {
  // InPacket is the awaited answer; null: the Y of OutPacket's number.
  bool (*answers)(const PacketWorkspace&) = nullptr;
  // Shows RetryCount; null: on the send screen.
  void (*show_retry)(Session&) = nullptr;
  // Says that the budget is spent; null: "retries exhausted " from the cursor.
  void (*show_exhausted)(Session&) = nullptr;
};

// Resends OutPacket until the answer the rule awaits (by default the Y of
// its own number) or an E arrives or the budget is spent; the last two end
// in TransferAbort. A Y of another number is read past once (it may be a
// late duplicate) and otherwise means resend. A Ctrl-C or Ctrl-E in
// KeyInterrupt ends it at once, also in TransferAbort.
void SendWithRetries(Session& s, std::int16_t budget, const RetryRule& rule = {});
// Reads the peer's reply to OutPacket. A damaged reply leaves no type behind:
// its type letter could otherwise pick the check length of the resend.
bool ReceiveReply(Session& s);
// InPacket is the Y of OutPacket's number.
bool AcknowledgesOut(const PacketWorkspace& ws);
// An empty packet of the given type under the next sequence number.
void SendReply(Session& s, char type);
// A Y packet under the next sequence number carrying one character.
void SendAckWith(Session& s, char ch);
// 'X' or 'Z' when InPacket is a Y whose data asks the sender to stop the
// file or the batch, else 0. The Y that answers a Send-Init (OutPacket S or
// I) carries the peer's parameters, whose MAXL may be an X or a Z: it never
// asks to stop.
char ReplyStopRequest(const PacketWorkspace& ws);
