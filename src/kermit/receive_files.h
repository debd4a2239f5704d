// RECEIVE: files from the peer, optionally asked for with an R packet,
// written to disk or to the printer, reported as it goes.
#pragma once

#include "kermit/protocol_run.h"
#include "kermit/transfer_report.h"

// RECEIVE [remote-name] [AS local-template] [REPLACE]. Whatever it leaves in
// line runs as the next command. With InPacket holding an S just read (as
// CONNECT mode leaves it) the exchange starts without waiting. Returns the
// state it ended in: done, aborted, or where a Ctrl-C left it.
ReceiveState ReceiveCommand(ProtocolRun& s, Text& line, TransferReport& report);

// The RECEIVE typed at the prompt: no Send-Init has been read for it, so a
// packet left over from an earlier command is not taken for one.
ReceiveState ReceiveAtPrompt(ProtocolRun& s, Text& line, TransferReport& report);

// A NAK of the number expected next while the budget lasts; false, the
// transfer to abort, after.
bool NakOrGiveUp(ProtocolRun& s, TransferReport& report, std::int32_t& nak_budget);
