/*
 * Keeps a grid of character cells and a cursor inside a window, and tells the attached console
 * what was written. Text goes through WriteChar, which interprets four control codes, wraps at the
 * right edge and scrolls at the bottom; WriteRun is the quick path for plain characters within one
 * row. Cells change first and the console hears of it afterwards, if there is one. PresentScreen
 * finally hands over the whole grid, or the paged-back view in its place.
 */
#include "machine/screen.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

void KeepScrolledRow(Screen& s, int row) {
  // Only a full-width window starting at row 1 feeds the history, because PushScrolledRow copies a
  // whole screen row from this address.
  if (s.history && row == 1 && s.left == 1 && s.right == kScreenColumns) PushScrolledRow(*s.history, &s.At(1, 1));
}

namespace {

// Cells written as one 16-bit value each (character, then attribute, as a
// ScreenCell lays them out), so that the compiler writes many at a time.
static_assert(sizeof(ScreenCell) == 2 && offsetof(ScreenCell, attr) == 1);
inline void StoreCell(ScreenCell* cell, std::uint8_t ch, std::uint8_t attr) {
  if constexpr (std::endian::native == std::endian::little) {
    // The character must land in the lower byte: 'A' (65) with attribute 7 gives 0x0741, stored as
    // 0x41, 0x07.
    const auto bytes = static_cast<std::uint16_t>(ch | (attr << 8));
    std::memcpy(static_cast<void*>(cell), &bytes, sizeof bytes);
  } else {
    *cell = ScreenCell{ch, attr};
  }
}

void ScrollWindowUp(Screen& s) {
  // Must come before the copying, which overwrites the top row.
  KeepScrolledRow(s, s.top);
  for (int r = s.top; r < s.bottom; ++r)
    for (int c = s.left; c <= s.right; ++c) s.At(c, r) = s.At(c, r + 1);
  for (int c = s.left; c <= s.right; ++c) s.At(c, s.bottom) = ScreenCell{' ', s.attr};
}

void NextRow(Screen& s) {
  if (s.row < s.bottom) {
    ++s.row;
  } else {
    ScrollWindowUp(s);
  }
}

}  // namespace

void SetWindow(Screen& s, int x1, int y1, int x2, int y2) {
  // A window that is reversed or off the screen changes nothing, so the old window and cursor
  // stay.
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  s.left = x1;
  s.top = y1;
  s.right = x2;
  s.bottom = y2;
  // Compared before the cursor goes to the new window's top left corner, so the console hears only
  // of a real change of row.
  bool moved = s.row != y1;
  s.col = x1;
  s.row = y1;
  if (moved && s.console) s.console->RowChanged();
}


void WriteChar(Screen& s, std::uint8_t ch) {
  switch (ch) {
    case 7:
      if (s.console) s.console->Bell();
      return;
    case 8:
      if (s.col > s.left) --s.col;
      break;
    case 10:
      NextRow(s);
      break;
    case 13:
      s.col = s.left;
      break;
    default:
      s.At(s.col, s.row) = ScreenCell{ch, s.attr};
      // Wraps as soon as the last column is filled, so the cursor never rests outside the window;
      // filling the bottom right cell therefore scrolls.
      if (++s.col > s.right) {
        s.col = s.left;
        NextRow(s);
      }
  }
  if (s.console) s.console->Written(ch);
}

void WriteGlyph(Screen& s, std::uint8_t ch) {
  if (ch != 7 && ch != 8 && ch != 10 && ch != 13) {
    WriteChar(s, ch);
    // WriteChar has already told the console, so going on would report the character twice.
    return;
  }
  s.At(s.col, s.row) = ScreenCell{ch, s.attr};
  if (++s.col > s.right) {
    s.col = s.left;
    NextRow(s);
  }
  if (s.console) s.console->Written(ch);  // a transcript has no glyph for these four but the control
}

std::size_t WriteRun(Screen& s, const std::uint8_t* chars, std::size_t count) {
  // Stops one short of the right edge so that no wrap can be due: at column 78 of 80 there is room
  // for two, and the cursor ends at 80. There the room is 0, and the caller has to write the last
  // column by WriteChar.
  const std::size_t room = static_cast<std::size_t>(std::max(s.right - s.col, 0));
  const std::size_t n = std::min(count, room);
  ScreenCell* cell = &s.At(s.col, s.row);
  const std::uint8_t attr = s.attr;  // a local: the cells' bytes could alias it
  for (std::size_t i = 0; i < n; ++i) StoreCell(cell + i, chars[i], attr);
  s.col += static_cast<int>(n);
  if (s.console && n > 0) s.console->WrittenRun(chars, n);
  return n;
}

void PutCell(Screen& s, int x, int y, ScreenCell cell) {
  int c = s.left + x - 1, r = s.top + y - 1;
  if (x < 1 || y < 1 || c > s.right || r > s.bottom) return;
  s.At(c, r) = cell;
}

void WriteText(Screen& s, std::string_view text) {
  for (char c : text) WriteChar(s, static_cast<std::uint8_t>(c));
}

void WriteLine(Screen& s, std::string_view text) {
  WriteText(s, text);
  WriteChar(s, 13);
  WriteChar(s, 10);
}

void ClearWindow(Screen& s) {
  for (int r = s.top; r <= s.bottom; ++r)
    for (int c = s.left; c <= s.right; ++c) s.At(c, r) = ScreenCell{' ', s.attr};
  s.col = s.left;
  s.row = s.top;
  if (s.console) s.console->Cleared();
}

// Blanks from the cursor to the window's right edge in the current attribute; the cursor stays and
// the console is not told.
void ClearToEndOfLine(Screen& s) {
  ScreenCell* from = &s.At(s.col, s.row);
  const std::uint8_t attr = s.attr;
  for (int i = 0, n = s.right - s.col + 1; i < n; ++i) StoreCell(from + i, ' ', attr);
}

void InsertLine(Screen& s) {
  // From the bottom up, so that each row is copied before it is overwritten; the bottom row is
  // lost.
  for (int r = s.bottom; r > s.row; --r)
    for (int c = s.left; c <= s.right; ++c) s.At(c, r) = s.At(c, r - 1);
  for (int c = s.left; c <= s.right; ++c) s.At(c, s.row) = ScreenCell{' ', s.attr};
}

void DeleteLine(Screen& s) {
  // From the top down, the reverse of InsertLine. The deleted row does not go to the history, even
  // when it is row 1.
  for (int r = s.row; r < s.bottom; ++r)
    for (int c = s.left; c <= s.right; ++c) s.At(c, r) = s.At(c, r + 1);
  for (int c = s.left; c <= s.right; ++c) s.At(c, s.bottom) = ScreenCell{' ', s.attr};
}


void PresentScreen(Screen& s) {
  if (!s.console) return;
  if (s.history && s.history->offset > 0) {
    // Composed anew at each call, as the live rows may have changed; s.cells itself is left alone.
    ComposeScrollBackView(*s.history, s.cells, s.At(1, kScreenRows).attr);  // in the status line's colours
    s.console->Present(s.history->view, s.col, s.row);
    return;
  }
  s.console->Present(s.cells, s.col, s.row);
}
