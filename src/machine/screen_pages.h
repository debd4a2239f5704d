// The two screen pages: the command page (prompt, commands, transfer
// progress) and the terminal page of CONNECT mode with the status line on
// row 25; the cursor operations bounded by the terminal's scrolling region;
// region scrolling and the cursor shape.
#pragma once

#include "machine/machine.h"

void ScreenInit(Machine& s);
void ShowTerminalPage(Machine& s);
void ShowCommandPage(Machine& s);
// The terminal page is the one shown: only it keeps the rows that scroll off.
inline bool TerminalPageShown(const Machine& s) { return s.screen.history != nullptr; }
// Row 25 of the terminal page: the settings, or the note shown for now.
void DrawStatusLine(Machine& s);
// For ms milliseconds the status line shows the note instead of the settings.
void ShowStatusNote(Machine& s, std::string_view note, int ms);
// The milliseconds until the note gives way to the settings, -1 when none
// is shown; once its time is up the settings come back.
int StatusNoteLeftMs(Machine& s);
// The text of the status line for the current settings.
std::string StatusLineText(const Settings& st);

// Rows here are 1-based rows of the window, as TopMargin and BottomMargin are.
void CursorUp(Machine& s);
void CursorDown(Machine& s);
void CursorRight(Machine& s);
void CursorLeft(Machine& s);
// Rows top..bottom, across the window, move one line; the row that enters
// is blank with attribute 7. A region not inside the window is ignored.
void ScrollRegion(Machine& s, bool up, int top, int bottom);
void SetCursorShape(Machine& s, bool block);
