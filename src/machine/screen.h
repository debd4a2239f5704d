// The 80 x 25 cell screen and its text window: the program writes here, and
// the console shows it (or turns the writes into a transcript). Positions are
// 1-based (column, row) within the current window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/scrollback.h"
#include "platform/console.h"
#include "platform/screen_cell.h"

struct Screen {
  CellArray cells{};
  // The window, in absolute 1-based screen coordinates.
  int left = 1, top = 1, right = kScreenColumns, bottom = kScreenRows;
  int col = 1, row = 1;  // cursor, absolute
  std::uint8_t attr = 7;
  Console* console = nullptr;
  // While the terminal page is shown: where rows scrolling off its top go,
  // and the view shown instead of the cells while it is paged back.
  ScrollBack* history = nullptr;

  ScreenCell& At(int c, int r) { return cells[(r - 1) * kScreenColumns + (c - 1)]; }
  const ScreenCell& At(int c, int r) const { return cells[(r - 1) * kScreenColumns + (c - 1)]; }
};

void SetWindow(Screen& s, int x1, int y1, int x2, int y2);
void GotoXY(Screen& s, int x, int y);  // outside the window: ignored
int WhereX(const Screen& s);
int WhereY(const Screen& s);
void WriteChar(Screen& s, std::uint8_t ch);
// The glyph of ch written as WriteChar writes a printable character, also
// for the codes WriteChar takes as controls (BEL, BS, LF, CR).
void WriteGlyph(Screen& s, std::uint8_t ch);
// Characters that WriteChar would show as glyphs, written as it writes them,
// as many as fit without passing the window's right edge: the cursor ends
// at most in its last column. Returns how many were written.
std::size_t WriteRun(Screen& s, const std::uint8_t* chars, std::size_t count);
// One cell at (x, y) of the window, as it is: no control is interpreted, the
// cursor stays and nothing wraps or scrolls; outside the window: ignored.
void PutCell(Screen& s, int x, int y, ScreenCell cell);
void WriteText(Screen& s, std::string_view text);
void WriteLine(Screen& s, std::string_view text = {});  // text, CR, LF
void ClearWindow(Screen& s);
void ClearToEndOfLine(Screen& s);
void InsertLine(Screen& s);
void DeleteLine(Screen& s);
void SetTextColor(Screen& s, int color);       // above 15: low four bits and blink
void SetTextBackground(Screen& s, int color);  // low three bits
// Row `row` (absolute) is about to scroll off the top of the window.
void KeepScrolledRow(Screen& s, int row);
// Shows the screen on the console; called before the program waits.
void PresentScreen(Screen& s);
