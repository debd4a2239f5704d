// The keyboard as the program reads it: non-blocking, character and PC scan
// code. Lock-key presses cannot be seen through a host terminal, so the
// lock-key events are never reported here.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/machine.h"

bool GetKey(Machine& s, std::uint8_t& ch, std::uint8_t& scan);
// The next key without blocking, a kept key first.
std::optional<Key> NextKey(Machine& s);
// Puts a key back so that the next read, of a key or a prompt line, gets it first.
void KeepKey(Machine& s, Key key);
// A Ctrl-C typed since the last look (or its signal), taken; the other keys
// typed ahead stay for the next prompt.
bool TakeCtrlC(Machine& s);
