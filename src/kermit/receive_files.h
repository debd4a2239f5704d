// RECEIVE: files from the peer, optionally asked for with an R packet,
// written to disk or to the printer, with a progress screen.
#pragma once

#include "interp/session.h"

// RECEIVE [remote-name] [AS local-template] [REPLACE]. Whatever it leaves in
// line runs as the next command. With InPacket holding an S just read (as
// CONNECT mode leaves it) the exchange starts without waiting.
void ReceiveCommand(Session& s, Text& line);

// The RECEIVE typed at the prompt: no Send-Init has been read for it, so a
// packet left over from an earlier command is not taken for one.
void ReceiveAtPrompt(Session& s, Text& line);

// A NAK of the number expected next while the budget lasts; the abort after.
void NakOrGiveUp(Session& s, std::int32_t& nak_budget);
