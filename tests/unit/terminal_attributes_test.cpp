// Colours and attributes: the table of ESC [ ... m, the colour map, the
// reversed screen, and the attribute of what is written afterwards.
#include <gtest/gtest.h>

#include "terminal_session.h"

namespace {

// Feeds escape sequences to a fresh terminal and checks both the colour state it keeps and the
// attribute byte that reaches the screen. A table row goes through ExpectAttributes, which
// compares the state fields first and then the attribute of two characters, one written at the
// cursor and one at column 80 of row 20. The state and the screen's attribute are held separately,
// so a change that updates just one of them fails here. The tests of the reversed screen also
// check cells that were written before the switch.
struct AttributeCase {
  const char* what;
  std::string bytes;
  // bold is 0 or 8 and blink is 0 or 128, the bits as they stand in the attribute. The byte is
  // background * 16 with foreground, bold and blink ORed in: 3 * 16 | 6 | 8 | 128 is 0xBE. It has
  // to be OR and not a sum, because light blue (9) already holds bit 8.
  int foreground, background, bold, blink;
  std::uint8_t attr;  // of a character written next
};

void ExpectAttributes(const AttributeCase& c) {
  SCOPED_TRACE(c.what);
  TerminalFixture t;
  t.Feed(c.bytes);
  EXPECT_EQ(t.state().foreground, c.foreground);
  EXPECT_EQ(t.state().background, c.background);
  EXPECT_EQ(t.state().bold, c.bold);
  EXPECT_EQ(t.state().blink, c.blink);
  // Read before the write, because showing the character moves the cursor on.
  const int col = t.Col(), row = t.Line();
  t.Feed("w");
  EXPECT_EQ(t.Cell(col, row), (ScreenCell{'w', c.attr}));
  t.Feed(Esc("[20;80H") + "v");  // put straight into the cell: the same attribute
  EXPECT_EQ(t.Cell(80, 20), (ScreenCell{'v', c.attr}));
}

TEST(TerminalAttributes, Table) {
  // Sequences within one row build on each other, while each row starts from a new terminal.
  // Reverse has no field of its own: it shows as foreground 0 and background 7.
  const AttributeCase cases[] = {
      {"at first", "", 7, 0, 0, 0, 0x07},
      {"1 bold", Esc("[1m"), 7, 0, 8, 0, 0x0F},
      {"4 light blue (underline on monochrome)", Esc("[4m"), 9, 0, 0, 0, 0x09},
      {"5 blink", Esc("[5m"), 7, 0, 0, 128, 0x87},
      {"7 reverse", Esc("[7m"), 0, 7, 0, 0, 0x70},
      {"8 hidden", Esc("[8m"), 0, 0, 0, 0, 0x00},
      {"31 red text", Esc("[31m"), 4, 0, 0, 0, 0x04},
      {"44 blue background", Esc("[44m"), 7, 1, 0, 0, 0x17},
      {"several at once", Esc("[1;5;33;46m"), 6, 3, 8, 128, 0xBE},
      {"0 undoes bold and blink", Esc("[1;5;31m") + Esc("[0m"), 7, 0, 0, 0, 0x07},
      {"ESC [ m undoes them", Esc("[1;5;31m") + Esc("[m"), 7, 0, 0, 0, 0x07},
      {"ESC [ } as ESC [ m", Esc("[1;31m") + Esc("[}"), 7, 0, 0, 0, 0x07},
      {"ESC [ 7 } as ESC [ 7 m", Esc("[7}"), 0, 7, 0, 0, 0x70},
      {"bold keeps the colours", Esc("[32;41m") + Esc("[1m"), 2, 4, 8, 0, 0x4A},
      {"a colour keeps bold", Esc("[1m") + Esc("[34m"), 1, 0, 8, 0, 0x09},
      {"1 and 4: light blue, bright already, never blinking", Esc("[1;4m"), 9, 0, 8, 0, 0x09},
      {"4 and then 1: the same", Esc("[4m") + Esc("[1m"), 9, 0, 8, 0, 0x09},
      {"1, 4 and 5: light blue, blinking", Esc("[1;4;5m"), 9, 0, 8, 128, 0x89},
      {"1 and 4 restored by ESC 8", Esc("[1;4m") + Esc("7") + Esc("[m") + Esc("8"), 9, 0, 8, 0, 0x09},
      {"7 resets the background to the plain one", Esc("[41m") + Esc("[7m"), 0, 7, 0, 0, 0x70},
      {"unknown values do nothing", Esc("[2;3;6;9;10;29;38;39;48;49;100m"), 7, 0, 0, 0, 0x07},
      {"ESC c: plain, origin off", Esc("[1;5;31;42m") + Esc("c"), 7, 0, 0, 0, 0x07},
      {"ESC [ ? m is ESC [ 0 m", Esc("[1m") + Esc("[?m"), 7, 0, 0, 0, 0x07},
  };
  for (const AttributeCase& c : cases) ExpectAttributes(c);
}

TEST(TerminalAttributes, AnsiColoursMapToScreenColours) {
  // Indexed by the ANSI digit. Red and blue trade places, so 1 becomes 4 and 3 becomes 6, while 0,
  // 2, 5 and 7 stay as they are.
  const int screen[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int k = 0; k < 8; ++k) {
    TerminalFixture t;
    t.Feed(Esc("[3") + std::to_string(k) + "m");
    EXPECT_EQ(t.state().foreground, screen[k]) << k;
    t.Feed(Esc("[4") + std::to_string(k) + "m");
    EXPECT_EQ(t.state().background, screen[k]) << k;
    // Both halves hold the same colour by now: for k = 3 that is 6 * 16 + 6, or 0x66.
    EXPECT_EQ(t.screen.attr, screen[k] * 16 + screen[k]) << k;
  }
}

TEST(TerminalAttributes, InAReversedScreen) {
  const std::string reversed = Esc("[?5h");
  // Here an empty parameter and an explicit 0 part ways, though both give 0x07 on a normal screen.
  const AttributeCase cases[] = {
      {"the screen's colours are exchanged", reversed, 0, 7, 0, 0, 0x70},
      {"7 gives light grey on black", reversed + Esc("[7m"), 7, 0, 0, 0, 0x07},
      {"ESC [ m gives light grey on black", reversed + Esc("[m"), 7, 0, 0, 0, 0x07},
      {"ESC [ 0 m gives black on light grey", reversed + Esc("[0m"), 0, 7, 0, 0, 0x70},
      {"back again", reversed + Esc("[?5l"), 7, 0, 0, 0, 0x07},
  };
  for (const AttributeCase& c : cases) ExpectAttributes(c);
}

TEST(TerminalAttributes, ReverseScreenExchangesTheColoursOfRowsOneToTwentyFourOnce) {
  TerminalFixture t;
  t.Put(1, 1, "a", 0x1E);   // yellow on blue
  t.Put(80, 24, "b", 0x9F);  // blinking white on blue
  const ScreenCell status = t.Cell(1, 25);
  t.Feed(Esc("[?5h"));
  // The low three bits of each half change places and bits 3 and 7 stay: 0x1E has colours 6 and 1,
  // which gives 0x69, and 0x9F gives 0xF9.
  EXPECT_EQ(t.Cell(1, 1), (ScreenCell{'a', 0x69}));  // bold bit kept: light blue on brown
  EXPECT_EQ(t.Cell(80, 24), (ScreenCell{'b', 0xF9}));
  EXPECT_EQ(t.Cell(2, 1), (ScreenCell{' ', 0x70}));
  EXPECT_EQ(t.Cell(1, 25), status);
  EXPECT_TRUE(t.state().ScreenReverse);
  t.Feed(Esc("[?5h"));  // already reversed: nothing
  // A second exchange would have brought 0x1E back, so this tells a mode that is set from one that
  // toggles.
  EXPECT_EQ(t.Cell(1, 1).attr, 0x69);
  EXPECT_EQ(t.Cell(2, 1).attr, 0x70);
  t.Feed(Esc("[?5l"));
  EXPECT_EQ(t.Cell(1, 1).attr, 0x1E);
  EXPECT_EQ(t.Cell(80, 24).attr, 0x9F);
  EXPECT_EQ(t.Cell(2, 1).attr, 0x07);
  t.Feed(Esc("[?5l"));  // not reversed: nothing
  EXPECT_EQ(t.Cell(1, 1).attr, 0x1E);
  EXPECT_FALSE(t.state().ScreenReverse);
}

TEST(TerminalAttributes, ReverseScreenTakesTheCurrentColoursAlong) {
  TerminalFixture t;
  t.Feed(Esc("[1;32;44m") + Esc("[5h"));  // mode 5 without '?' is the same mode
  EXPECT_EQ(t.state().foreground, 1);
  EXPECT_EQ(t.state().background, 2);
  // Background 2 * 16, the bold bit 8 that stayed with the text, and foreground 1.
  EXPECT_EQ(t.screen.attr, 0x29);
}

}  // namespace
