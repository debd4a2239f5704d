// The printer controller: print mode and the display, the copy of each
// sequence to the printer through the PrintBuffer, its 20 characters.
#include <gtest/gtest.h>

#include "terminal_session.h"

namespace {

// Checks what reaches the printer while print mode is on, and what the screen shows at the same
// time. Print mode and the display are separate switches, so a byte can go to both, to one or to
// neither. Characters are copied as they come, whereas a sequence is gathered in the PrintBuffer
// and copied as a whole, even when it is longer than the buffer. The four sequences that work the
// switches do not appear on the paper themselves.
const std::string kPrintOn = Esc("[5i"), kPrintOff = Esc("[4i");
const std::string kDisplayOff = Esc("[6i"), kDisplayOn = Esc("[7i");

// The printed text is compared in full, so a byte missing or sent twice fails the case; the row is
// padded with blanks to its eight columns.
struct PrintCase {
  const char* what;
  std::string bytes;
  std::string printed;
  std::string row1;  // columns 1-8 of row 1
};

TEST(TerminalPrinter, WhatGoesToThePrinter) {
  const std::string long_sequence = Esc("[") + "1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1" + "m";  // 43
  const std::string twenty = Esc("[1;1;1;1;1;1;1;1;1m");  // the buffer's 20 characters
  const std::string twenty_one = Esc("[1;1;1;1;1;1;1;1;11m");
  ASSERT_EQ(twenty.size(), 20u);
  ASSERT_EQ(twenty_one.size(), 21u);
  const PrintCase cases[] = {
      {"each character once, the sequence at its end", kPrintOn + "abc" + Esc("[1m") + "d" + kPrintOff,
       "abc" + Esc("[1m") + "d", "abcd    "},
      {"nothing before print mode", "xy" + kPrintOn + "z", "z", "xyz     "},
      {"nothing after it", kPrintOn + "a" + kPrintOff + "b", "a", "ab      "},
      {"escape sequences and control characters", kPrintOn + "a\r\n" + Esc("7") + Esc("(0") + "b",
       "a\r\n" + Esc("7") + Esc("(0") + "b", "a       "},
      {"a sequence of 20", kPrintOn + twenty + "e", twenty + "e", "e       "},
      {"a sequence of 21", kPrintOn + twenty_one + "e", twenty_one + "e", "e       "},
      {"a sequence longer than the buffer", kPrintOn + long_sequence + "e", long_sequence + "e", "e       "},
      {"ESC [ 5 i 4 i in one", kPrintOn + "a" + Esc("[5;4i") + "b", "a", "ab      "},
      {"ESC and a character: a sequence of two", kPrintOn + "a" + Esc("b") + "c", std::string("a") + Esc("b") + "c", "ac      "},
      {"the character after a BS in a number stays out", kPrintOn + Esc("[1\b2m") + "c",
       Esc("[1\bm") + "c", "c       "},
      {"display off: only the printer", kPrintOn + kDisplayOff + "abc" + Esc("[1m") + "d",
       "abc" + Esc("[1m") + "d", "        "},
      {"display off: other escape sequences are printed, not carried out",
       kPrintOn + kDisplayOff + Esc("[1;5H") + Esc("D") + Esc("#8") + kDisplayOn + "x",
       Esc("[1;5H") + Esc("D") + Esc("#8") + "x", "    x   "},
      {"display off: ESC c is carried out and turns it on", kPrintOn + kDisplayOff + "a" + Esc("c") + "b",
       "a" + Esc("c") + "b", "b       "},
      {"display back, printing stopped", kPrintOn + kDisplayOff + "ab" + kDisplayOn + kPrintOff + "cd", "ab",
       "cd      "},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalFixture t;
    t.Feed(c.bytes);
    EXPECT_EQ(t.Printed(), c.printed);
    EXPECT_EQ(t.Text(1, 1, 8), c.row1);
  }
}

TEST(TerminalPrinter, ALoneEscapeInPrintModeEndsWithoutPrinting) {
  TerminalFixture t;
  t.Feed(kPrintOn + "a" + Esc(""));
  EXPECT_LE(t.Now(), 10000);  // the handler and the printer step each wait for a character
  t.Feed("b");
  EXPECT_EQ(t.Printed(), "ab");
  EXPECT_EQ(t.Text(1, 1, 3), "ab ");
}

// A time-out inside a number ends the sequence: what came of it is printed
// once, its last digit neither repeated nor printed again.
TEST(TerminalPrinter, ATimeOutInsideANumberPrintsWhatCameOnce) {
  // The time limits allow for a single wait of about five seconds. The x comes after it and is a
  // plain character, which shows only if the display is on.
  for (const bool display : {true, false}) {
    SCOPED_TRACE(display ? "display on" : "display off");
    TerminalSession t;
    t.Feed(kPrintOn + (display ? "" : kDisplayOff) + Esc("[12"));
    EXPECT_GE(t.Now(), 4000);
    EXPECT_LE(t.Now(), 5000);
    t.Feed("x");
    EXPECT_EQ(t.Printed(), Esc("[12") + "x");
    EXPECT_EQ(t.Text(1, 1, 2), display ? "x " : "  ");
  }
}

TEST(TerminalPrinter, EscapeSequenceEffectsStillHappenWhilePrinting) {
  TerminalFixture t;
  t.Feed(kPrintOn + Esc("[1m") + Esc("[3;4H") + "x");
  EXPECT_EQ(t.Cell(4, 3), (ScreenCell{'x', 0x0F}));
  EXPECT_EQ(t.Printed(), Esc("[1m") + Esc("[3;4H") + "x");
}

TEST(TerminalPrinter, DisplayOffWithoutPrintingShowsNothing) {
  TerminalFixture t;
  t.Feed(kDisplayOff + "abc\x01\x04\r\n" + Esc("(0") + Esc("#8") + Esc("[6;1H") + "d");
  EXPECT_EQ(t.Text(1, 1, 4), "    ");
  EXPECT_EQ(t.Text(6, 1, 4), "    ");
  EXPECT_FALSE(t.state().DisplayOn);
  EXPECT_EQ(t.host.line_ends, 0);  // EOT ignored
  EXPECT_EQ(t.host.packet_starts, 0);
  EXPECT_EQ(t.state().G0Set, 'B');  // escape sequences other than ESC c are read, not carried out
  EXPECT_EQ(t.Line(), 6);           // control sequences are carried out, as with the printer on
  EXPECT_EQ(t.Printed(), "");
  EXPECT_EQ(t.Now(), 0);
}

// Hidden by the host, the display comes back with ESC [ 7 i, with ESC c and
// with the next visit to CONNECT mode.
TEST(TerminalPrinter, TheDisplayComesBack) {
  struct {
    const char* what;
    std::string bytes;
    bool visit;
  } cases[] = {
      {"ESC [ 7 i", kDisplayOff + "a" + kDisplayOn + "b", false},
      {"ESC c", kDisplayOff + "a" + Esc("c") + "b", false},
      {"ESC c after an unknown sequence", kDisplayOff + "a" + Esc("*B") + Esc("c") + "b", false},
      {"a new visit", kDisplayOff + "a", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalSession t;
    t.Feed(c.bytes);
    if (c.visit) {
      t.Revisit();
      t.Feed("b");
    }
    EXPECT_TRUE(t.state().DisplayOn);
    EXPECT_EQ(t.Text(1, 1, 3), "b  ");
  }
}

TEST(TerminalPrinter, PrintModeAndTheDisplaySurviveAVisit) {
  TerminalSession t;
  t.Feed(kPrintOn + "ab");
  t.Revisit();
  t.Feed("cd");
  EXPECT_EQ(t.Printed(), "abcd");  // the first character of the visit is printed too
  EXPECT_EQ(t.Text(1, 1, 4), "abcd");
}

TEST(TerminalPrinter, AFailingPrinterLosesOnlyTheCopy) {
  TerminalSession t;
  t.fake.printer.fail = true;
  t.Feed(kPrintOn + "ab" + Esc("[1m") + "c");
  EXPECT_EQ(t.Text(1, 1, 3), "abc");
  EXPECT_EQ(t.Printed(), "");
}

TEST(TerminalPrinter, TheBufferHoldsTheSequenceWhenNotPrinting) {
  TerminalFixture t;
  t.Feed(Esc("[12;34H"));
  const PrintBufferState& b = t.state().PrintBuffer;
  EXPECT_EQ(std::string(b.chars.begin(), b.chars.begin() + b.count), Esc("[12;34H"));
  t.Feed(Esc("[") + std::string(40, '1') + "m");  // the excess is not kept
  EXPECT_EQ(b.count, kPrintBufferSize);
  EXPECT_FALSE(b.spilled);
  EXPECT_EQ(t.Printed(), "");
}

}  // namespace
