// The character sets: G0 and G1 with their designators, SO and SI between
// them, and what a received printable character is shown as in the set in
// use (the UK set's pound sign, the DEC special graphics).
#pragma once

#include <array>
#include <cstdint>

#include "terminal/terminal_state.h"

// Received character -> shown character, for the 128 line characters.
using CharacterMap = std::array<std::uint8_t, 128>;

// The designator of the set in use: G0Set after SI, G1Set after SO.
inline std::uint8_t ActiveSet(const TerminalState& st) { return st.G0Selected ? st.G0Set : st.G1Set; }
// The map of a set: 'A' (UK), '0' (special graphics); any other is unchanged.
const CharacterMap& SetMap(std::uint8_t designator);
// True when SetMap(designator) shows every character as itself.
bool SetShowsAsReceived(std::uint8_t designator);
inline std::uint8_t ShownChar(const TerminalState& st, std::uint8_t ch) { return SetMap(ActiveSet(st))[ch & 0x7F]; }
// The special graphics for 'a' to 'z' (code page 437).
std::uint8_t DecGraphics(std::uint8_t ch);
