// Printable characters on the terminal page: the text output, the column-80
// rule with auto wrap and column mode, the character sets, double-width rows,
// the control characters, and the block entry point against one character at
// a time.
#include <gtest/gtest.h>

#include "terminal_session.h"
#include "test_bytes.h"

namespace {

TEST(TerminalText, PrintableCharactersGoThroughTheTextOutput) {
  TerminalFixture t;
  t.Feed("abc");
  EXPECT_EQ(t.Text(1, 1, 4), "abc ");
  EXPECT_EQ(t.Cell(2, 1), (ScreenCell{'b', 7}));
  EXPECT_EQ(t.Col(), 4);
  EXPECT_EQ(t.Line(), 1);
  EXPECT_EQ(t.Text(25, 1, 6), " Port ");  // the status line is left alone
}

// Setup and text are fed as two blocks, so a case can place the cursor before the characters under
// test.
struct WrapCase {
  const char* what;
  std::string setup;
  std::string text;
  std::vector<std::pair<int, std::string>> rows;  // row, its columns 76-80 then 1-4
  int col, row;
};

TEST(TerminalText, ColumnEighty) {
  const std::string no_wrap = Esc("[?7l");
  const WrapCase cases[] = {
      {"at first auto wrap is on: the next row", Esc("[1;79H"), "abc", {{1, "   ab    "}, {2, "     c   "}}, 2, 2},
      {"auto wrap off: column 80 is overwritten", no_wrap + Esc("[1;78H"), "abcd",
       {{1, "  abd    "}, {2, "         "}}, 80, 1},
      {"ESC [ ? 7 h in 80 columns: the next row", no_wrap + Esc("[?7h") + Esc("[1;79H"), "abc",
       {{1, "   ab    "}, {2, "     c   "}}, 2, 2},
      {"column mode changes nothing of it", no_wrap + Esc("[?3h") + Esc("[1;78H"), "abcd",
       {{1, "  abd    "}, {2, "         "}}, 80, 1},
      {"a line of 160", "", std::string(80, 'x') + std::string(80, 'y'),
       {{1, "xxxxxxxxx"}, {2, "yyyyyyyyy"}, {3, "         "}}, 80, 2},
      {"at the bottom margin: the region scrolls", Esc("[24;79H"), "abc", {{23, "   ab    "}, {24, "     c   "}}, 2, 24},
      {"below the region on the last row: that row again", Esc("[1;20r") + Esc("[24;79H"), "abc",
       {{23, "         "}, {24, "   abc   "}}, 2, 24},
      // The wrap held at column 80 and what cancels it.
      {"ESC [ A cancels the wrap", Esc("[2;79H"), "ab" + Esc("[A") + "c", {{1, "    c    "}, {2, "   ab    "}}, 80, 1},
      {"ESC [ H cancels it", Esc("[2;79H"), "ab" + Esc("[2;80H") + "c", {{2, "   ac    "}, {3, "         "}}, 80, 2},
      {"ESC [ C cancels it where the cursor cannot move", Esc("[2;79H"), "ab" + Esc("[C") + "c",
       {{2, "   ac    "}, {3, "         "}}, 80, 2},
      {"a line feed cancels it", Esc("[2;79H"), "ab\nc", {{2, "   ab    "}, {3, "    c    "}, {4, "         "}}, 80, 3},
      {"BS cancels it", Esc("[2;79H"), "ab\bc", {{2, "   cb    "}, {3, "         "}}, 80, 2},
      {"CR cancels it", Esc("[2;79H"), "ab\rc", {{2, "   abc   "}, {3, "         "}}, 2, 2},
      {"an erasure and colours keep it", Esc("[2;79H"), "ab" + Esc("[K") + Esc("[1m") + "c",
       {{2, "   a     "}, {3, "     c   "}}, 2, 3},
      {"a line feed at the bottom margin keeps it: the cursor did not move", Esc("[24;79H"), "ab\nc",
       {{22, "   ab    "}, {23, "         "}, {24, "     c   "}}, 2, 24},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalFixture t;
    t.Feed(c.setup);
    t.Feed(c.text);
    for (const auto& [row, text] : c.rows) EXPECT_EQ(t.Text(row, 76, 80) + t.Text(row, 1, 4), text) << row;
    EXPECT_EQ(t.Col(), c.col);
    EXPECT_EQ(t.Line(), c.row);
  }
}

// A double-width row ends at column 79, whose character fills column 80 with
// its second half; it wraps as a single-width row does at column 80.
TEST(TerminalText, ADoubleWidthRowWrapsAtItsLastPair) {
  for (const bool wrap : {true, false}) {
    SCOPED_TRACE(wrap ? "auto wrap on" : "auto wrap off");
    TerminalFixture t;
    t.Feed(Esc(wrap ? "[?7h" : "[?7l") + Esc("[1;20r") + Esc("[24;1H") + Esc("#6") + Esc("[24;77H") + "abc");
    EXPECT_EQ(t.Text(24, 77, 80), wrap ? "a b " : "a c ");
    EXPECT_EQ(t.Text(23, 1, 4), "    ");  // nothing scrolled: row 24 is below the region
    EXPECT_EQ(t.Cell(1, 24).ch, wrap ? 'c' : ' ');
    EXPECT_EQ(t.Col(), wrap ? 3 : 79);
  }
}

TEST(TerminalText, WrapAtTheBottomMarginScrollsOnlyTheRegion) {
  TerminalFixture t;
  t.Feed(Esc("[?7h") + Esc("[?3h"));  // column mode clears the rows
  t.Put(1, 4, "above");
  t.Put(1, 5, "first");
  t.Put(1, 21, "below", 0x1E);
  t.Feed(Esc("[5;20r") + Esc("[20;80H") + "ab");
  EXPECT_EQ(t.Text(4, 1, 5), "above");
  EXPECT_EQ(t.Text(5, 1, 5), "     ");  // "first" went off the top of the region
  EXPECT_EQ(t.Cell(80, 19).ch, 'a');
  EXPECT_EQ(t.Cell(1, 20), (ScreenCell{'b', 7}));
  EXPECT_EQ(t.Cell(2, 20), (ScreenCell{' ', 7}));
  EXPECT_EQ(t.Cell(1, 21), (ScreenCell{'b', 0x1E}));  // 'below' unmoved
}

TEST(TerminalText, ColumnEightyTakesTheTerminalColoursEvenAfterReentry) {
  TerminalSession t;
  t.Feed(Esc("[1;34;42m"));
  t.Revisit();  // the text output is light grey on black again
  t.Feed(Esc("[3;79H") + "ab");
  EXPECT_EQ(t.Cell(79, 3), (ScreenCell{'a', 7}));
  EXPECT_EQ(t.Cell(80, 3), (ScreenCell{'b', 0x29}));  // green background, light blue
  EXPECT_EQ(t.Col(), 80);
}

TEST(TerminalText, CharacterSets) {
  struct {
    const char* what;
    std::string bytes;
    std::vector<std::uint8_t> shown;
  } cases[] = {
      {"US set in use at first (G1)", "#lqk", {'#', 'l', 'q', 'k'}},
      {"SI: G0, the US set too", "\x0f#$", {'#', '$'}},
      {"ESC ( A and SI: the UK set", Esc("(A") + "\x0f#$", {0x9C, '$'}},
      {"an attribute reset with SI, as the vt100 description sends it", Esc("[m") + "\x0f" + "# #", {'#', ' ', '#'}},
      {"ESC ( 0 and SI: special graphics", Esc("(0") + "\x0flqk", {0xDA, 0xC4, 0xBF}},
      {"ESC ( A and SI: the pound sign", Esc("(0") + Esc("(A") + "\x0f#", {0x9C}},
      {"SO: back to G1", "\x0f\x0e#", {'#'}},
      {"ESC ) 0 and SO: G1 special graphics", Esc(")0") + "\x0f\x0eqx", {0xC4, 0xB3}},
      {"ESC ( B: US in G0", Esc("(B") + "\x0f#", {'#'}},
      {"designators 1, 2 and others: unchanged", Esc("(1") + "\x0f#q" + Esc("(2") + "#q" + Esc("(Z") + "#q",
       {'#', 'q', '#', 'q', '#', 'q'}},
      {"special graphics: only a-z change", Esc("(0") + "\x0f" + "A_`{~#", {'A', '_', '`', '{', '~', '#'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalFixture t;
    t.Feed(c.bytes);
    for (std::size_t i = 0; i < c.shown.size(); ++i)
      EXPECT_EQ(t.Cell(static_cast<int>(i) + 1, 1).ch, c.shown[i]) << i;
  }
}

TEST(TerminalText, SpecialGraphicsTable) {
  TerminalFixture t;
  t.Feed(Esc("(0") + "\x0f" + "abcdefghijklmnopqrstuvwxyz");
  const std::uint8_t expected[26] = {0xDB, '?',  '?',  '?',  '?',  '?',  '?',  '?',  '?',
                                     0xD9, 0xBF, 0xDA, 0xC0, 0xC5, 0xC4, 0xC4, 0xC4, 0xC4,
                                     '_',  0xC3, 0xB4, 0xC1, 0xC2, 0xB3, 0xF3, 0xF2};
  for (int i = 0; i < 26; ++i) EXPECT_EQ(t.Cell(i + 1, 1).ch, expected[i]) << static_cast<char>('a' + i);
}

TEST(TerminalText, ADesignatorThatTimesOutChangesNothing) {
  TerminalFixture t;
  t.Feed(Esc("("));
  EXPECT_EQ(t.state().G0Set, 'B');
  t.Feed(Esc(")"));
  EXPECT_EQ(t.state().G1Set, 'B');
}

TEST(TerminalText, DoubleWidthRows) {
  TerminalFixture t;
  t.Put(1, 3, "AB", 0x1E);
  t.Put(40, 3, "Z");
  t.Put(41, 3, "lost");
  t.Feed(Esc("[3;1H") + Esc("#6"));
  EXPECT_EQ(t.Text(3, 1, 4), "A B ");
  EXPECT_EQ(t.Cell(79, 3).ch, 'Z');
  EXPECT_EQ(t.Cell(80, 3).ch, ' ');
  EXPECT_EQ(t.Cell(2, 3).attr, 0x1E);  // attributes stay where they were
  EXPECT_EQ(t.Cell(3, 3).attr, 7);
  EXPECT_EQ(t.Text(3).find("lost"), std::string::npos);  // the right half is gone
  t.Feed(Esc("[3;5H") + "cd");
  EXPECT_EQ(t.Text(3, 1, 9), "A B c d  ");
  EXPECT_EQ(t.Col(), 9);
  t.Feed(Esc("#6"));  // already double: nothing
  EXPECT_EQ(t.Text(3, 1, 9), "A B c d  ");
  t.Feed(Esc("#5"));
  EXPECT_EQ(t.Text(3, 1, 5), "ABcd ");
  EXPECT_EQ(t.Cell(40, 3).ch, 'Z');
  EXPECT_EQ(t.Text(3, 41, 80), std::string(40, ' '));
  t.Feed(Esc("[3;1H") + "xy");
  EXPECT_EQ(t.Text(3, 1, 4), "xycd");
}

TEST(TerminalText, DoubleWidthVariantsAndOtherRows) {
  for (char k : {'3', '4', '6'}) {
    TerminalFixture t;
    t.Put(1, 7, "AB");
    t.Feed(Esc("[7;1H") + Esc("#") + std::string(1, k));
    EXPECT_EQ(t.Text(7, 1, 3), "A B") << k;
    EXPECT_TRUE(t.state().DoubleWidth[6]);
    EXPECT_FALSE(t.state().DoubleWidth[5]);
  }
  TerminalFixture t;
  t.Put(1, 7, "AB");
  t.Feed(Esc("[7;1H") + Esc("#5") + Esc("#1") + Esc("#"));  // single already; unknown; time-out
  EXPECT_EQ(t.Text(7, 1, 3), "AB ");
}

// A row erased whole shows single-width characters again; one erased in
// part, or by an erasure of the line, stays double.
TEST(TerminalText, ARowErasedWholeIsSingleWidthAgain) {
  struct {
    const char* what;
    std::string bytes;
    bool row3, row5;  // still double
  } cases[] = {
      {"ESC [ 2 J", Esc("[2J"), false, false},
      {"ESC [ J from column 1 of row 3", Esc("[3;1H") + Esc("[J"), false, false},
      {"ESC [ J from column 2 of row 3", Esc("[3;2H") + Esc("[J"), true, false},
      {"ESC [ 1 J to column 80 of row 5", Esc("[5;80H") + Esc("[1J"), false, false},
      {"ESC [ 1 J to column 79 of row 5", Esc("[5;79H") + Esc("[1J"), false, true},
      {"ESC [ ? 3 h", Esc("[?3h"), false, false},
      {"ESC [ ? 3 l", Esc("[?3l"), false, false},
      {"ESC c", Esc("c"), false, false},
      {"ESC [ 2 K keeps the row double", Esc("[3;1H") + Esc("[2K"), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalFixture t;
    t.Feed(Esc("[3;1H") + Esc("#6") + Esc("[5;1H") + Esc("#6") + c.bytes);
    EXPECT_EQ(t.state().DoubleWidth[2], c.row3);
    EXPECT_EQ(t.state().DoubleWidth[4], c.row5);
    t.Feed(Esc("[3;1H") + "ab" + Esc("[5;1H") + "ab");
    EXPECT_EQ(t.Text(3, 1, 3), c.row3 ? "a b" : "ab ");
    EXPECT_EQ(t.Text(5, 1, 3), c.row5 ? "a b" : "ab ");
  }
}

TEST(TerminalText, ESCcGathersTheTextOfDoubleWidthRows) {
  TerminalFixture t;
  t.Put(1, 3, "AB");
  t.Feed(Esc("[3;1H") + Esc("#6") + Esc("[3;5H") + "cd" + Esc("c"));
  EXPECT_EQ(t.Text(3, 1, 6), "ABcd  ");
  EXPECT_EQ(t.Col(), 9);  // the cursor is left where it was
  EXPECT_FALSE(t.state().DoubleWidth[2]);
}

TEST(TerminalText, ScreenAlignmentFillsWithE) {
  TerminalFixture t;
  t.Feed(Esc("[1;31;44m") + Esc("[3;10r") + Esc("[5;5H") + Esc("#8"));
  for (int r : {1, 12, 24})
    for (int c : {1, 40, 80}) EXPECT_EQ(t.Cell(c, r), (ScreenCell{'E', 7}));
  EXPECT_EQ(t.Text(25, 1, 6), " Port ");
  EXPECT_EQ(t.Col(), 1);
  EXPECT_EQ(t.Line(), 1);
}

TEST(TerminalText, ControlCharacters) {
  TerminalSession t;
  t.Feed("a\x02\x03\x05\x06\x10\x11\x12\x13\x16\x17\x18\x19\x1a\x7f" "b");
  EXPECT_EQ(t.Text(1, 1, 3), "ab ");  // ignored, DEL too
  t.Feed("\a\a");
  EXPECT_EQ(t.fake.console.bells, 2);
  t.state().hooks.TekGraphics = nullptr;
  t.Feed("\x1c\x1d\x1e\x1f" "c");  // no graphics hook: ignored
  EXPECT_EQ(t.Text(1, 1, 3), "abc");
}

TEST(TerminalText, LineFeedAtTheBottomMarginScrollsTheRegion) {
  TerminalFixture t;
  t.Put(1, 4, "four");
  t.Put(1, 5, "five");
  t.Put(1, 6, "six", 0x1E);
  t.Put(1, 21, "21");
  t.Feed(Esc("[5;20r") + Esc("[20;3H") + "\n");
  EXPECT_EQ(t.Text(4, 1, 4), "four");
  EXPECT_EQ(t.Cell(1, 5), (ScreenCell{'s', 0x1E}));
  EXPECT_EQ(t.Cell(1, 20), (ScreenCell{' ', 7}));
  EXPECT_EQ(t.Text(21, 1, 2), "21");
  EXPECT_EQ(t.Col(), 3);
  t.Feed(Esc("[5;3H") + Esc("M"));  // ESC M at the top margin scrolls down
  EXPECT_EQ(t.Text(6, 1, 3), "six");
  EXPECT_EQ(t.Text(5, 1, 3), "   ");
  EXPECT_EQ(t.Text(4, 1, 4), "four");
  t.Feed(Esc("[20;7H") + Esc("E"));  // ESC E: CR, then the same as LF
  EXPECT_EQ(t.Text(5, 1, 3), "six");
  EXPECT_EQ(t.Col(), 1);
  EXPECT_EQ(t.Line(), 20);
}

// Outside the region a line feed only moves the cursor, down to the last
// row at most; nothing scrolls until the cursor reaches the bottom margin.
TEST(TerminalText, ALineFeedOutsideTheRegionScrollsNothing) {
  struct {
    const char* what;
    std::string bytes;
    int col, row;
    bool region_scrolled;
  } cases[] = {
      {"LF, VT, FF below the region stop at row 24", Esc("[22;3H") + "\n\v\f\n", 3, 24, false},
      {"ESC E below the region", Esc("[24;3H") + Esc("E"), 1, 24, false},
      {"a wrap on row 24 below the region", Esc("[24;79H") + "abc", 2, 24, false},
      {"above the region: down to the bottom margin, then the region scrolls",
       Esc("[2;1H") + std::string(9, '\n'), 1, 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalFixture t;
    t.Put(1, 1, "top");
    t.Put(1, 5, "five");
    t.Put(1, 24, "last");
    t.Feed(Esc("[5;10r") + c.bytes);
    EXPECT_EQ(t.Text(1, 1, 3), "top");
    EXPECT_EQ(t.Text(5, 1, 4), c.region_scrolled ? "    " : "five");
    EXPECT_EQ(t.Text(24, 2, 4), "ast");
    EXPECT_EQ(t.Col(), c.col);
    EXPECT_EQ(t.Line(), c.row);
  }
}

// A stream that touches most of the interpreter: text, wraps, sequences,
// character sets, double width, scrolling.
std::string MixedStream() {
  // The loop depends on nothing but i, so every call builds the same bytes and sessions fed with
  // it can be compared.
  std::string s = Esc("[?7h") + Esc("[?3h");
  for (int i = 0; i < 30; ++i) {
    // Lengths run from 37 up, and many exceed a row: i = 12 gives 37 + 84 = 121 letters, which
    // wrap past column 80.
    s += LetterRun(static_cast<std::size_t>(37 + i * 7 % 90));
    s += (i % 3 == 0) ? "\r\n" : "\n";
    if (i % 5 == 0) s += Esc("[") + std::to_string(i % 24 + 1) + ";" + std::to_string(i * 13 % 85) + "H";
    if (i % 7 == 0) s += Esc("(0") + "\x0flqkx\x0e" + Esc("[1;3") + std::to_string(i % 8) + "m";
    if (i % 11 == 0) s += Esc("#6") + "wide" + Esc("[2K") + Esc("[3;20r");
    if (i % 4 == 0) s += "\t#\b\b" + Esc("M") + Esc("[2L") + Esc("D") + Esc("[P");
    // BS and '?' in the parameters, bit 7 set, more than 20 characters.
    if (i % 6 == 0) s += Esc("[1\b3;?4H") + Esc("[1;\xb3" "2H") + Esc("[?1;1;1;1;1;1;1;1;1;1;1;1;3") + "1m";
    if (i == 8) s += Esc("[5i");  // the printer copy from here on
    if (i == 20) s += Esc("[4i");
  }
  // The margins go back to the full screen before the closing text.
  return s + Esc("[r") + "end";
}

// The pending wrap is compared too because the screen doesn't show it: with the cursor at column
// 80, it decides where the next character goes.
struct Snapshot {
  CellArray cells;
  int col, row;
  bool pending;
  std::string printed;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot Take(const TerminalFixture& t) {
  return {t.screen.cells, t.Col(), t.Line(), t.terminal_state.PendingWrap, t.Printed()};
}

TEST(TerminalText, ABlockGivesWhatOneCharacterAtATimeGives) {
  const std::string stream = MixedStream();
  TerminalFixture one;
  one.FeedEach(stream);
  const Snapshot expected = Take(one);
  {
    TerminalFixture t;
    t.Feed(stream);
    EXPECT_TRUE(Take(t) == expected);
  }
  // Split anywhere, also inside sequences: what a sequence lacks of the
  // first block it reads from the line.
  EXPECT_GT(expected.printed.size(), 100u);
  for (std::size_t cut = 0; cut < stream.size(); cut += 7) {
    TerminalFixture t;
    t.OnLine(stream.substr(cut));
    t.Feed(stream.substr(0, cut));
    std::string rest;
    std::uint8_t ch = 0;
    while (t.host.Take(ch)) rest += static_cast<char>(ch);
    t.Feed(rest);
    EXPECT_TRUE(Take(t) == expected) << "cut at " << cut;
    EXPECT_EQ(t.Now(), 0);  // nothing waited
  }
}

// Short streams around what a block carries out in its own loop: CR and LF,
// cursor addressing, attributes, the erasure to the line's end, text in a
// changed set or with bit 7 set, a wrap held at column 80 across them, and a
// sequence that turns print mode on in the middle of the block.
TEST(TerminalText, ABlockOfTextAndSequencesGivesWhatOneCharacterAtATimeGives) {
  const std::string held = "abcdef";  // from column 75: the wrap is held at column 80
  const std::pair<const char*, std::string> cases[] = {
      {"CR cancels a held wrap", Esc("[1;75H") + held + "\r"},
      {"LF at the bottom scrolls and cancels it", Esc("[24;75H") + held + "\n"},
      {"ESC [ K keeps it", Esc("[2;75H") + held + Esc("[K")},
      {"ESC [ K, ESC [ 0 K and ESC [ m keep it", Esc("[2;75H") + held + Esc("[K") + Esc("[0K") + Esc("[1;44m") + "g"},
      {"ESC [ H cancels it, also where the cursor is", Esc("[3;75H") + held + Esc("[3;80H") + "g" + Esc("[4;99H") + "h"},
      {"ESC [ H with one parameter or none", Esc("[7H") + "a" + Esc("[;9H") + "b" + Esc("[H") + "c"},
      {"ESC [ 0 H in origin mode", Esc("[5;20r") + Esc("[?6h") + Esc("[0;5H") + "o" + Esc("[?6l") + "p"},
      {"colours and attributes", Esc("[31;42m") + "x" + Esc("[1m") + "y" + Esc("[0;5;7m") + "z" + Esc("[2;99m") +
                                     "w" + Esc("[m") + "v" + Esc("[?5h") + Esc("[0m") + "u"},
      {"the UK set and back", Esc("(A") + "a#b" + Esc("(B") + "c#d"},
      {"bit 7 set in the text", "ab\xe1\xe2" "cd\r\nef"},
      {"print mode from the middle of the block", "a" + Esc("[5i") + "b" + Esc("[2;3H") + "c\r\n" + Esc("[4i") + "d"},
  };
  for (const auto& [what, stream] : cases) {
    SCOPED_TRACE(what);
    TerminalFixture one, block;
    one.FeedEach(stream);
    block.Feed(stream);
    EXPECT_TRUE(Take(block) == Take(one));
    EXPECT_EQ(block.screen.attr, one.screen.attr);
    EXPECT_EQ(block.Now(), 0);
  }
}

TEST(TerminalText, BlocksWriteTheTranscriptTooAndBitSevenIsCleared) {
  TerminalSession t;
  // Searching from this offset keeps start-up output from satisfying the check. Byte 0xE1 without
  // bit 7 is 0x61, the letter a.
  const std::size_t before = t.Output().size();
  t.Feed("hello\xE1\r\n");
  EXPECT_EQ(t.Text(1, 1, 6), "helloa");
  EXPECT_NE(t.Output().find("helloa", before), std::string::npos);
}

}  // namespace
