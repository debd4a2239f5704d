// The terminal's modes: the table of ESC [ ... h and l (ANSI or VT52,
// column mode, reversed screen, origin mode, auto wrap), the printer
// controller's table of ESC [ ... i, and ReverseScreen.
#pragma once

#include "terminal/sequence_reader.h"

// One parameter of ESC [ ... h (set) or l (reset); others do nothing.
void SetMode(TerminalContext& t, int mode, bool set);
// One parameter of ESC [ ... i: print mode on or off, display off or on.
void SetPrinterMode(TerminalContext& t, int mode);
// Every cell of rows 1-24 has its foreground and background colours
// exchanged (bold and blink bits kept); the colours follow.
void ReverseScreen(TerminalContext& t);
