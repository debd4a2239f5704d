// The two screen pages: the command page (prompt, commands, transfer
// progress) and the terminal page of CONNECT mode with the status line on
// row 25; the cursor shape.
#pragma once

#include "machine/machine.h"

void ScreenInit(Machine& s);
// The terminal page's cursor is the terminal's to keep while the command
// page is shown: it goes back to `cursor`, and is left in terminal_cursor.
void ShowTerminalPage(Machine& s, PageCursor cursor);
void ShowCommandPage(Machine& s, PageCursor& terminal_cursor);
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

void SetCursorShape(Machine& s, bool block);
