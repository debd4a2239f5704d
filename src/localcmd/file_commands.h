// ERASE, RENAME and TYPE: delete the files that match a pattern, give one
// file a new name in its own directory, show a text file page by page.
#pragma once

#include "machine/machine.h"

void EraseCommand(Machine& s, Text& pattern);
// Takes the old and the new name off the front of line.
void RenameCommand(Machine& s, Text& line);
void TypeCommand(Machine& s, Text& name);
