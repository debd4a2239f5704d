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
// Inline, as the terminal interpreter calls them for nearly every sequence.
inline void GotoXY(Screen& s, int x, int y) {  // outside the window: ignored
  const int c = s.left + x - 1, r = s.top + y - 1;
  if (x < 1 || y < 1 || c > s.right || r > s.bottom) return;
  const bool moved = r != s.row;
  s.col = c;
  s.row = r;
  if (moved && s.console) s.console->RowChanged();
}
inline int WhereX(const Screen& s) { return s.col - s.left + 1; }
inline int WhereY(const Screen& s) { return s.row - s.top + 1; }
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
inline void SetTextColor(Screen& s, int color) {  // above 15: low four bits and blink
  const std::uint8_t blink = color > 15 ? 0x80 : 0;
  s.attr = static_cast<std::uint8_t>((s.attr & 0x70) | (color & 0x0F) | blink);
}
inline void SetTextBackground(Screen& s, int color) {  // low three bits
  s.attr = static_cast<std::uint8_t>((s.attr & 0x8F) | ((color & 7) << 4));
}
// Row `row` (absolute) is about to scroll off the top of the window.
void KeepScrolledRow(Screen& s, int row);
// Shows the screen on the console; called before the program waits.
void PresentScreen(Screen& s);
