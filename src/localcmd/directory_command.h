// DIRECTORY: the entries that match a pattern, wide or one line each, with
// their count and the free space of the file system that holds the folder
// listed.
#pragma once

#include "interp/session.h"

// Takes the pattern and the option word off the front of line.
void DirectoryCommand(Session& s, Text& line);
// One entry in the long form, without its line end.
std::string DirectoryLine(const DirEntry& entry);
