/*
 * Moves the cursor, scrolls, tabs, erases and changes row widths on the terminal's part of the
 * window. Rows and columns count from 1 inside the window, and Cell turns them into screen
 * positions. Line feeds in both directions end in ScrollRegion when the cursor stands on a margin.
 * Margins, tab stops and DoubleWidth live in TerminalState, apart from the cells, so code that
 * rewrites whole rows has to keep the flags in step.
 */
#include "terminal/cursor_erase.h"

#include <algorithm>


namespace {

constexpr ScreenCell kBlank{' ', 7};

// The rows of the terminal that the window holds (all 24 during CONNECT).
int RowCount(const Screen& sc) { return std::min(kTerminalRows, sc.bottom - sc.top + 1); }
int ColumnCount(const Screen& sc) { return std::min(kTerminalColumns, sc.right - sc.left + 1); }

// No range check here: callers clamp with RowCount and ColumnCount first.
ScreenCell& Cell(Screen& sc, int column, int row) { return sc.At(sc.left + column - 1, sc.top + row - 1); }

// Cells from (column, row) to (last_column, last_row), row by row, become c.
void Fill(Screen& sc, int column, int row, int last_column, int last_row, ScreenCell c) {
  last_row = std::min(last_row, RowCount(sc));
  const int columns = ColumnCount(sc);
  // Reading order, not a rectangle: in an 80-column window, (70, 3) to (10, 5) takes columns 70-80
  // of row 3, all of row 4 and columns 1-10 of row 5.
  for (int r = row; r <= last_row; ++r) {
    const int to = r == last_row ? std::min(last_column, columns) : columns;
    for (int col = r == row ? column : 1; col <= to; ++col) Cell(sc, col, r) = c;
  }
}

// Rows erased whole show single-width characters again, as on the VT100.
void SingleWidthRows(TerminalContext& t, int first, int last) {
  // The clamping lets callers pass row + 1 = 25 or row - 1 = 0 for an empty range.
  for (int r = std::max(first, 1); r <= std::min(last, kTerminalRows); ++r)
    t.state.DoubleWidth[static_cast<std::size_t>(r - 1)] = false;
}

}  // namespace

void CursorUp(TerminalContext& t) {
  Screen& sc = t.screen;
  // Only the margin itself stops the step, so a cursor already above the region goes on to row 1,
  // where GotoXY ignores row 0.
  if (WhereY(sc) != t.state.TopMargin) GotoXY(sc, WhereX(sc), WhereY(sc) - 1);
}

void CursorDown(TerminalContext& t) {
  Screen& sc = t.screen;
  if (WhereY(sc) != t.state.BottomMargin) GotoXY(sc, WhereX(sc), WhereY(sc) + 1);
}

void CursorRight(TerminalContext& t) { GotoXY(t.screen, WhereX(t.screen) + 1, WhereY(t.screen)); }

void CursorLeft(TerminalContext& t) { GotoXY(t.screen, WhereX(t.screen) - 1, WhereY(t.screen)); }

void ScrollRegion(Screen& sc, bool up, int top, int bottom) {
  int first = sc.top + top - 1, last = sc.top + bottom - 1;
  if (top < 1 || last > sc.bottom || top > bottom) return;
  // The top row must be kept before the copy below overwrites it; scrolling down loses the bottom
  // row instead.
  if (up) KeepScrolledRow(sc, first);
  auto move_row = [&](int to, int from) {
    const ScreenCell* row = &sc.At(sc.left, from);
    std::copy(row, row + (sc.right - sc.left + 1), &sc.At(sc.left, to));
  };
  auto blank_row = [&](int r) {
    for (int c = sc.left; c <= sc.right; ++c) sc.At(c, r) = kBlank;
  };
  if (sc.left == 1 && sc.right == kScreenColumns && first < last) {
    // Whole rows lie one after another: the region moves in one go.
    ScreenCell* top_row = &sc.At(1, first);
    // Counted in cells: a 24-row region moves 23 rows. Source and target overlap, so scrolling up
    // copies forwards and scrolling down copies backwards.
    const std::ptrdiff_t moved = static_cast<std::ptrdiff_t>(last - first) * kScreenColumns;
    if (up)
      std::copy(top_row + kScreenColumns, top_row + kScreenColumns + moved, top_row);
    else
      std::copy_backward(top_row, top_row + moved, top_row + kScreenColumns + moved);
  } else if (up) {
    for (int r = first; r < last; ++r) move_row(r, r + 1);
  } else {
    // From the bottom up, so that each row is read before it is overwritten.
    for (int r = last; r > first; --r) move_row(r, r - 1);
  }
  blank_row(up ? last : first);
  if (sc.console) sc.console->Scrolled(up);
}

void HomeCursor(TerminalContext& t) { MoveCursor(t, 1, t.state.OriginMode ? t.state.TopMargin : 1); }


void LineFeed(TerminalContext& t) {
  const TerminalState& p = t.state;
  const int row = CursorRow(t.screen);
  // With margins 5 and 20, row 20 scrolls rows 5-20, row 22 steps to 23, and row 24 stays.
  if (row == p.BottomMargin)
    ScrollRegion(t.screen, true, p.TopMargin, p.BottomMargin);
  else if (row < RowCount(t.screen))
    WriteChar(t.screen, 10);
  // Below the region the last row is as far as it goes: nothing scrolls.
}

