#include "terminal/connect_mode.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "machine/screen_pages.h"
#include "machine/serial_port.h"
#include "packet_session.h"
#include "platform/pc_keys.h"
#include "terminal/apl_display.h"
#include "platform/pc_keys.h"
#include "terminal/character_handler.h"
#include "terminal/line_host.h"

namespace {

constexpr Key kExit{28, 43};    // Ctrl-backslash
constexpr Key kBreak{29, 27};   // Ctrl-]
// A character of 0 leaves the scan code alone to tell the key. Ctrl-backslash and Alt-F9 both
// leave, and Ctrl-] and Alt-F10 both send a BREAK, so the tests run over both keys of a pair.
constexpr Key kAltF9{0, 112};
constexpr Key kAltF10{0, 113};

struct ConnectSession : PacketSession {
  void Key(::Key k, std::int64_t at_ms) { fake.console.PushKey(k, at_ms); }
  void Connect() { ConnectMode(session); }
  const std::string& Sent() const { return fake.serial.sent; }
  // A row of the terminal page while the command page is shown.
  std::string TerminalRow(int row) const {
    std::string out;
    for (int c = 1; c <= kScreenColumns; ++c)
      out += static_cast<char>(session.pages.TerminalPage[(row - 1) * kScreenColumns + c - 1].ch);
    return out;
  }
  // On the terminal page, as CONNECT mode is before its loop.
  void OnTerminalPage() {
    ShowTerminalPage(session, session.terminal.cursor);
    EnterTerminal(session.terminal);
  }
  std::string ScreenText(int row, int from, int count) const { return Row(row).substr(from - 1, count); }
};

TEST(ConnectMode, TheExitKeyLeavesAtOnceAndTheNextVisitShowsThePageAsLeft) {
  for (::Key exit : {kExit, kAltF9}) {
    ConnectSession t;
    t.fake.serial.Arrive("hello", 500);
    t.Key(exit, 1000);
    t.Connect();
    EXPECT_FALSE(t.session.serial.Connected);
    EXPECT_EQ(t.Sent(), "");  // nothing of the exit key goes to the host
    EXPECT_EQ(t.TerminalRow(1).substr(0, 6), "hello ");
    EXPECT_NE(t.Output().find("  Connection completed \n"), std::string::npos);

    t.Key(exit, 2000);
    t.Connect();
    EXPECT_EQ(t.TerminalRow(1).substr(0, 6), "hello ");
    EXPECT_EQ(t.session.terminal.cursor.col, 6);
  }
}

TEST(ConnectMode, KeysTypedBeforeItAreDiscardedOnAKeyboard) {
  ConnectSession t;
  t.fake.console.line_mode = false;  // a keyboard, not a piped script
  // The z is already waiting when the mode starts and is thrown away. The exit key is due a second
  // later and must survive, or nothing would end the loop.
  t.Key({'z', 44}, 0);
  t.Key(kExit, 1000);
  t.Connect();
  EXPECT_EQ(t.Sent(), "");
  EXPECT_FALSE(t.session.serial.Connected);
}

TEST(ConnectMode, TheStatusLineNamesTheExitKey) {
  ConnectSession t;
  t.OnTerminalPage();
  EXPECT_NE(t.Row(25).find("    ExitChar=CTL \\"), std::string::npos) << t.Row(25);
}

TEST(ConnectMode, ABreakDiscardsMoreThanAHundredWaitingCharacters) {
  struct Case {
    int waiting;
    bool kept;
  } cases[] = {{100, true}, {150, false}, {101, false}, {0, true}};
  for (::Key key : {kBreak, kAltF10}) {
    for (const Case& c : cases) {
      ConnectSession t;
      t.Key(key, 1000);
      t.fake.serial.Arrive(std::string(c.waiting, 'x'), 1050);  // while the BREAK lasts
      t.Key(kExit, 5000);
      t.Connect();
      EXPECT_EQ(t.fake.serial.breaks, 1);
      // Characters kept follow the notice and wrap: it may have gone one row up.
      const int notice = c.kept && c.waiting > 80 - 15 ? 23 : 24;
      EXPECT_EQ(t.TerminalRow(notice).substr(0, 15), " *** BREAK *** ") << c.waiting;
      const bool shown = (t.TerminalRow(23) + t.TerminalRow(24)).find('x') != std::string::npos;
      EXPECT_EQ(shown, c.kept && c.waiting > 0) << c.waiting;
      EXPECT_EQ(t.Sent(), "") << c.waiting;
    }
  }
}

TEST(ConnectMode, TheReceivedCharacterComesBeforeTheKeyOfTheSamePass) {
  ConnectSession t;
  t.session.settings.HalfDuplex = 1;
  // Bytes and key fall due in the same millisecond. The half-duplex echo puts the typed c on the
  // page too, so the row shows the order of handling: "ABc", not "cAB".
  t.fake.serial.Arrive("AB", 1000);
  t.Key({'c', 46}, 1000);
  t.Key(kExit, 2000);
  t.Connect();
  EXPECT_EQ(t.TerminalRow(1).substr(0, 4), "ABc ");
  EXPECT_EQ(t.Sent(), "c");
}

TEST(ConnectMode, EotFromTheHostEndsItAndLeavesWhatFollowsOnTheLine) {
  ConnectSession t;
  // The block taken from the line ends with the EOT, so the four bytes of "more" stay in the ring
  // for whoever reads next.
  t.fake.serial.Arrive("bye\x04more", 100);
  t.Connect();
  EXPECT_FALSE(t.session.serial.Connected);
  EXPECT_EQ(t.TerminalRow(1).substr(0, 4), "bye ");
  EXPECT_EQ(RingCount(t.session), 4);
}

// 0x84 is EOT with its top bit: without parity it is a glyph and CONNECT
// goes on until the exit key; with parity it is EOT.
TEST(ConnectMode, ATopBitByteEndsItOnlyOnALineWithParity) {
  for (std::uint8_t parity : {kParityNone, kParityEven}) {
    ConnectSession t;
    t.session.settings.Parity = parity;
    t.fake.serial.Arrive("before \xc3\x84 after", 100);
    t.Key(kExit, 1000);
    t.Connect();
    if (parity == kParityNone) {
      EXPECT_EQ(t.TerminalRow(1).substr(0, 15), "before \xc3\x84 after") << t.TerminalRow(1);
      EXPECT_EQ(t.fake.clock.NowMs(), 1000);  // left with the exit key
      EXPECT_EQ(RingCount(t.session), 0);
    } else {
      EXPECT_EQ(t.TerminalRow(1).substr(0, 9), "before C ");
      EXPECT_LT(t.fake.clock.NowMs(), 1000);  // left at the EOT
      EXPECT_EQ(RingCount(t.session), 6);      // " after" stays on the line
    }
  }
}

TEST(ConnectMode, TheEndOfTheLineEndsIt) {
  ConnectSession t;
  t.fake.serial.Arrive("last words", 0);
  // The line has ended before the loop begins, but its waiting bytes must still be shown before
  // the mode leaves.
  t.fake.serial.state = LineState::Ended;  // the host program exited after them
  t.Connect();
  EXPECT_FALSE(t.session.serial.Connected);
  EXPECT_EQ(t.TerminalRow(1).substr(0, 10), "last words");
}

TEST(ConnectMode, AFloodIsHandedOverInBlocksAndShownOncePerBlock) {
  ConnectSession t;
  std::string flood;
  // The lines come to 46,890 bytes, which is twelve blocks of 4,096. The bound of 20 frames below
  // leaves a few for entering and leaving.
  for (int i = 0; i < 2000; ++i) flood += "line " + std::to_string(i) + " of the flood\r\n";
  t.fake.serial.Arrive(flood + "\x04", 100);  // ~50 KB at once
  const int presents = t.fake.console.presents;
  t.Connect();
  EXPECT_NE(t.TerminalRow(23).find("line 1999 of the flood"), std::string::npos) << t.TerminalRow(23);
  // 4 KB blocks: a dozen or so frames offered, never one a character or a line.
  EXPECT_LE(t.fake.console.presents - presents, 20);
}

TEST(ConnectMode, ASilentLineIsSleptThroughNotPolled) {
  ConnectSession t;
  t.Key(kExit, 60000);
  // Counted from here, so that idling during set-up is left out. Sixty seconds in steps of ten
  // make six wake-ups, and the bound allows one more.
  const int idles = t.fake.clock.idles;
  t.Connect();
  EXPECT_EQ(t.fake.clock.NowMs(), 60000);
  EXPECT_LE(t.fake.clock.idles - idles, 7);  // at most one wake-up each 10 s
}

TEST(ConnectMode, TheEndOfPipedKeysDoesNotEndIt) {
  ConnectSession t;
  // The console has ended before the mode starts. If that ended the mode, the text due after 30
  // seconds would not appear; the EOT behind it is what ends the visit.
  ASSERT_TRUE(t.fake.console.Ended());  // a piped console with nothing left
  t.fake.serial.Arrive("late\x04", 30000);
  t.Connect();
  EXPECT_EQ(t.TerminalRow(1).substr(0, 4), "late");
}

TEST(ConnectMode, TheFirstVisitInitialisesTheTerminalAndLaterOnesKeepIt) {
  ConnectSession t;
  t.fake.serial.Arrive("\x1b>", 100);  // numeric keypad
  t.Key(kExit, 1000);
  t.Connect();
  EXPECT_TRUE(t.session.terminal.NumericKeypad);
  EXPECT_FALSE(t.session.terminal.FirstConnect);
  AplOverstrikeTable built{};
  BuildAplOverstrikes(built);
  for (std::size_t i = 0; i < built.size(); ++i) {  // the first initialisation keeps them
    const AplPair& kept = t.session.terminal.AplOverstrikes[i];
    EXPECT_EQ(kept.first, built[i].first);
    EXPECT_EQ(kept.second, built[i].second);
    EXPECT_EQ(kept.shown, built[i].shown);
  }
  t.Key({'8', 72}, 2000);  // keypad 8
  t.Key(kExit, 3000);
  t.Connect();
  EXPECT_EQ(t.Sent(), "8");
}

// The cursor and editing keys (character 0) share the keypad's scan codes;
// only the keypad's own keys (with their digit or sign) follow the keypad mode.
TEST(HandleConnectKey, KeypadAndKeyTable) {
  struct Case {
    ::Key key;
    const char* application;  // sent in application keypad mode (ESC =, the start)
    const char* numeric;      // sent after ESC >
  } cases[] = {
      {{0, 72}, "\x1bOA", "\x1bOA"},  // Up: its key-table entry in both
      {{0, 80}, "\x1bOB", "\x1bOB"},  // Down
      {{0, 75}, "\x1bOD", "\x1bOD"},  // Left
      {{0, 77}, "\x1bOC", "\x1bOC"},  // Right
      {{0, 71}, "\x1bOw", "\x1bOw"},  // Home
      {{0, 79}, "\x1bOq", "\x1bOq"},  // End
      {{0, 73}, "\x1bOy", "\x1bOy"},  // PgUp
      {{0, 81}, "\x1bOs", "\x1bOs"},  // PgDn
      {{0, 82}, "\x1bOp", "\x1bOp"},  // Ins
      {{0, 83}, "\x1bOn", "\x1bOn"},  // Del
      {{'7', 71}, "\x1bOw", "7"},     // the keypad's own keys
      {{'8', 72}, "\x1bOA", "8"},
      {{'9', 73}, "\x1bOy", "9"},
      {{'-', 74}, "\x1bOm", "-"},
      {{'4', 75}, "\x1bOD", "4"},
      {{'5', 76}, "\x1bOu", "5"},
      {{'6', 77}, "\x1bOC", "6"},
      {{'+', 78}, "\x1bOl", "+"},
      {{'1', 79}, "\x1bOq", "1"},
      {{'2', 80}, "\x1bOB", "2"},
      {{'3', 81}, "\x1bOs", "3"},
      {{'0', 82}, "\x1bOp", "0"},
      {{'.', 83}, "\x1bOn", "."},
      {{13, kScanKeypadEnter}, "\x1bOM", "\r"},  // the keypad's Enter
      {{13, 28}, "\r", "\r"},                    // Enter
      {{0, 59}, "\x1bOP", "\x1bOP"},             // F1: PF1
      {{0, 62}, "\x1bOS", "\x1bOS"},             // F4: PF4
      {{0, 63}, "", ""},                         // F5: two spaces send nothing
      {{0, 0}, "", ""},                          // outside 1 to 136
      {{0, 137}, "", ""},
      {{'a', 30}, "a", "a"},
      {{8, 14}, "\b", "\b"},  // Backspace: BS, the erase a cmd: program is given
  };
  for (const Case& c : cases) {
    for (bool numeric : {false, true}) {
      ConnectSession t;
      t.OnTerminalPage();
      t.session.terminal.NumericKeypad = numeric;
      HandleConnectKey(t.session, c.key.ch, c.key.scan);
      EXPECT_EQ(t.Sent(), numeric ? c.numeric : c.application)
          << int(c.key.ch) << "/" << int(c.key.scan) << " numeric " << numeric;
    }
  }
}

// ESC goes before a pair whose first character is not blank, and a blank second character is left
// out: {'x', ' '} sends ESC x. A blank first character sends the second one bare, so {' ', 13} is
// a lone carriage return.
TEST(HandleConnectKey, KeyTablePairs) {
  struct Case {
    KeyPair pair;
    const char* sent;
  } cases[] = {{{'O', 'A'}, "\x1bOA"}, {{27, '['}, "\x1b\x1b["}, {{' ', 13}, "\r"}, {{'x', ' '}, "\x1bx"},
               {{' ', ' '}, ""}};
  for (const Case& c : cases) {
    ConnectSession t;
    t.OnTerminalPage();
    // Scan codes count from 1 and the table from 0, so code 67 is entry 66.
    t.session.connect.KeyTable[67 - 1] = c.pair;  // F9
    HandleConnectKey(t.session, 0, 67);
    EXPECT_EQ(t.Sent(), c.sent);
  }
}

TEST(HandleConnectKey, ATypedLetterAboveAsciiNeverGoesAsAControl) {
  struct Case {
    std::uint8_t parity;
    bool utf8;
    const char* sent;
  } cases[] = {{kParityEven, false, ""}, {kParityOdd, false, ""}, {kParityMark, true, ""},
               {kParityNone, false, "\x84"}, {kParityNone, true, "\xc3\xa4"}};
  for (const Case& c : cases) {
    ConnectSession t;
    t.OnTerminalPage();
    t.session.settings.Parity = c.parity;
    t.session.settings.host_utf8 = c.utf8;
    HandleConnectKey(t.session, 0x84, 0);  // an a with two dots, as code page 437 has it
    EXPECT_EQ(t.Sent(), c.sent) << int(c.parity) << c.utf8;
  }
}

TEST(HandleConnectKey, AplToggleNeedsTheEscapeBefore) {
  ConnectSession t;
  t.OnTerminalPage();
  // Scan code 0 lies outside the key table, so these go through as plain characters.
  auto key = [&](std::uint8_t ch) { HandleConnectKey(t.session, ch, 0); };
  key('{');
  EXPECT_FALSE(t.session.terminal.AplMode);
  key(27);
  key('{');
  EXPECT_TRUE(t.session.terminal.AplMode);
  key('}');  // no ESC just before it
  EXPECT_TRUE(t.session.terminal.AplMode);
  key(27);
  HandleConnectKey(t.session, 0, 72);  // a key-table key between them is no key character
  key('}');
  EXPECT_FALSE(t.session.terminal.AplMode);
  // The toggle characters are sent to the host as well as acted on. The key-table key adds its own
  // ESC O A but does not clear the ESC typed before it, so the last '}' still switches APL off.
  EXPECT_EQ(t.Sent(), "{\x1b{}\x1b\x1bOA}");
}

TEST(HandleConnectKey, HalfDuplexEchoesTypedCharactersButNeverKeyTableKeys) {
  struct Case {
    bool half, apl;
    ::Key key;
    std::uint8_t shown;  // in the cell at 1,1; ' ' for none
  } cases[] = {{true, false, {'a', 30}, 'a'},  {true, true, {'a', 30}, 'A'},
               {true, true, {'[', 26}, 0x1B},   // through the APL table
               {false, false, {'a', 30}, ' '}, {true, false, {0, 59}, ' '},
               {true, false, {'8', 72}, ' '},  // keypad in application mode: the table
               {true, false, {0, 112}, ' '}};  // the exit key leaves first
  for (const Case& c : cases) {
    ConnectSession t;
    t.OnTerminalPage();
    t.session.serial.Connected = true;
    t.session.settings.HalfDuplex = c.half;
    t.session.terminal.AplMode = c.apl;
    HandleConnectKey(t.session, c.key.ch, c.key.scan);
    EXPECT_EQ(t.session.screen.At(1, 1).ch, c.shown) << int(c.key.ch) << " " << c.half << c.apl;
  }
}

// The terminal's host over the line: a sequence's wait takes no key, and
// what leaves the terminal goes to the line, the printer and the run.
TEST(LineHost, WaitsOnTheLineAloneAndHandsOnWhatLeavesTheTerminal) {
  ConnectSession t;
  LineHost host(t.session);
  t.Key({24, 45}, 100);
  std::uint8_t ch = 0;
  EXPECT_FALSE(host.NextChar(5, ch));
  EXPECT_EQ(t.fake.clock.NowMs(), 5000);
  EXPECT_EQ(t.fake.console.keys.size(), 1u);  // the key waits for CONNECT mode's loop
  t.fake.serial.Arrive("\xcb", 6000);
  EXPECT_TRUE(host.NextChar(5, ch));
  EXPECT_EQ(ch, 'K');  // seven bits, as the terminal reads them
  host.Reply("\x1b[0n");
  EXPECT_EQ(t.Sent(), "\x1b[0n");
  host.Print('p');
  EXPECT_EQ(t.fake.printer.printed, "p");
  int packets = 0;
  t.session.connect.IncomingPacket = [&] { ++packets; };
  host.PacketStart();
  EXPECT_EQ(packets, 1);
  host.CursorShape(true);
  EXPECT_TRUE(t.fake.console.block_cursor);
  t.session.serial.Connected = true;
  host.LineEnded();
  EXPECT_FALSE(t.session.serial.Connected);
}

TEST(TakeReceivedBlock, EndsAfterEotAndThePacketStart) {
  ConnectSession t;
  // The literal is split because "\x01cd" would be read as one long hex escape. The buffer has
  // room for all eight bytes, yet the first two calls stop after three each, at the packet start
  // and at the EOT.
  t.fake.serial.Arrive("ab\x01" "cd\x04" "ef");
  std::uint8_t buf[16];
  EXPECT_EQ(TakeReceivedBlock(t.session, buf, sizeof buf), 3u);
  EXPECT_EQ(TakeReceivedBlock(t.session, buf, sizeof buf), 3u);
  EXPECT_EQ(TakeReceivedBlock(t.session, buf, 1), 1u);
  EXPECT_EQ(buf[0], 'e');
  t.session.settings.StartChar = 'f';
  EXPECT_EQ(TakeReceivedBlock(t.session, buf, sizeof buf), 1u);
  EXPECT_EQ(TakeReceivedBlock(t.session, buf, sizeof buf), 0u);
}

TEST(ConnectCommand, WaitAnswersACallerAndConnects) {
  ConnectSession t;
  // The exit key must be queued first, as RunLine does not return before the connection it starts
  // is over.
  t.Key(kExit, 1000);
  t.RunLine("WAIT");
  EXPECT_NE(t.Output().find("  Answer completed \n"), std::string::npos);
  EXPECT_NE(t.Output().find("  Connection completed \n"), std::string::npos);
  EXPECT_FALSE(t.session.serial.Connected);
}

TEST(ConnectCommand, OptionWordsApplyBeforeConnecting) {
  ConnectSession t;
  t.Key(kExit, 1000);
  t.RunLine("CONNECT HALF");
  EXPECT_TRUE(t.session.settings.HalfDuplex);
  EXPECT_NE(t.Output().find("  Connection completed \n"), std::string::npos);
}

// Paging back through the rows that scrolled off: what is presented, row by row.
struct ScrollBackSession : ConnectSession {
  ScrollBackSession() { OnTerminalPage(); }
  void Host(std::string_view bytes) { HandleReceived(LineTerminal(session).terminal, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())); }
  void Lines(int from, int to) {
    for (int i = from; i <= to; ++i) Host("line " + std::to_string(i) + "\r\n");
  }
  void Press(::Key k) { HandleConnectKey(session, k.ch, k.scan); }
  std::string Shown(int row) {
    PresentScreen(session.screen);
    std::string out;
    for (int c = 0; c < kScreenColumns; ++c) out += static_cast<char>(fake.console.shown[(row - 1) * kScreenColumns + c].ch);
    return out.substr(0, out.find_last_not_of(' ') + 1);
  }
};

