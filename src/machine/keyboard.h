// The keyboard as the program reads it: non-blocking, character and PC scan
// code. Lock-key presses cannot be seen through a host terminal, so the
// lock-key events are never reported here.
#pragma once

#include <cstdint>

#include "interp/session.h"

bool GetKey(Session& s, std::uint8_t& ch, std::uint8_t& scan);
