// MKDIR, RMDIR and CHDIR: one request to the file system, one line of outcome.
#pragma once

#include "interp/session.h"

void MakeDirCommand(Session& s, Text& name);
void RemoveDirCommand(Session& s, Text& name);
// A name that begins with a drive letter and a colon also selects the drive.
void ChangeDirCommand(Session& s, Text& name);
