// The timed waits for one line character. The limit counts changes of the
// clock's seconds value, so a wait lasts between limit - 1 and limit seconds.
#pragma once

#include <cstdint>

#include "interp/session.h"

// Waits PeerTimeout seconds for a line character. Ctrl-X, Ctrl-Z, Ctrl-C and
// Ctrl-E end the wait at once (the key goes to ch) and are recorded in
// KeyInterrupt; any other key is read and dropped and the wait goes on, so
// a stray key never costs a packet.
bool WaitLineChar(Session& s, std::uint8_t& ch);
// The same wait for the host's echo of a raw upload: there any key ends it.
bool WaitEchoChar(Session& s, std::uint8_t& ch);
// Five seconds, no keyboard: for the terminal emulation.
bool WaitChar(Session& s, std::uint8_t& ch);
// WaitLineChar with a limit of its own, in changes of the seconds value;
// with eight_bit the character keeps its top bit.
bool WaitPacketChar(Session& s, std::uint8_t& ch, int limit, bool eight_bit);
