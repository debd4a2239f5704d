// The key table: what each key that gives no character sends to the host in
// CONNECT mode, read once at start-up from KEYTABLE.DAT (the current
// directory first, then the installation's data folder). When no file opens
// the user names another drive or file, or ends the program.
#pragma once

#include <cstdint>
#include <string_view>

#include "terminal/connect_run.h"

// Fills the key table; clears Settings.Running when the user gives up.
void LoadKeyTable(ConnectRun& s);

// Two hexadecimal digits, each the low four bits of its code (plus 9 for
// 'A'-'F'); other characters give what those bits give.
std::uint8_t HexByte(std::uint8_t d1, std::uint8_t d2);

// One line of the file (up to its 82nd column): the literal pair in columns
// 1 and 2, replaced by the hexadecimal fields in columns 4-5 and 6-7 that are
// not two spaces. Missing columns count as spaces.
KeyPair ParseKeyTableLine(std::string_view line);
