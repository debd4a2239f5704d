// TAKE and LOG: the command file that stands in for the keyboard until it
// ends, and the log file that GetChar writes every received character to.
#pragma once

#include "interp/session.h"

// name is the next word as typed. A file that cannot serve (none of that
// name, a folder, a device, unreadable) is reported and the active command
// file, if any, stays active.
void TakeCommand(Session& s, Text& name);
// The next line of the active command file into line; at the file's end the
// file is closed and TakeActive cleared, and the line read still counts.
void ReadTakeLine(Session& s, Text& line);
// name is the next word as typed: fewer than three characters or "OFF" turn
// logging off, anything else starts a new log of that name.
void LogCommand(Session& s, Text& name);
// At the end of the run: the log closed if one is open.
void CloseLogFile(Session& s);
