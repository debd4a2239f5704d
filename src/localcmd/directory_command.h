// DIRECTORY: the entries that match a pattern, wide or one line each, with
// their count and the free space of the file system that holds the folder
// listed.
#pragma once

#include "machine/machine.h"

// Takes the pattern and the option word off the front of line.
void DirectoryCommand(Machine& s, Text& line);
// One entry in the long form, without its line end.
std::string DirectoryLine(const DirEntry& entry);
