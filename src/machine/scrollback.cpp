/*
 * Keeps rows that scrolled away in a ring and builds the view shown while paging back through
 * them. The oldest row is at first, count rows are in use, and offset says how many rows the view
 * is moved up, 0 being the live page.
 */
#include "machine/scrollback.h"

#include <algorithm>

void PushScrolledRow(ScrollBack& b, const ScreenCell* row) {
  if (b.rows.empty()) b.rows.resize(static_cast<std::size_t>(kScrollBackRows) * kScreenColumns);
  // In a full ring this is the slot of the oldest row, which is overwritten.
  int slot = (b.first + b.count) % kScrollBackRows;
  if (b.count == kScrollBackRows)
    b.first = (b.first + 1) % kScrollBackRows;  // the oldest row makes room
  else
    ++b.count;
  std::copy(row, row + kScreenColumns, b.rows.begin() + static_cast<std::ptrdiff_t>(slot) * kScreenColumns);
  // A paged-back view moves along with the new row and so keeps showing the same text, until
  // offset reaches count.
  if (b.offset > 0) b.offset = std::min(b.offset + 1, b.count);
}

void PageScrollBack(ScrollBack& b, int rows) { b.offset = std::clamp(b.offset + rows, 0, b.count); }

// back runs from 1, the newest row, to count, the oldest.
const ScreenCell* ScrolledRow(const ScrollBack& b, int back) {
  int slot = (b.first + b.count - back) % kScrollBackRows;
  return b.rows.data() + static_cast<std::ptrdiff_t>(slot) * kScreenColumns;
}

std::string ScrollBackNote(const ScrollBack& b) {
  return " Scrollback: " + std::to_string(b.offset) + " of " + std::to_string(b.count) +
         " rows up  Shift-PgUp/PgDn page, other keys return";
}

void ComposeScrollBackView(ScrollBack& b, const CellArray& live, std::uint8_t note_attr) {
  for (int r = 1; r <= kTerminalPageRows; ++r) {
    // Counted from the live page's first row: negative rows are kept ones.
    const int line = r - b.offset;
    // With offset 3, view rows 1 to 3 take kept rows 3, 2 and 1 back, and row 4 takes the first
    // live row.
    const ScreenCell* from = line >= 1 ? &live[static_cast<std::size_t>(line - 1) * kScreenColumns]
                                       : ScrolledRow(b, 1 - line);
    std::copy(from, from + kScreenColumns, b.view.begin() + (r - 1) * kScreenColumns);
  }
  const std::string note = ScrollBackNote(b);
  ScreenCell* last = &b.view[static_cast<std::size_t>(kTerminalPageRows) * kScreenColumns];
  for (int c = 0; c < kScreenColumns; ++c)
    last[c] = ScreenCell{static_cast<std::uint8_t>(c < static_cast<int>(note.size()) ? note[c] : ' '), note_attr};
}
