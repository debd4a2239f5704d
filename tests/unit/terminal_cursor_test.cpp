// The terminal's cursor: addressing, relative moves, origin mode and the
// scrolling region, its steps and scrolling, tabs, the saved cursor, and VT52 mode.
#include <gtest/gtest.h>

#include "terminal/cursor_erase.h"
#include "terminal_session.h"

namespace {

// Checks where the cursor ends after a byte string, and what the cursor state and the scrolling
// region do on the way. The tables of positions go through ExpectCursor, which uses a new terminal
// for each row, so tab stops, margins and modes do not leak from one row to the next. Later tests
// call the step functions and ScrollRegion directly, without any escape sequence, to pin down
// their limits. Margins are rows counted within the window, a rule that the cursor steps and the
// scrolling share.
struct CursorCase {
  const char* what;
  std::string bytes;
  int col, row;
};

void ExpectCursor(const CursorCase& c) {
  SCOPED_TRACE(c.what);
  TerminalFixture t;
  t.Feed(c.bytes);
  EXPECT_EQ(t.Col(), c.col);
  EXPECT_EQ(t.Line(), c.row);
}

// Accepting a region and switching origin mode both home the cursor, so a row that needs a certain
// start sends these first and the position after them.
const std::string kRegion5To20 = Esc("[5;20r");
const std::string kOrigin = Esc("[?6h");

TEST(TerminalCursor, Addressing) {
  // Many rows start from 10,10 so that a sequence that was ignored cannot pass for one that homed.
  // Origin mode does not shift the rows given: with margins 5 to 20, row 3 is still screen row 3,
  // and just a missing or zero row becomes the top margin.
  const CursorCase cases[] = {
      {"ESC [ H homes", Esc("[10;10H") + Esc("[H"), 1, 1},
      {"ESC [ ; H homes", Esc("[10;10H") + Esc("[;H"), 1, 1},
      {"ESC [ f homes", Esc("[10;10H") + Esc("[f"), 1, 1},
      {"row and column", Esc("[12;7H"), 7, 12},
      {"f as H", Esc("[12;7f"), 7, 12},
      {"row alone: column 1", Esc("[10;10H") + Esc("[3H"), 1, 3},
      {"column 0 is 1", Esc("[3;0H"), 1, 3},
      {"column above 80 is 80", Esc("[3;100H"), 80, 3},
      {"row 25 is the last row", Esc("[10;10H") + Esc("[25;1H"), 1, 24},
      {"a size probe: the last row and column", Esc("[10;10H") + Esc("[999;999H"), 80, 24},
      {"row beyond the number range: the last row", Esc("[10;10H") + Esc("[99999999;3H"), 3, 24},
      {"row 0 is row 1", Esc("[10;10H") + Esc("[0;5H"), 5, 1},
      {"'?' after ';' skipped", Esc("[4;?9H"), 9, 4},
      {"private marker first", Esc("[?4;9H"), 9, 4},
      {"origin: ESC [ H to the top margin", kRegion5To20 + kOrigin + Esc("[10;10H") + Esc("[H"), 1, 5},
      {"origin: rows still from the top", kRegion5To20 + kOrigin + Esc("[3;1H"), 1, 3},
      {"origin: row 0 is the top margin", kRegion5To20 + kOrigin + Esc("[0;4H"), 4, 5},
      {"origin on homes to the top margin", kRegion5To20 + Esc("[10;10H") + kOrigin, 1, 5},
      {"origin off homes to row 1", kRegion5To20 + kOrigin + Esc("[10;10H") + Esc("[?6l"), 1, 1},
      {"a region homes the cursor", Esc("[10;10H") + kRegion5To20, 1, 1},
      {"a region in origin mode homes to it", kOrigin + Esc("[10;10H") + kRegion5To20, 1, 5},
      {"ESC [ r resets to row 1 even in origin mode", kRegion5To20 + kOrigin + Esc("[10;10H") + Esc("[r"), 1, 1},
      {"a refused region leaves the cursor", Esc("[10;10H") + Esc("[2;2r"), 10, 10},
  };
  for (const CursorCase& c : cases) ExpectCursor(c);
}

TEST(TerminalCursor, RelativeMoves) {
  const std::string at = Esc("[12;40H");
  // A margin stops the cursor when it starts on the inner side of it. From row 8, five up would be
  // row 3 and ends at the top margin 5; from row 3, already above the region, nine up runs on to
  // row 1. The same holds below: LF stays on row 20, the bottom margin, but moves from 21 to 22.
  const CursorCase cases[] = {
      {"ESC [ A", at + Esc("[A"), 40, 11},
      {"ESC [ 0 A moves once", at + Esc("[0A"), 40, 11},
      {"ESC [ 1 A moves once", at + Esc("[1A"), 40, 11},
      {"ESC [ 3 A", at + Esc("[3A"), 40, 9},
      {"ESC [ 5 A stops at the top margin", kRegion5To20 + Esc("[8;1H") + Esc("[5A"), 1, 5},
      {"above the region up to row 1", kRegion5To20 + Esc("[3;1H") + Esc("[9A"), 1, 1},
      {"ESC [ 30 A stops at row 1", at + Esc("[30A"), 40, 1},
      {"ESC [ B", at + Esc("[B"), 40, 13},
      {"ESC [ 4 B", at + Esc("[4B"), 40, 16},
      {"ESC [ 9 B stops at the bottom margin", kRegion5To20 + Esc("[18;1H") + Esc("[9B"), 1, 20},
      {"a huge count stops at the bottom", at + Esc("[32767B"), 40, 24},
      {"ESC [ C", at + Esc("[C"), 41, 12},
      {"ESC [ 0 C", at + Esc("[0C"), 41, 12},
      {"ESC [ 50 C stops at 80", at + Esc("[50C"), 80, 12},
      {"ESC [ D", at + Esc("[D"), 39, 12},
      {"ESC [ 45 D stops at 1", at + Esc("[45D"), 1, 12},
      {"BS", at + "\b", 39, 12},
      {"BS at column 1", Esc("[3;1H") + "\b", 1, 3},
      {"CR", at + "\r", 1, 12},
      {"LF keeps the column", at + "\n", 40, 13},
      {"VT and FF as LF", at + "\v\f", 40, 14},
      {"LF at the bottom margin stays", kRegion5To20 + Esc("[20;3H") + "\n", 3, 20},
      {"LF below the region moves on", kRegion5To20 + Esc("[21;3H") + "\n", 3, 22},
      {"ESC D moves down", at + Esc("D"), 40, 13},
      {"ESC D at the bottom margin stays", kRegion5To20 + Esc("[20;3H") + Esc("D"), 3, 20},
      {"ESC E", at + Esc("E"), 1, 13},
      {"ESC M", at + Esc("M"), 40, 11},
      {"ESC M at the top margin stays", kRegion5To20 + Esc("[5;3H") + Esc("M"), 3, 5},
  };
  for (const CursorCase& c : cases) ExpectCursor(c);
}

TEST(TerminalCursor, Tabs) {
  // Changes to the stops are read back with CR and a tab from column 1: a new stop at 5 is met
  // before the one at 9, and with 9 cleared the tab lands on 17. The last row clears 17, so its
  // two tabs go to 9 and then 25.
  const CursorCase cases[] = {
      {"from column 1 to 9", "\t", 9, 1},
      {"from a stop to the next", Esc("[1;9H") + "\t", 17, 1},
      {"from column 10 to 17", Esc("[1;10H") + "\t", 17, 1},
      {"past the last stop to 80", Esc("[1;75H") + "\t", 80, 1},
      {"at 80 stays", Esc("[1;80H") + "\t", 80, 1},
      {"two tabs", "\t\t", 17, 1},
      {"ESC H sets a stop", Esc("[1;5H") + Esc("H") + "\r\t", 5, 1},
      {"ESC [ g clears the stop here", Esc("[1;9H") + Esc("[g") + "\r\t", 17, 1},
      {"ESC [ 0 g clears the stop here", Esc("[1;9H") + Esc("[0g") + "\r\t", 17, 1},
      {"ESC [ 3 g clears them all", Esc("[3g") + "\t", 80, 1},
      {"ESC [ 2 g clears only here", Esc("[1;17H") + Esc("[2g") + "\r\t\t", 25, 1},
  };
  for (const CursorCase& c : cases) ExpectCursor(c);
}

TEST(TerminalCursor, TabStopsStartEveryEightColumns) {
  TerminalFixture t;
  std::string expected(80, '0');
  // The stops are stored from index 0, so column 9 is element 8.
  for (int col : {9, 17, 25, 33, 41, 49, 57, 65, 73}) expected[static_cast<std::size_t>(col - 1)] = 'T';
  EXPECT_EQ(std::string(t.state().TabStops.begin(), t.state().TabStops.end()), expected);
}

TEST(TerminalCursor, Vt52Mode) {
  const std::string vt52 = Esc("[?2l") + Esc("[12;40H");
  // ESC H homes in VT52 mode but sets a tab stop in ANSI mode, which is why the cursor stays at
  // column 40 after the return to ANSI. In the ESC Y row that stays, 'z' is 122 and asks for row
  // 91, outside the screen, so the whole move is dropped.
  const CursorCase cases[] = {
      {"ESC A", vt52 + Esc("A"), 40, 11},
      {"ESC B", vt52 + Esc("B"), 40, 13},
      {"ESC C", vt52 + Esc("C"), 41, 12},
      {"ESC D", vt52 + Esc("D"), 39, 12},
      {"ESC H homes", vt52 + Esc("H"), 1, 1},
      {"ESC I", vt52 + Esc("I"), 40, 11},
      {"ESC Y row column", vt52 + Esc("Y") + "%'", 8, 6},  // 37 - 31, 39 - 31
      {"ESC Y outside stays", vt52 + Esc("Y") + "z!", 40, 12},
      {"ESC < back to ANSI: ESC A does nothing", vt52 + Esc("<") + Esc("A"), 40, 12},
      {"ESC [ ? 2 h back to ANSI", vt52 + Esc("[?2h") + Esc("H") + Esc("A"), 40, 12},
      {"ANSI: ESC A, B, C, I do nothing", Esc("[12;40H") + Esc("A") + Esc("B") + Esc("C") + Esc("I"), 40, 12},
      {"ANSI: ESC Y does nothing", Esc("[12;40H") + Esc("Y") + "%'", 42, 12},  // the two are shown
      {"control sequences go on in VT52 mode", vt52 + Esc("[3;4H"), 4, 3},
  };
  for (const CursorCase& c : cases) ExpectCursor(c);
}

TEST(TerminalCursor, SavedCursorKeepsPositionColoursMarginsAndOriginMode) {
  TerminalFixture t;
  t.Feed(Esc("8"));  // nothing saved yet: the cursor stays
  EXPECT_EQ(t.Col(), 1);
  // Repeated away from the home position, since at column 1 staying and homing look the same.
  t.Feed(Esc("[7;9H") + Esc("8"));
  EXPECT_EQ(t.Col(), 9);
  EXPECT_EQ(t.Line(), 7);
  EXPECT_EQ(t.state().foreground, 7);  // the fresh saved colours
  // The order matters: the region and origin mode each home the cursor, so the position comes
  // after both and ESC 7 comes last.
  t.Feed(Esc("[3;12r") + kOrigin + Esc("[1;31;44m") + Esc("[6;20H") + Esc("7"));
  // Changes everything that was saved, so that no value checked below can be left over from
  // before. The position again comes last, after the two sequences that home.
  t.Feed(Esc("[r") + Esc("[?6l") + Esc("[0m") + Esc("[20;2H"));
  t.Feed(Esc("8"));
  EXPECT_EQ(t.Col(), 20);
  EXPECT_EQ(t.Line(), 6);
  EXPECT_EQ(t.state().TopMargin, 3);
  EXPECT_EQ(t.state().BottomMargin, 12);
  EXPECT_TRUE(t.state().OriginMode);
  EXPECT_EQ(t.state().foreground, 4);
  EXPECT_EQ(t.state().background, 1);
  EXPECT_EQ(t.state().bold, 8);
  t.Feed("x");
  // 0x1C is background 1 * 16, bold 8 and foreground 4. The fields checked above could be right
  // while the screen still wrote with the old attribute.
  EXPECT_EQ(t.Cell(20, 6), (ScreenCell{'x', 0x1C}));  // the restored colours are in use
}

TEST(TerminalCursor, MarginsOfTheRegion) {
  // A region is taken when 1 <= top < bottom <= 24; otherwise both margins keep their values. A
  // bottom left out altogether means 24, but one left empty after the semicolon counts as 0 and is
  // refused. The refused rows start from 5 to 20, so that a refusal differs from a reset to 1 to
  // 24.
  struct {
    const char* what;
    std::string bytes;
    int top, bottom;
  } cases[] = {
      {"ESC [ 5 ; 20 r", kRegion5To20, 5, 20},
      {"ESC [ 5 r to the bottom", Esc("[5r"), 5, 24},
      {"ESC [ 0 ; 10 r from the top", Esc("[0;10r"), 1, 10},
      {"ESC [ ; 10 r from the top", Esc("[;10r"), 1, 10},
      {"ESC [ 2 ; 2 r refused", kRegion5To20 + Esc("[2;2r"), 5, 20},
      {"ESC [ 9 ; 3 r refused", kRegion5To20 + Esc("[9;3r"), 5, 20},
      {"ESC [ 1 ; 25 r refused", kRegion5To20 + Esc("[1;25r"), 5, 20},
      {"ESC [ 5 ; r refused (bottom 0)", kRegion5To20 + Esc("[5;r"), 5, 20},
      {"ESC [ 24 r refused (top not above bottom)", kRegion5To20 + Esc("[24r"), 5, 20},
      {"ESC [ r resets", kRegion5To20 + Esc("[r"), 1, 24},
      {"ESC c resets", kRegion5To20 + Esc("c"), 1, 24},
      {"ESC # 8 resets", kRegion5To20 + Esc("#8"), 1, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalFixture t;
    t.Feed(c.bytes);
    EXPECT_EQ(t.state().TopMargin, c.top);
    EXPECT_EQ(t.state().BottomMargin, c.bottom);
  }
}

TEST(TerminalCursor, StepsStopAtMarginsAndEdges) {
  TerminalFixture t;
  TerminalContext step{t.terminal, {}};
  Screen& sc = t.screen;
  // In the last corner a step neither wraps to the next line nor leaves the screen; the first
  // corner is checked in the same way below.
  GotoXY(sc, 80, 24);
  CursorDown(step);
  CursorRight(step);
  EXPECT_EQ(WhereX(sc), 80);
  EXPECT_EQ(WhereY(sc), 24);
  GotoXY(sc, 1, 1);
  CursorUp(step);
  CursorLeft(step);
  EXPECT_EQ(WhereX(sc), 1);
  EXPECT_EQ(WhereY(sc), 1);
  // Set in the state directly, because the escape sequence would also home the cursor.
  t.state().TopMargin = 5;
  GotoXY(sc, 1, 3);  // above the region: moves up to the window edge
  // Three steps from row 3 go to 2, to 1, and then stay, so the last one tests the edge itself.
  CursorUp(step);
  CursorUp(step);
  CursorUp(step);
  EXPECT_EQ(WhereY(sc), 1);
}

TEST(TerminalScrollRegion, FillsWithAttributeSeven) {
  Screen sc;
  // Row r holds the r-th letter, 'a' to 'y', so a letter tells which row a line came from. The
  // attribute 0x1E differs from the fill's 7, which shows that the fill does not copy its
  // neighbour.
  for (int r = 1; r <= 25; ++r) sc.At(1, r) = ScreenCell{static_cast<std::uint8_t>('a' + r - 1), 0x1E};
  ScrollRegion(sc, true, 1, 24);
  EXPECT_EQ(sc.At(1, 1).ch, 'b');
  EXPECT_EQ(sc.At(1, 24), (ScreenCell{' ', 7}));
  EXPECT_EQ(sc.At(1, 25).ch, 'y');
  // After the first scroll rows 2 and 3 hold 'c' and 'd'. Moving down blanks row 2, puts 'c' on
  // row 3 and drops 'd', while row 4 keeps its 'e'.
  ScrollRegion(sc, false, 2, 3);
  EXPECT_EQ(sc.At(1, 2), (ScreenCell{' ', 7}));
  EXPECT_EQ(sc.At(1, 3).ch, 'c');
  EXPECT_EQ(sc.At(1, 4).ch, 'e');
}

TEST(TerminalScrollRegion, CountsRowsInTheWindowAsTheMarginsDo) {
  Screen sc;
  for (int r = 1; r <= 25; ++r) sc.At(1, r) = ScreenCell{static_cast<std::uint8_t>('a' + r - 1), 0x1E};
  SetWindow(sc, 1, 3, 80, 10);
  // Window row 2 is screen row 3 + 2 - 1 = 4. The 'd' there is lost, 'e' and 'f' move up, and the
  // blank comes in on row 6.
  ScrollRegion(sc, true, 2, 4);  // screen rows 4 to 6
  EXPECT_EQ(sc.At(1, 3).ch, 'c');
  EXPECT_EQ(sc.At(1, 4).ch, 'e');
  EXPECT_EQ(sc.At(1, 5).ch, 'f');
  EXPECT_EQ(sc.At(1, 6), (ScreenCell{' ', 7}));
  EXPECT_EQ(sc.At(1, 7).ch, 'g');
  ScrollRegion(sc, true, 0, 4);   // outside the window: nothing moves
  // The window has 8 rows, so 9 lies below it. A region partly outside is refused whole and not
  // cut to fit; the next call has its first row below its last.
  ScrollRegion(sc, false, 7, 9);
  ScrollRegion(sc, true, 4, 2);
  EXPECT_EQ(sc.At(1, 3).ch, 'c');
  EXPECT_EQ(sc.At(1, 10).ch, 'j');
  EXPECT_EQ(sc.At(1, 11).ch, 'k');
}

// Every cell of the region moves one row, whole rows at once or a window's
// columns at a time; a naive copy row by row is what both must give.
TEST(TerminalScrollRegion, MovesEveryCellOfTheWindow) {
  struct Case {
    int left, top, right, bottom;  // the window
    bool up;
    int from, to;  // region rows, in the window
  };
  // Windows of the full width stand beside narrower ones, including two that miss it by a single
  // column at the right or the left, where moving whole rows would spoil the column outside. The
  // region 7 to 7 has nothing to move and just turns blank.
  const Case cases[] = {
      {1, 1, 80, 24, true, 1, 24},  {1, 1, 80, 24, false, 1, 24}, {1, 1, 80, 24, true, 5, 6},
      {1, 1, 80, 24, false, 23, 24}, {1, 1, 80, 24, true, 7, 7},  {11, 3, 40, 12, true, 2, 9},
      {11, 3, 40, 12, false, 1, 10}, {1, 2, 79, 25, true, 1, 24}, {2, 1, 80, 25, false, 3, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "-" << c.right << "," << c.bottom
                                    << (c.up ? " up " : " down ") << c.from << ".." << c.to);
    Screen sc;
    // The character is column plus row and the attribute is the row, so a cell taken from a wrong
    // row or a wrong column differs from the right one. The largest sum, 80 + 25, fits in a byte.
    for (int r = 1; r <= kScreenRows; ++r)
      for (int col = 1; col <= kScreenColumns; ++col)
        sc.At(col, r) = ScreenCell{static_cast<std::uint8_t>(col + r), static_cast<std::uint8_t>(r)};
    const Screen before = sc;
    SetWindow(sc, c.left, c.top, c.right, c.bottom);
    ScrollRegion(sc, c.up, c.from, c.to);
    // The region in screen rows: in the window from row 3 to 12, rows 2 to 9 are 4 to 11.
    const int first = c.top + c.from - 1, last = c.top + c.to - 1;
    for (int r = 1; r <= kScreenRows; ++r)
      for (int col = 1; col <= kScreenColumns; ++col) {
        ScreenCell want = before.At(col, r);
        if (col >= c.left && col <= c.right && r >= first && r <= last) {
          const int source = c.up ? r + 1 : r - 1;
          // A source row beyond the region gives the blank, even where that row exists in the
          // window, so nothing is drawn in from outside.
          want = (source < first || source > last) ? ScreenCell{' ', 7} : before.At(col, source);
        }
        // ASSERT ends the test at the first wrong cell; EXPECT could report every cell of the
        // screen.
        ASSERT_EQ(sc.At(col, r), want) << "column " << col << " row " << r;
      }
  }
}

}  // namespace