constexpr Key kShiftPgUp{0, kScanShiftPgUp}, kShiftPgDn{0, kScanShiftPgDn};

TEST(ConnectScrollBack, ShiftPgUpAndPgDnPageThroughTheRowsThatScrolledOff) {
  ScrollBackSession t;
  t.Lines(1, 100);  // lines 1-77 scrolled off; 78-100 and an empty row are on the page
  EXPECT_EQ(t.Shown(1), "line 78");
  t.Press(kShiftPgUp);
  EXPECT_EQ(t.Shown(1), "line 55");
  EXPECT_EQ(t.Shown(24), "line 78");
  EXPECT_EQ(t.Shown(25).substr(0, 35), " Scrollback: 23 of 77 rows up  Shif");
  for (int i = 0; i < 5; ++i) t.Press(kShiftPgUp);  // no further than the oldest row kept
  EXPECT_EQ(t.Shown(1), "line 1");
  t.Press(kShiftPgDn);
  EXPECT_EQ(t.Shown(1), "line 24");
  for (int i = 0; i < 5; ++i) t.Press(kShiftPgDn);
  EXPECT_EQ(t.Shown(1), "line 78");
  EXPECT_NE(t.Shown(25).find("ExitChar=CTL"), std::string::npos);
  EXPECT_EQ(t.Sent(), "");  // none of these keys goes to the host
}

