// Local names for the files a peer sends: the name it gives reduced to a
// plain file name, and a free variant when a file of that name exists.
#pragma once

#include <string_view>

#include "base/text.h"
#include "platform/file_system.h"

// The name a file is created under when the peer's name leaves nothing usable.
inline constexpr std::string_view kFallbackFileName = "temp.dat";

// The last path component of a name from the line, without control
// characters; "temp.dat" when nothing but dots or blanks is left. The
// result never names a drive, a folder or a parent folder.
Text SafeFileName(std::string_view name);

// How many times MakeUniqueName puts in a "&" before it gives up.
inline constexpr int kUniqueNameTries = 8;

// Changes name until no entry exists at directory followed by name: a "&"
// goes in front of the first ".", keeping the part before it at 8
// characters. False, with name as it was, when every variant up to
// kUniqueNameTries "&" is taken.
bool MakeUniqueName(const FileSystem& files, std::string_view directory, Text& name);
