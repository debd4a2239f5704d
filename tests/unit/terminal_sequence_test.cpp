// Reading sequences: characters from the block and then from the line,
// time-outs on the virtual clock, ReadNumber with its BS rule, the limit of
// ten parameters and numbers too large for any parameter.
#include <gtest/gtest.h>

#include "terminal/sequence_reader.h"
#include "terminal_session.h"

namespace {

// Column and row are where the cursor ends. Row 1 shows whether characters of a sequence leaked
// onto the screen as text.
struct SequenceCase {
  const char* what;
  std::string bytes;
  int col, row;
  std::string row1;  // columns 1-6 of row 1
};

void ExpectSequence(const SequenceCase& c) {
  SCOPED_TRACE(c.what);
  TerminalFixture t;
  t.Feed(c.bytes);
  EXPECT_EQ(t.Col(), c.col);
  EXPECT_EQ(t.Line(), c.row);
  EXPECT_EQ(t.Text(1, 1, 6), c.row1);
}

// A BS inside a number drops its last digit and reading goes on: in 12, BS, 5 the 12 becomes 1 and
// then 15, so H goes to row 15. Once the digits are used up, further BS do nothing and the
// parameter counts as not given, which leaves row or column at 1.
TEST(TerminalSequence, ReadNumberAndItsBackspace) {
  const SequenceCase cases[] = {
      {"BS removes the last digit", Esc("[12\b5H"), 1, 15, "      "},
      {"two BS", Esc("[3;12\b\b7H"), 7, 3, "      "},
      {"BS first", Esc("[\b6;2H"), 2, 6, "      "},
      {"BS on nothing", Esc("[\b\b;4H"), 4, 1, "      "},
      {"a BS takes the next character as it is", Esc("[2\b;3H"), 3, 1, "      "},
      {"leading zeros", Esc("[007;0009H"), 9, 7, "      "},
      {"the final after a BS", Esc("[9\bH"), 1, 1, "      "},
  };
  for (const SequenceCase& c : cases) ExpectSequence(c);
}

TEST(TerminalSequence, UnknownAndBrokenSequencesAreIgnored) {
  const SequenceCase cases[] = {
      {"unknown final", Esc("[5z") + "a", 2, 1, "a     "},
      {"unknown escape", Esc("z") + Esc("~") + "a", 2, 1, "a     "},
      {"ESC ESC: the second begins a sequence of its own", Esc("\x1b") + "ab", 2, 1, "b     "},
      {"?? is not a parameter: read whole and left alone", Esc("[??5h") + "a", 2, 1, "a     "},
      {"ESC [ ? shortcut letters act as finals", Esc("[?J") + "a", 2, 1, "a     "},
      {"private modes and standard ones alike", Esc("[?7;?3h") + Esc("[3;80H") + "ab", 2, 4, "      "},
  };
  for (const SequenceCase& c : cases) ExpectSequence(c);
}

// Escape sequences (ESC, intermediates, final) and control sequences
// (ESC [, private marker, parameters, intermediates, final) that this
// terminal does not know are read whole and do nothing: each is followed
// by an "a", the only character that may show, plain.
TEST(TerminalSequence, UnknownSequencesAreReadWhole) {
  const char* const sequences[] = {
      "*B", "+B", "-A", ".A", "/A", "(%5", " F", "%G", "#",  // ESC #: an intermediate with no final yet
      "[>c", "[=c", "[>0;1c", "[<1m", "[!p", "[2 q", "[1\"p", "[1:2m", "[1?h", "[?1$p", "[=1;2;3H",
  };
  for (const char* seq : sequences) {
    SCOPED_TRACE(seq);
    TerminalFixture t;
    t.Feed(Esc("[5;5H") + Esc(seq) + (std::string(seq) == "#" ? "x" : "") + "a");
    EXPECT_EQ(t.Text(5, 1, 8), "    a   ");
    EXPECT_EQ(t.Cell(5, 5).attr, 7);
    EXPECT_EQ(t.Col(), 6);
    EXPECT_EQ(t.Line(), 5);
    EXPECT_EQ(t.Sent(), "");
    EXPECT_EQ(t.state().G0Set, 'B');
    EXPECT_EQ(t.state().G1Set, 'B');
    EXPECT_FALSE(t.state().DoubleWidth[4]);
    EXPECT_EQ(t.Now(), 0);
  }
}

// A control character among a sequence's characters is carried out where
// it stands and the sequence goes on; CAN and SUB cancel it, and ESC begins
// a new one.
TEST(TerminalSequence, ControlCharactersInsideASequence) {
  const SequenceCase cases[] = {
      {"CR inside is carried out", "ab" + Esc("[1;\r5H") + "x", 6, 1, "ab  x "},
      {"LF inside, then the sequence's own move", "ab" + Esc("[\n5G") + Esc("[C"), 4, 2, "ab    "},
      {"BS after an intermediate is carried out", "abc" + Esc("[ \bq") + "x", 4, 1, "abx   "},
      {"ESC inside begins a new sequence", Esc("[1") + Esc("[2;3H"), 3, 2, "      "},
      {"ESC inside an escape sequence", Esc("(") + Esc("[2;3H"), 3, 2, "      "},
      {"CAN cancels it", Esc("[2;3\x18H"), 2, 1, "H     "},
      {"SUB cancels it", Esc("(\x1a") + "0", 2, 1, "0     "},
      {"DEL is ignored inside", Esc("[2;\x7f" "3H"), 3, 2, "      "},
      {"EOT and the packet start are dropped", Esc("[2;\x04\x01" "3H"), 3, 2, "      "},
      {"a control right after ESC", "ab" + Esc("\r[4C"), 5, 1, "ab    "},
  };
  for (const SequenceCase& c : cases) ExpectSequence(c);
  TerminalFixture t;
  t.Feed(Esc("(\x0f\x04\x01" "0") + "q");  // SI carried out; the final designates G0
  EXPECT_EQ(t.state().G0Set, '0');
  EXPECT_EQ(t.Cell(1, 1).ch, 0xC4);
  EXPECT_EQ(t.host.line_ends, 0);
  EXPECT_EQ(t.host.packet_starts, 0);
}

TEST(TerminalSequence, AtMostTenParametersAreKept) {
  TerminalFixture t;
  // Ten 1s and then 31: the eleventh parameter is not stored.
  t.Feed(Esc("[1;1;1;1;1;1;1;1;1;1;31m"));
  EXPECT_EQ(t.state().bold, 8);
  EXPECT_EQ(t.state().foreground, 7);
  t.Feed(Esc("[0;0;0;0;0;0;0;0;0;34m"));  // the tenth is
  EXPECT_EQ(t.state().foreground, 1);
  std::string many = Esc("[");
  for (int i = 0; i < 1000; ++i) many += "7;";
  t.Feed(many + "5h" + "x");
  EXPECT_TRUE(t.state().AutoWrap);
  EXPECT_FALSE(t.state().ScreenReverse);
  EXPECT_EQ(t.Text(1, 1, 2), "x ");
  t.Feed(Esc("[1;2;3;4;5;6;7;8;9;10;11;12H"));  // H takes the first two
  EXPECT_EQ(t.Col(), 2);
  EXPECT_EQ(t.Line(), 1);
}

TEST(ControlSequenceParameters, AfterTheLastGivenComesOne) {
  ControlSequence cs;
  cs.Store(5);
  EXPECT_EQ(cs.P(1), 5);
  EXPECT_EQ(cs.P(2), 1);
  EXPECT_EQ(cs.P(3), 0);
  for (int i = 0; i < 20; ++i) cs.Store(9);
  EXPECT_EQ(cs.given, kMaxParameters);
  EXPECT_EQ(cs.P(10), 9);
  EXPECT_EQ(cs.P(11), 1);
}

TEST(TerminalSequence, NumbersBeyondAnyParameterSaturate) {
  TerminalFixture t;
  t.Feed(Esc("[12;40H") + Esc("[99999999999999999999999999B"));
  EXPECT_EQ(t.Line(), 24);
  t.Feed(Esc("[99999999999999999999;99999999999999999999H"));
  EXPECT_EQ(t.Line(), 24);  // the row is outside the screen: ignored
  t.Feed(Esc("[?99999999999999999999h") + Esc("[3276799m"));
  EXPECT_TRUE(t.state().AnsiMode);
  EXPECT_EQ(t.state().foreground, 7);
  t.Feed(Esc("[5;32768\b\bH"));  // saturated, then cut back: 32767 -> 3276 -> 327
  EXPECT_EQ(t.Col(), 80);
  EXPECT_EQ(t.Line(), 5);
}

TEST(TerminalSequence, ARestOnTheLineIsReadWithoutWaiting) {
  TerminalFixture t;
  t.OnLine("2;7H");
  t.Feed(Esc("[1"));
  EXPECT_EQ(t.Col(), 7);
  EXPECT_EQ(t.Line(), 12);
  t.OnLine("[6n");
  t.Feed(Esc(""));
  EXPECT_EQ(t.Sent(), Esc("[12;7R"));
  EXPECT_EQ(t.Now(), 0);
}

// Waits counts the separate time-outs a block runs into, which is two when both the row and the
// column of ESC Y are missing.
struct TimeoutCase {
  const char* what;
  std::string block;  // ends inside a sequence; nothing follows on the line
  std::string later;  // fed after the time-out
  int col, row;
  std::string row1;
  int waits = 1;
};

TEST(TerminalSequence, ATimeOutEndsTheSequence) {
  const std::string at = Esc("[3;3H");
  const TimeoutCase cases[] = {
      {"a lone ESC: no change", at + Esc(""), "", 3, 3, "      "},
      {"ESC then text", Esc(""), "ab", 3, 1, "ab    "},
      {"after ESC [", Esc("["), "H", 2, 1, "H     "},
      {"after ESC [ ?", Esc("[?"), "h", 2, 1, "h     "},
      {"inside a number: its last digit is not repeated", Esc("[12"), "H", 2, 1, "H     "},
      {"inside a number, then a letter is text", at + Esc("[5"), "A", 4, 3, "      "},
      {"after ';'", Esc("[1;"), "5H", 3, 1, "5H    "},
      {"after ';?'", Esc("[1;?"), "5H", 3, 1, "5H    "},
      {"after a BS in a number", Esc("[1\b"), "H", 2, 1, "H     "},
      {"ESC #", at + Esc("#"), "8", 4, 3, "      "},
      // Row and column both 'Y' - 31 = 58: outside, ignored.
      {"VT52 ESC Y without a row", Esc("[?2l") + at + Esc("Y"), "", 3, 3, "      ", 2},
      {"VT52 ESC Y without a column: the row's character for both", Esc("[?2l") + at + Esc("Y%"), "x", 7, 6,
       "      "},
  };
  for (const TimeoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalFixture t;
    t.Feed(c.block);
    const std::int64_t waited = t.Now();
    EXPECT_GE(waited, 4000 * c.waits);  // each wait about five seconds
    EXPECT_LE(waited, 5000 * c.waits);
    t.Feed(c.later);
    EXPECT_EQ(t.Now(), waited);
    EXPECT_EQ(t.Col(), c.col);
    EXPECT_EQ(t.Line(), c.row);
    EXPECT_EQ(t.Text(1, 1, 6), c.row1);
    EXPECT_EQ(t.Sent(), "");
  }
}

TEST(TerminalSequence, ALateRestArrivesAfterTheTimeOut) {
  TerminalSession t;
  t.fake.serial.Arrive("5H", 6000);  // after the five seconds
  t.Feed(Esc("[1"));
  // The wait ended between 4000 and 5000 ms, so this step brings the clock to 6000 at the
  // earliest, when the late characters are due.
  t.fake.clock.Advance(2000);
  std::uint8_t ch = 0;
  std::string rest;
  while (t.session.platform.ring.Take(ch)) rest += static_cast<char>(ch);
  t.Feed(rest);
  EXPECT_EQ(t.Text(1, 1, 3), "5H ");
}

}  // namespace