void ReverseLineFeed(TerminalContext& t) {
  const TerminalState& p = t.state;
  if (CursorRow(t.screen) == p.TopMargin)
    ScrollRegion(t.screen, false, p.TopMargin, p.BottomMargin);
  else
    CursorUp(t);
}

void HorizontalTab(TerminalContext& t) {
  for (int col = CursorColumn(t.screen); col < kTerminalColumns;) {
    // The step comes before the test, so a stop under the cursor does not count: from column 9
    // with stops at 9 and 17 the cursor ends at 17.
    ++col;
    CursorRight(t);
    if (t.state.TabStops[static_cast<std::size_t>(col - 1)] == 'T') break;
  }
}

void SetTabStop(TerminalContext& t) {
  t.state.TabStops[static_cast<std::size_t>(CursorColumn(t.screen) - 1)] = 'T';
}

void ClearTabStop(TerminalContext& t) {
  t.state.TabStops[static_cast<std::size_t>(CursorColumn(t.screen) - 1)] = '0';
}

void ClearAllTabStops(TerminalContext& t) { t.state.TabStops.fill('0'); }

void EraseToScreenEnd(TerminalContext& t) {
  const int column = CursorColumn(t.screen), row = CursorRow(t.screen);
  Fill(t.screen, column, row, kTerminalColumns, kTerminalRows, kBlank);
  // The cursor's row is erased whole only from column 1. From column 5 its left part stays, so its
  // width must stay too.
  SingleWidthRows(t, column == 1 ? row : row + 1, kTerminalRows);
}

void EraseFromScreenStart(TerminalContext& t) {
  const int column = CursorColumn(t.screen), row = CursorRow(t.screen);
  Fill(t.screen, 1, 1, column, row, kBlank);
  SingleWidthRows(t, 1, column == kTerminalColumns ? row : row - 1);
}

void EraseFromLineStart(TerminalContext& t) {
  Fill(t.screen, 1, CursorRow(t.screen), CursorColumn(t.screen), CursorRow(t.screen), kBlank);
}

// The row keeps its DoubleWidth flag, unlike rows erased by the screen-wide erasures.
void EraseLine(TerminalContext& t) { Fill(t.screen, 1, CursorRow(t.screen), kTerminalColumns, CursorRow(t.screen), kBlank); }

void ClearToLineEnd(TerminalContext& t) { ClearToEndOfLine(t.screen); }

void ClearTerminalRows(TerminalContext& t) {
  ClearWindow(t.screen);
  SingleWidthRows(t, 1, kTerminalRows);
}

void InsertLines(TerminalContext& t, int count) {
  // More than a screenful of lines blanks the same rows as a screenful.
  for (int i = std::min(count, kTerminalRows); i > 0; --i) InsertLine(t.screen);
}

void DeleteLines(TerminalContext& t, int count) {
  for (int i = std::min(count, kTerminalRows); i > 0; --i) DeleteLine(t.screen);
}

void SetLineWidth(TerminalContext& t, bool double_width) {
  const int row = CursorRow(t.screen);
  if (row > kTerminalRows) return;  // only while the terminal page is not shown
  SetRowWidth(t, row, double_width);
}

void SetRowWidth(TerminalContext& t, int row, bool double_width) {
  bool& width = t.state.DoubleWidth[static_cast<std::size_t>(row - 1)];
  // Spreading twice would space the text out again: "AB" becomes "A B ", then "A   B   ".
  if (width == double_width) return;
  Screen& sc = t.screen;
  if (ColumnCount(sc) == kTerminalColumns && row <= RowCount(sc)) {
    // Character bytes only; the attributes stay where they are.
    if (double_width) {
      // From right to left: going up from k = 1 would blank column 2 before k = 2 reads it.
      // Characters from the right half are lost.
      for (int k = kTerminalColumns / 2; k >= 1; --k) {
        Cell(sc, 2 * k - 1, row).ch = Cell(sc, k, row).ch;
        Cell(sc, 2 * k, row).ch = ' ';
      }
    } else {
      // Going up is right here, since column 2k - 1 is never left of column k: columns 1, 3, 5 go
      // to 1, 2, 3.
      for (int k = 1; k <= kTerminalColumns / 2; ++k) Cell(sc, k, row).ch = Cell(sc, 2 * k - 1, row).ch;
      for (int k = kTerminalColumns / 2 + 1; k <= kTerminalColumns; ++k) Cell(sc, k, row).ch = ' ';
    }
  }
  width = double_width;
}

void FillScreenWithE(TerminalContext& t) {
  Fill(t.screen, 1, 1, kTerminalColumns, kTerminalRows, ScreenCell{'E', 7});
  SetMargins(t, 1, kTerminalRows);
  MoveCursor(t, 1, 1);
}

// Stores the pair only. The cursor does not move, so callers that want it homed do so afterwards.
void SetMargins(TerminalContext& t, int top, int bottom) {
  t.state.TopMargin = top;
  t.state.BottomMargin = bottom;
}
