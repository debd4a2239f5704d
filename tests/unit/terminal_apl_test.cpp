// The APL display in the character handler: symbols through the table, BS
// striking a character over the last one shown in either order, the last
// character a blank at the start of each visit, a BS with nothing after it,
// and what the printer sees.
#include <gtest/gtest.h>

#include "terminal_session.h"

namespace {

struct AplCase {
  const char* what;
  std::string before;  // fed in the same visit, ahead of bytes
  std::string bytes;
  std::string cells;   // row 1 from column 1, all of attribute 7
  int col;
  std::uint8_t last;   // LastAplChar afterwards
};

TEST(TerminalApl, WhatTheCellsShow) {
  const AplCase cases[] = {
      {"a letter shows as its capital", "", "a", "A", 2, 'a'},
      {"a capital shows as its symbol", "", "A", "\xE0", 2, 'A'},
      {"O BS M", "", "O\bM", "\xE8", 2, 'O'},
      {"M BS O: the pair the other way round", "", "M\bO", "\xE8", 2, 'O'},
      {"A BS B: no such pair, the A stays", "", "A\bB", "\xE0", 2, 'B'},
      {"c BS F: the lower-case letter", "", "c\bF", "c", 2, 'c'},
      {"F BS c: the same", "", "F\bc", "c", 2, 'c'},
      {"digits, blank, comma, full stop, slash, braces", "", "09 ,./{}", "09 ,./{}", 9, '}'},
      {"a symbol further along the row", "ab", "T\b(", "AB\xE5", 4, 'T'},
      {"a BS first in the visit strikes over a blank", "", "\bT", " ", 2, 'T'},
      {"then T is the last", "", "\bT\b(", "\xE5", 2, 'T'},
      {"a BS as the character after a BS is struck over too", "", "A\b\b", "\xE0", 2, '\b'},
      {"controls act as usual", "", "ab\rc", "CB", 2, 'c'},
      {"DEL is ignored", "", "a\x7f" "b", "AB", 3, 'b'},
      {"sequences act as usual", "", "xy" + Esc("[1;1H") + "z", "ZY", 2, 'z'},
      {"the character sets are not used", Esc(")0"), "q#", "Q<", 3, '#'},
  };
  for (const AplCase& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalFixture t;
    t.state().AplMode = true;
    t.Feed(c.before);
    t.Feed(c.bytes);
    for (std::size_t i = 0; i < c.cells.size(); ++i)
      EXPECT_EQ(t.Cell(static_cast<int>(i) + 1, 1), (ScreenCell{static_cast<std::uint8_t>(c.cells[i]), 7})) << i;
    EXPECT_EQ(t.Col(), c.col);
    EXPECT_EQ(t.Line(), 1);
    EXPECT_EQ(t.state().LastAplChar, c.last);
    EXPECT_EQ(t.Now(), 0);
  }
}

TEST(TerminalApl, OneCharacterAtATimeTheBsReadsTheNextFromTheLine) {
  TerminalFixture t;
  t.state().AplMode = true;
  t.FeedEach("O\bM K\b.");
  EXPECT_EQ(t.Text(1, 1, 3), "\xE8 !");
  EXPECT_EQ(t.Col(), 4);
  EXPECT_EQ(t.Now(), 0);
}

TEST(TerminalApl, EveryVisitStartsWithABlankAsTheLastCharacter) {
  TerminalFixture t;
  t.state().AplMode = true;
  t.Feed("O");
  EnterTerminal(t.state());
  EXPECT_EQ(t.state().LastAplChar, ' ');
  EXPECT_TRUE(t.state().AplMode);  // kept between visits
  t.Feed("\bM");  // nothing composes with the blank: it shows again
  EXPECT_EQ(t.Cell(1, 1), (ScreenCell{' ', 7}));
  t.Feed("\bO");  // M is the last now
  EXPECT_EQ(t.Cell(1, 1), (ScreenCell{0xE8, 7}));
}

TEST(TerminalApl, EveryVisitBuildsTheOverstrikes) {
  TerminalFixture t;
  t.state().AplMode = true;
  t.state().AplOverstrikes = AplOverstrikeTable{};
  t.Feed("O\bM");
  EXPECT_EQ(t.Cell(1, 1).ch, 0xF9);  // no pairs: the O stays
  EnterTerminal(t.state());
  t.Feed("O\bM");
  EXPECT_EQ(t.Cell(2, 1).ch, 0xE8);
}

TEST(TerminalApl, ABsWithNothingAfterItIsAPlainBs) {
  TerminalFixture t;
  t.state().AplMode = true;
  t.Feed("AO\b");
  const std::int64_t waited = t.Now();
  EXPECT_GE(waited, 4000);  // the wait of about five seconds
  EXPECT_LE(waited, 5000);
  EXPECT_EQ(t.Text(1, 1, 3), "\xE0\xF9 ");
  EXPECT_EQ(t.Col(), 2);
  EXPECT_EQ(t.state().LastAplChar, 'O');
  t.Feed("M");  // the next character goes over the O
  EXPECT_EQ(t.Text(1, 1, 3), "\xE0\xFE ");
  EXPECT_EQ(t.state().LastAplChar, 'M');
}

TEST(TerminalApl, ThePrinterSeesTheShownCharacterOfAnOverstrike) {
  struct PrintCase {
    const char* what;
    std::string bytes;
    std::string printed;
  };
  const PrintCase cases[] = {
      {"plain characters as received", "aO", "aO"},
      {"an overstrike as shown, its BS not", "O\bM", "O\xE8"},
      {"no pair: the earlier symbol", "A\bB", "A\xE0"},
      {"a lower-case letter over F", "c\bF", "cc"},
      {"a BS with nothing after it", "x\b", "x\b"},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalFixture t;
    t.state().AplMode = true;
    t.Feed(Esc("[5i"));
    t.Feed(c.bytes);
    EXPECT_EQ(t.Printed(), c.printed);
  }
}

TEST(TerminalApl, WithTheDisplayOffNothingShowsOrComposes) {
  TerminalFixture t;
  t.state().AplMode = true;
  t.Feed(Esc("[5i") + Esc("[6i") + "O\bM");
  EXPECT_EQ(t.Printed(), "O\bM");
  EXPECT_EQ(t.Text(1, 1, 2), "  ");
  EXPECT_EQ(t.state().LastAplChar, ' ');
}

}  // namespace
