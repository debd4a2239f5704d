// Colours and attributes: SetColors, which keeps the terminal state and the
// text output's colours together, the attribute byte of a cell written
// directly, and the attribute table of ESC [ ... m with its colour map.
#pragma once

#include <cstdint>

#include "terminal/sequence_reader.h"

// The state's background and foreground take the values given, and the text
// output takes them with bold and blink added to the text colour.
void SetColors(TerminalContext& t, int background, int foreground);
// The attribute of a character put straight into a cell: the one the text
// output would have after SetColors with the state's colours.
std::uint8_t CellAttribute(const TerminalState& st);
// ESC [ m without parameters: plain light grey on black, reversed screen or not.
void PlainAttributes(TerminalContext& t);
// One parameter of ESC [ ... m; values not in the table do nothing.
void SelectAttribute(TerminalContext& t, int parameter);
// Each of count parameters in turn.
void SelectAttributes(TerminalContext& t, const int* parameters, int count);
// The screen colour of ANSI colour k (0-7).
int AnsiColour(int k);
