// CONNECT mode: the program as a terminal. The terminal page is shown; what
// the host sends goes, a block at a time, to the character handler, and each
// key goes to the host (through the key table for keys without a character)
// until the exit key, EOT from the host, or the end of the line. When there
// is nothing to do the loop sleeps in the platform's idle wait.
#pragma once

#include <array>
#include <cstdint>

#include "terminal/connect_run.h"

// The characters of the keypad keys (scan codes 71 to 83, with a character
// of their own) in numeric keypad mode.
inline constexpr std::array<std::uint8_t, 13> kKeypadChars = {'7', '8', '9', '-', '4', '5', '6',
                                                              '+', '1', '2', '3', '0', '.'};

// Returns when Connected is false, on the command page.
void ConnectMode(ConnectRun& s);

// One key typed in CONNECT mode: the reserved keys, the keypad, the key
// table, the APL toggle and the half-duplex echo. The keypad follows the
// host's keypad mode; in application mode its keys, Enter included, send
// their key-table entries.
void HandleConnectKey(ConnectRun& s, std::uint8_t ch, std::uint8_t scan);

// The received characters waiting, up to the buffer's size, taken through
// GetChar; an EOT or the packet start ends the block, so that what follows
// stays on the line for whoever takes over.
std::size_t TakeReceivedBlock(ConnectRun& s, std::uint8_t* buffer, std::size_t size);
