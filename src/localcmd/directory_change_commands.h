// MKDIR, RMDIR and CHDIR: one request to the file system, one line of outcome.
#pragma once

#include "machine/machine.h"

void MakeDirCommand(Machine& s, Text& name);
void RemoveDirCommand(Machine& s, Text& name);
// A name that begins with a drive letter and a colon also selects the drive.
void ChangeDirCommand(Machine& s, Text& name);
