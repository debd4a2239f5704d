// The two screen pages: the command page (prompt, commands, transfer
// progress) and the terminal page of CONNECT mode with the status line on
// row 25; the cursor operations bounded by the terminal's scrolling region;
// region scrolling and the cursor shape.
#pragma once

#include "interp/session.h"

void ScreenInit(Session& s);
void ShowTerminalPage(Session& s);
void ShowCommandPage(Session& s);
// The terminal page is the one shown: only it keeps the rows that scroll off.
inline bool TerminalPageShown(const Session& s) { return s.screen.history != nullptr; }
// Row 25 of the terminal page: the settings, or the note shown for now.
void DrawStatusLine(Session& s);
// For ms milliseconds the status line shows the note instead of the settings.
void ShowStatusNote(Session& s, std::string_view note, int ms);
// The milliseconds until the note gives way to the settings, -1 when none
// is shown; once its time is up the settings come back.
int StatusNoteLeftMs(Session& s);
// The text of the status line for the current settings.
std::string StatusLineText(const Settings& st);

// Rows here are 1-based rows of the window, as TopMargin and BottomMargin are.
void CursorUp(Session& s);
void CursorDown(Session& s);
void CursorRight(Session& s);
void CursorLeft(Session& s);
// Rows top..bottom, across the window, move one line; the row that enters
// is blank with attribute 7. A region not inside the window is ignored.
void ScrollRegion(Session& s, bool up, int top, int bottom);
void SetCursorShape(Session& s, bool block);
