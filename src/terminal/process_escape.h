// ProcessEscape: what follows an ESC from the host, read with the sequence
// reader and carried out through the tables of escape sequences (ANSI and
// VT52 mode) and of control sequences (the finals, and the shortcuts a final
// takes when it comes first). Every sequence is read whole by the standard
// grammar, and one this terminal does not know does nothing. With the
// display off only control sequences and ESC c are carried out. In print mode the sequence's characters go to the
// printer at its end.
#pragma once

#include "terminal/sequence_reader.h"

// ESC has just arrived; on return current holds the last character read.
void ProcessEscape(TerminalContext& t);
// ProcessEscape for the rest of the block when it begins with ESC [ and a
// control sequence of digits, ';' and '?' that stands whole in it; false,
// with nothing read, for any other.
bool ProcessWholeControlSequence(TerminalContext& t);
// A control sequence read whole, carried out as ProcessEscape carries it
// out, apart from the printer.
void CarryOutControlSequence(TerminalContext& t, const ControlSequence& cs);
