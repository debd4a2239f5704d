// Erasing: the erasures that write blanks of attribute 7 straight into the
// cells, the clears that take the current colours, lines inserted and
// deleted over rows 1-24, and the clearing modes.
#include <gtest/gtest.h>

#include "terminal_session.h"

namespace {

constexpr ScreenCell kFull{'x', 0x1E};
constexpr ScreenCell kDirect{' ', 0x07};  // erased straight into the cell
constexpr ScreenCell kCurrent{' ', 0x17};  // cleared with the colours of ESC [ 44 m

// Every cell of rows 1-24 holds kFull, the colours are light grey on blue
// and the cursor is at column 5, row 3.
struct ErasedScreen : TerminalFixture {
  ErasedScreen() {
    for (int r = 1; r <= 24; ++r)
      for (int c = 1; c <= 80; ++c) screen.At(c, r) = kFull;
    Feed(Esc("[44m") + Esc("[3;5H"));
  }
};

struct Span {
  int col, row, last_col, last_row;  // row by row, from (col, row) to (last_col, last_row)
  ScreenCell cell;
};

struct EraseCase {
  const char* what;
  std::string bytes;
  std::vector<Span> blanks;  // everything else of rows 1-24 is still kFull
  int col, row;
};

bool Inside(const Span& s, int c, int r) {
  if (r < s.row || r > s.last_row) return false;
  if (r == s.row && c < s.col) return false;
  if (r == s.last_row && c > s.last_col) return false;
  return true;
}

void ExpectErased(const EraseCase& e) {
  SCOPED_TRACE(e.what);
  ErasedScreen t;
  const ScreenCell status = t.Cell(1, 25);
  t.Feed(e.bytes);
  int wrong = 0;
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) {
      ScreenCell want = kFull;
      for (const Span& s : e.blanks)
        if (Inside(s, c, r)) want = s.cell;
      if (t.Cell(c, r) != want && ++wrong <= 3) ADD_FAILURE() << "cell " << c << "," << r;
    }
  EXPECT_EQ(t.Cell(1, 25), status);
  EXPECT_EQ(t.Col(), e.col);
  EXPECT_EQ(t.Line(), e.row);
}

TEST(TerminalErase, InTheScreen) {
  const EraseCase cases[] = {
      {"ESC [ J to the end", Esc("[J"), {{5, 3, 80, 24, kDirect}}, 5, 3},
      {"ESC [ 0 J to the end", Esc("[0J"), {{5, 3, 80, 24, kDirect}}, 5, 3},
      {"ESC [ 1 J from the start, inclusive", Esc("[1J"), {{1, 1, 5, 3, kDirect}}, 5, 3},
      {"ESC [ 2 J all, current colours, home", Esc("[2J"), {{1, 1, 80, 24, kCurrent}}, 1, 1},
      {"ESC [ 3 J nothing", Esc("[3J"), {}, 5, 3},
      {"VT52 ESC J", Esc("[?2l") + Esc("J"), {{5, 3, 80, 24, kDirect}}, 5, 3},
      {"ANSI ESC J nothing", Esc("J"), {}, 5, 3},
      {"column mode on clears", Esc("[?3h"), {{1, 1, 80, 24, kCurrent}}, 1, 1},
      {"column mode off clears", Esc("[?3l"), {{1, 1, 80, 24, kCurrent}}, 1, 1},
  };
  for (const EraseCase& e : cases) ExpectErased(e);
}

TEST(TerminalErase, InTheLine) {
  const EraseCase cases[] = {
      {"ESC [ K to the end, current colours", Esc("[K"), {{5, 3, 80, 3, kCurrent}}, 5, 3},
      {"ESC [ 0 K to the end, current colours", Esc("[0K"), {{5, 3, 80, 3, kCurrent}}, 5, 3},
      {"ESC [ 1 K from the start, inclusive", Esc("[1K"), {{1, 3, 5, 3, kDirect}}, 5, 3},
      {"ESC [ 2 K the whole line", Esc("[2K"), {{1, 3, 80, 3, kDirect}}, 5, 3},
      {"ESC [ 4 K nothing", Esc("[4K"), {}, 5, 3},
      {"VT52 ESC K", Esc("[?2l") + Esc("K"), {{5, 3, 80, 3, kCurrent}}, 5, 3},
      {"ANSI ESC K nothing", Esc("K"), {}, 5, 3},
  };
  for (const EraseCase& e : cases) ExpectErased(e);
}

TEST(TerminalErase, InsertAndDeleteLinesOverTheWholeScreen) {
  TerminalFixture t;
  for (int r = 1; r <= 24; ++r) t.Put(1, r, std::string(1, static_cast<char>('A' + r - 1)));
  t.Feed(Esc("[5;10r") + Esc("[44m") + Esc("[3;5H") + Esc("[2L"));
  EXPECT_EQ(t.Cell(1, 2).ch, 'B');
  EXPECT_EQ(t.Cell(1, 3), kCurrent);
  EXPECT_EQ(t.Cell(1, 4), kCurrent);
  EXPECT_EQ(t.Cell(1, 5).ch, 'C');
  EXPECT_EQ(t.Cell(1, 24).ch, 'V');  // past the region: rows 1-24 moved
  EXPECT_EQ(t.Text(25, 1, 6), " Port ");
  t.Feed(Esc("[0L") + Esc("[L"));  // 0: none; nothing given: 0 as well
  EXPECT_EQ(t.Cell(1, 5).ch, 'C');
  t.Feed(Esc("[3M"));
  EXPECT_EQ(t.Cell(1, 3).ch, 'D');
  EXPECT_EQ(t.Cell(1, 21).ch, 'V');
  EXPECT_EQ(t.Cell(1, 22), kCurrent);
  EXPECT_EQ(t.Cell(1, 24), kCurrent);
  t.Feed(Esc("[M"));  // nothing given: none
  EXPECT_EQ(t.Cell(1, 3).ch, 'D');
  t.Feed(Esc("[1M"));
  EXPECT_EQ(t.Cell(1, 3).ch, 'E');
  t.Feed(Esc("[999L"));
  for (int r = 3; r <= 24; ++r) EXPECT_EQ(t.Cell(1, r), kCurrent) << r;
  EXPECT_EQ(t.Cell(1, 2).ch, 'B');
  EXPECT_EQ(t.Col(), 5);
  EXPECT_EQ(t.Line(), 3);
}

TEST(TerminalErase, InsertAndDeleteCharactersAreAccepted) {
  const EraseCase cases[] = {
      {"ESC [ @", Esc("[@") + Esc("[4@"), {}, 5, 3},
      {"ESC [ P", Esc("[P") + Esc("[4P"), {}, 5, 3},
  };
  for (const EraseCase& e : cases) ExpectErased(e);
}

}  // namespace
