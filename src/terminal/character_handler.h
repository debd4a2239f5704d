// The character handler of CONNECT mode: every character received from the
// host goes to the screen (control characters, printable ones through the
// character set in use and the column-80 rule, APL display), to
// ProcessEscape for ESC, to the Tektronix graphics through its hook, to the
// host for the packet start and EOT, and in print mode to the printer. A block of received
// characters can be handed over at once: the characters a sequence reads
// come from the rest of the block first, and runs of plain text go into the
// cells a row at a time. The terminal page must be the shown one.
//
// Characters after an EOT or a packet start in the same block are handled
// after it at once; a caller that leaves them on the line for whoever takes
// over ends its block there.
#pragma once

#include <cstdint>
#include <span>

#include "terminal/terminal.h"

// Under Parity None the host's characters keep their top bit in CONNECT
// mode: one of 128 or more is a glyph of code page 437 (or part of a UTF-8
// character with host_utf8), never a control. Escape sequences, the log and
// the transfers still take seven bits.
inline bool EightBitTerminal(const Settings& st) { return st.Parity == kParityNone; }

// The first initialisation: the terminal state and the margins get their
// first values; the hooks, the page's cursor and the APL overstrike table
// are kept.
void InitTerminal(TerminalState& st);
// Every entry to CONNECT mode: the first also initialises (FirstConnect);
// each empties the PrintBuffer, turns the display on and starts APL
// overstrikes afresh.
void EnterTerminal(TerminalState& st);

void HandleTerminalChar(const Terminal& term, std::uint8_t c);
void HandleReceived(const Terminal& term, std::span<const std::uint8_t> bytes);

struct TerminalContext;
// A control character that came inside a sequence, the current one: those
// that act on the text (BEL, BS, HT, LF, VT, FF, CR, SO, SI) are carried
// out while the display is on (BS as a plain one, also in APL mode); the
// others are dropped.
void ControlInSequence(TerminalContext& t);
