// A Kermit packet the host starts while the terminal runs: a Send-Init
// starts a receive, a Receive request a send of one plain file of the
// current folder (after an I packet, answered with this side's parameters,
// if the host settles them first), a generic command gets an empty
// acknowledgement, a NAK (a host Kermit waiting to receive) nothing, and
// anything else an error packet, so the host's Kermit stops at once. The
// transfer runs on the command page; the terminal page comes back as it was,
// its status line telling for a few seconds how the transfer ended.
#pragma once

#include <string>
#include <string_view>

#include "kermit/transfer_screen.h"
#include "terminal/connect_run.h"

// How long the status line tells the outcome of a transfer the host started.
inline constexpr int kTransferNoteMs = 5000;

// Called by the character handler for the packet start character, which
// has been read already.
void IncomingPacket(ConnectRun& s);

// Why a name the host asks for is not served (a drive, a folder part, a
// wild card, no such plain file), or empty when it is.
std::string_view RefusedRequestName(const FileSystem& files, std::string_view name);

// The status line's note after a transfer the host started: its last file
// and how it ended.
std::string TransferNote(const TransferScreen& screen);
