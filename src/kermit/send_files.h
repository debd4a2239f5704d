// SEND: the local files that match a file pattern go to the peer one after
// another, each under a name formed from the AS template, with a progress
// report; with RAW the first match is typed to the line instead.
#pragma once

#include "kermit/protocol_run.h"
#include "kermit/transfer_report.h"

// Takes its words off the front of line; what it leaves there runs next.
// The transfer reports to report.
void SendCommand(ProtocolRun& s, Text& line, TransferReport& report);
