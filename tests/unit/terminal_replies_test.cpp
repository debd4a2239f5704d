// What the terminal answers the host, byte for byte.
#include <gtest/gtest.h>

#include "terminal/replies.h"
#include "terminal_session.h"

namespace {

// One request and its answer. The bytes go to a terminal in its start-up state, and an empty reply
// means that the terminal must stay silent.
struct ReplyCase {
  const char* what;
  std::string bytes;
  std::string reply;
};

TEST(TerminalReplies, ToTheHostsRequests) {
  // Put in front of a case to leave ANSI mode. ESC Z then gets another answer, while ESC [ c gets
  // the same one in both modes.
  const std::string vt52 = Esc("[?2l");
  const ReplyCase cases[] = {
      {"ESC [ c", Esc("[c"), Esc("[?1;0c")},
      {"ESC [ 0 c", Esc("[0c"), Esc("[?1;0c")},
      {"ESC [ ? c", Esc("[?c"), Esc("[?1;0c")},
      {"ESC Z in ANSI mode", Esc("Z"), Esc("[?1;0c")},
      {"ESC Z in VT52 mode", vt52 + Esc("Z"), Esc("/Z")},
      {"ESC [ c in VT52 mode", vt52 + Esc("[c"), Esc("[?1;0c")},
      {"ESC [ 5 n", Esc("[5n"), Esc("[0n")},
      {"ESC [ 6 n at column 7, row 12", Esc("[12;7H") + Esc("[6n"), Esc("[12;7R")},
      {"ESC [ 6 n at home", Esc("[6n"), Esc("[1;1R")},
      {"ESC [ 6 n at the far corner", Esc("[24;80H") + Esc("[6n"), Esc("[24;80R")},
      {"a size probe: ESC [ 999 ; 999 H and ESC [ 6 n name the screen's size", Esc("[3;5H") + Esc("[999;999H") + Esc("[6n"),
       Esc("[24;80R")},
      {"ESC [ 6 n in origin mode counts from the top", Esc("[5;20r") + Esc("[?6h") + Esc("[6n"), Esc("[5;1R")},
      {"ESC [ n: nothing", Esc("[n"), ""},
      {"ESC [ 7 n: nothing", Esc("[7n"), ""},
      {"ESC [ x with the start-up settings", Esc("[x"), Esc("[2;5;2;112;112;1;0x")},
      {"ESC [ 0 x", Esc("[0x"), Esc("[2;5;2;112;112;1;0x")},
      {"ESC [ 1 x", Esc("[1x"), Esc("[3;5;2;112;112;1;0x")},
      {"ESC [ 2 x: nothing", Esc("[2x"), ""},
      {"requests in a row", Esc("[5n") + "text" + Esc("Z"), Esc("[0n") + Esc("[?1;0c")},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new terminal for each case, since modes, margins and the cursor set by one would change
    // the reports of the next.
    TerminalFixture t;
    t.Feed(c.bytes);
    // The whole output is compared, so a stray byte fails too. Two requests with text between them
    // give just their two replies, in order.
    EXPECT_EQ(t.Sent(), c.reply);
  }
}

// The second number follows parity: 4 for odd, 5 for even, 1 for mark and none. The fourth and
// fifth both carry the speed's code, 64 at 1200 baud, and stay empty at 110.
TEST(TerminalReplies, ParametersReportFollowsParityAndSpeed) {
  struct {
    int baud;
    std::uint8_t parity;
    const char* report;  // after ESC
  } cases[] = {
      {300, kParityOdd, "[2;4;2;48;48;1;0x"},   {600, kParityEven, "[2;5;2;56;56;1;0x"},
      {1200, kParityMark, "[2;1;2;64;64;1;0x"}, {2400, kParityNone, "[2;1;2;88;88;1;0x"},
      {4800, kParityOdd, "[2;4;2;104;104;1;0x"}, {9600, kParityEven, "[2;5;2;112;112;1;0x"},
      {19200, kParityEven, "[2;5;2;120;120;1;0x"}, {110, kParityEven, "[2;5;2;;;1;0x"},
  };
  for (const auto& c : cases) {
    Settings st;
    st.BaudRate = static_cast<std::int16_t>(c.baud);
    st.Parity = c.parity;
    // Request 0 gives a report that begins with 2, request 1 one that begins with 3.
    EXPECT_EQ(TerminalParametersReport(st, 0), Esc(c.report)) << c.baud;
  }
  // The same through the interpreter, with settings changed after the terminal was set up: the
  // report has to use their current values.
  TerminalFixture t;
  t.settings.BaudRate = 1200;
  t.settings.Parity = kParityOdd;
  t.Feed(Esc("[1x"));
  EXPECT_EQ(t.Sent(), Esc("[3;4;2;64;64;1;0x"));
}

TEST(TerminalReplies, KeypadModes) {
  TerminalFixture t;
  EXPECT_FALSE(t.state().NumericKeypad);
  t.Feed(Esc(">"));
  EXPECT_TRUE(t.state().NumericKeypad);
  t.Feed(Esc("="));
  EXPECT_FALSE(t.state().NumericKeypad);
  t.Feed(Esc("[?2l") + Esc(">"));  // the same in VT52 mode
  EXPECT_TRUE(t.state().NumericKeypad);
  EXPECT_EQ(t.Sent(), "");
}

TEST(TerminalReplies, CursorShape) {
  TerminalSession t;
  t.Feed(Esc("[1q"));
  EXPECT_TRUE(t.fake.console.block_cursor);
  EXPECT_EQ(t.session.pages.cursor_start_line, 1);
  t.Feed(Esc("[q"));
  EXPECT_FALSE(t.fake.console.block_cursor);
  EXPECT_EQ(t.session.pages.cursor_start_line, 6);
  // The block cursor is set again first, so that ESC [ 2 q has something to undo.
  t.Feed(Esc("[1q") + Esc("[2q"));
  EXPECT_FALSE(t.fake.console.block_cursor);
}

}  // namespace
