// SEND: the local files that match a file pattern go to the peer one after
// another, each under a name formed from the AS template, with a progress
// screen; with RAW the first match is typed to the line instead.
#pragma once

#include "interp/session.h"

// Takes its words off the front of line; what it leaves there runs next.
void SendCommand(Session& s, Text& line);
