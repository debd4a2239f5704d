// The rows that scrolled off the top of the terminal page, kept for paging
// back through them in CONNECT mode, and the view of them: the page as it
// stands, moved down by a number of rows, with a line saying so at the bottom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen_cell.h"

inline constexpr int kScrollBackRows = 10000;
inline constexpr int kTerminalPageRows = 24;

struct ScrollBack {
  std::vector<ScreenCell> rows;  // a ring of kScrollBackRows rows, allocated at the first push
  int first = 0;                 // the ring index of the oldest row kept
  int count = 0;
  int offset = 0;  // rows the view stands above the live page; 0: the live page is shown
  CellArray view{};  // what is shown while offset > 0
};

// A row of kScreenColumns cells leaves the top of the page. While the view
// is paged back it stays on the rows it shows.
void PushScrolledRow(ScrollBack& b, const ScreenCell* row);
// Moves the view back (rows > 0) or forward by that many rows, within what is kept.
void PageScrollBack(ScrollBack& b, int rows);
// The row `back` rows above the live page (1: the last to scroll off).
const ScreenCell* ScrolledRow(const ScrollBack& b, int back);
// Fills b.view from the live page: rows 1-24 as the offset puts them, row 25
// the note of where the view stands, in the given attribute.
void ComposeScrollBackView(ScrollBack& b, const CellArray& live, std::uint8_t note_attr);
std::string ScrollBackNote(const ScrollBack& b);
