// The terminal's cursor, erase and line operations on the terminal page:
// homing and addressing, line feeds that scroll the region, tabs and tab
// stops, the erasures that write blanks of attribute 7 straight into the
// cells, lines inserted and deleted, and double-width rows. Rows and columns
// are the window's (rows 1-24 during CONNECT mode).
#pragma once

#include "terminal/sequence_reader.h"

inline int CursorColumn(const Screen& sc) { return WhereX(sc); }
inline int CursorRow(const Screen& sc) { return WhereY(sc); }
// One step; up and down stop at the margins of the scrolling region.
void CursorUp(TerminalContext& t);
void CursorDown(TerminalContext& t);
void CursorRight(TerminalContext& t);
void CursorLeft(TerminalContext& t);
// Rows top..bottom of the window, across it, move one line; the row that
// enters is blank with attribute 7. A region not inside the window is ignored.
void ScrollRegion(Screen& sc, bool up, int top, int bottom);
// Column 1 of TopMargin in origin mode, else of row 1.
void HomeCursor(TerminalContext& t);
// A position outside the window leaves the cursor where it is.
inline void MoveCursor(TerminalContext& t, int column, int row) { GotoXY(t.screen, column, row); }
// ESC [ row ; column H with both given (0 for none). Past the last row or
// column is the last one: hosts send 999;999 and ask where the cursor went
// to learn the screen's size. Rows count from the top of the screen, origin
// mode or not; the wrap held at column 80 is cancelled, moved or not.
inline void AddressCursor(TerminalContext& t, int row, int column) {
  if (row > kTerminalRows) row = kTerminalRows;
  if (row == 0) row = t.state.OriginMode ? t.state.TopMargin : 1;
  column = column < 1 ? 1 : column > kTerminalColumns ? kTerminalColumns : column;
  t.state.PendingWrap = false;
  MoveCursor(t, column, row);
}

// At the bottom margin the region scrolls up and the cursor stays; below
// it the cursor stops at the last row; elsewhere it moves one row down.
void LineFeed(TerminalContext& t);
// At the top margin the region scrolls down; elsewhere CursorUp.
void ReverseLineFeed(TerminalContext& t);
// To the next tab stop, or to column 80 when there is none.
void HorizontalTab(TerminalContext& t);
void SetTabStop(TerminalContext& t);
void ClearTabStop(TerminalContext& t);
void ClearAllTabStops(TerminalContext& t);

// Blanks of attribute 7, whatever the colours. A row erased whole by the
// first two (and by ClearTerminalRows) is single width again.
void EraseToScreenEnd(TerminalContext& t);
void EraseFromScreenStart(TerminalContext& t);
void EraseFromLineStart(TerminalContext& t);
void EraseLine(TerminalContext& t);
// With the current colours, through the text output.
void ClearToLineEnd(TerminalContext& t);
void ClearTerminalRows(TerminalContext& t);  // rows 1-24; the cursor to column 1, row 1
// Within rows 1-24, not the scrolling region.
void InsertLines(TerminalContext& t, int count);
void DeleteLines(TerminalContext& t, int count);

// The cursor row, or row, becomes double or single width; its characters
// spread over the row or gather into its left half.
void SetLineWidth(TerminalContext& t, bool double_width);
void SetRowWidth(TerminalContext& t, int row, bool double_width);
inline bool CursorRowIsDouble(const TerminalContext& t) {
  const int row = CursorRow(t.screen);
  return row <= kTerminalRows && t.state.DoubleWidth[static_cast<std::size_t>(row - 1)];
}
// Every cell of rows 1-24 an 'E' of attribute 7, the margins the whole
// screen, the cursor at column 1, row 1.
void FillScreenWithE(TerminalContext& t);
// The scrolling region; the caller has checked it.
void SetMargins(TerminalContext& t, int top, int bottom);