TEST(ConnectScrollBack, TheHostsOutputGoesOnWhileTheViewStaysAndAnotherKeyReturns) {
  ScrollBackSession t;
  t.Lines(1, 50);
  t.Press(kShiftPgUp);
  ASSERT_EQ(t.Shown(1), "line 5");
  t.Lines(51, 60);
  EXPECT_EQ(t.Shown(1), "line 5");  // the view keeps its rows
  t.Press({'x', 45});
  EXPECT_EQ(t.Sent(), "");  // that key only brought the live page back
  EXPECT_EQ(t.Shown(1), "line 38");
  EXPECT_EQ(t.Shown(23), "line 60");
  t.Press({'x', 45});
  EXPECT_EQ(t.Sent(), "x");
}

TEST(ConnectScrollBack, KeepsTheLastTenThousandRowsWithTheirAttributes) {
  ScrollBackSession t;
  t.Host("\x1b[7mreversed\x1b[0m\r\n");
  EXPECT_EQ(t.session.pages.history.count, 0);
  t.Lines(1, 30);
  t.Press(kShiftPgUp);
  t.Press(kShiftPgUp);
  ASSERT_EQ(t.Shown(1), "reversed");
  EXPECT_EQ(t.fake.console.shown[0].attr, 0x70);
  EXPECT_EQ(t.fake.console.shown[kScreenColumns - 1].attr, 7);

  t.Press({'x', 45});
  t.Lines(31, 10100);  // 10,101 lines and the reversed one: 10,078 scrolled off
  EXPECT_EQ(t.session.pages.history.count, kScrollBackRows);
  for (int i = 0; i < 500; ++i) t.Press(kShiftPgUp);
  EXPECT_EQ(t.Shown(1), "line 78");
}

TEST(ConnectScrollBack, OnlyRowsLeavingTheTopOfThePageAreKept) {
  ScrollBackSession t;
  t.Host("\x1b[5;10r\x1b[10;1H");  // a scrolling region below the top
  t.Lines(1, 20);
  EXPECT_EQ(t.session.pages.history.count, 0);
  t.Host("\x1b[r\x1b[24;1H" "a\r\n");
  EXPECT_EQ(t.session.pages.history.count, 1);
  ShowCommandPage(t.session, t.session.terminal.cursor);  // the command page's own scrolling keeps nothing
  for (int i = 0; i < 30; ++i) WriteLn(t.session, "command");
  EXPECT_EQ(t.session.pages.history.count, 1);
}

}  // namespace
