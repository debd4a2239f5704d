// SEND ... RAW: a text file typed to the line character by character, with
// the host's echo on the screen.
#pragma once

#include <string_view>

#include "kermit/protocol_run.h"

// path opens the file; found_name is what the screen calls it.
void RawSend(ProtocolRun& s, std::string_view path, std::string_view found_name);
