#include "terminal/connect_mode.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/screen_pages.h"
#include "machine/serial_port.h"
#include "packet_session.h"
#include "terminal/apl_display.h"
#include "terminal/character_handler.h"

namespace {

constexpr Key kExit{28, 43};    // Ctrl-backslash
constexpr Key kBreak{29, 27};   // Ctrl-]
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
    ShowTerminalPage(session);
    EnterTerminal(session);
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
    EXPECT_EQ(t.session.pages.TerminalCursor.col, 6);
  }
}

TEST(ConnectMode, KeysTypedBeforeItAreDiscardedOnAKeyboard) {
  ConnectSession t;
  t.fake.console.line_mode = false;  // a keyboard, not a piped script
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
  t.fake.serial.Arrive("AB", 1000);
  t.Key({'c', 46}, 1000);
  t.Key(kExit, 2000);
  t.Connect();
  EXPECT_EQ(t.TerminalRow(1).substr(0, 4), "ABc ");
  EXPECT_EQ(t.Sent(), "c");
}

TEST(ConnectMode, EotFromTheHostEndsItAndLeavesWhatFollowsOnTheLine) {
  ConnectSession t;
  t.fake.serial.Arrive("bye\x04more", 100);
  t.Connect();
  EXPECT_FALSE(t.session.serial.Connected);
  EXPECT_EQ(t.TerminalRow(1).substr(0, 4), "bye ");
  EXPECT_EQ(RingCount(t.session), 4);
}

TEST(ConnectMode, TheEndOfTheLineEndsIt) {
  ConnectSession t;
  t.fake.serial.Arrive("last words", 0);
  t.fake.serial.state = LineState::Ended;  // the host program exited after them
  t.Connect();
  EXPECT_FALSE(t.session.serial.Connected);
  EXPECT_EQ(t.TerminalRow(1).substr(0, 10), "last words");
}

TEST(ConnectMode, AFloodIsHandedOverInBlocksAndShownOncePerBlock) {
  ConnectSession t;
  std::string flood;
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
  const int idles = t.fake.clock.idles;
  t.Connect();
  EXPECT_EQ(t.fake.clock.NowMs(), 60000);
  EXPECT_LE(t.fake.clock.idles - idles, 7);  // at most one wake-up each 10 s
}

TEST(ConnectMode, TheEndOfPipedKeysDoesNotEndIt) {
  ConnectSession t;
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
  t.Key({0, 72}, 2000);
  t.Key(kExit, 3000);
  t.Connect();
  EXPECT_EQ(t.Sent(), "8");
}

TEST(HandleConnectKey, KeypadAndKeyTable) {
  struct Case {
    bool numeric;
    ::Key key;
    const char* sent;
  } cases[] = {
      {false, {0, 72}, "\x1bOA"},   // Up: the key table entry of 72
      {false, {'8', 72}, "\x1bOA"}, // keypad 8 with its digit: the key table all the same
      {false, {0, 83}, "\x1bOn"},
      {false, {'-', 74}, "\x1bOm"},
      {true, {0, 72}, "8"},         // numeric keypad mode: the keypad's characters
      {true, {'8', 72}, "8"},
      {true, {0, 74}, "-"},
      {true, {0, 78}, "+"},
      {true, {0, 82}, "0"},
      {true, {0, 83}, "."},
      {true, {0, 71}, "7"},
      {false, {0, 59}, "\x1bOP"},   // F1: PF1
      {true, {0, 62}, "\x1bOS"},    // F4: PF4, whatever the keypad mode
      {false, {0, 63}, ""},         // F5: two spaces send nothing
      {false, {0, 0}, ""},          // outside 1 to 136
      {false, {0, 137}, ""},
      {false, {'a', 30}, "a"},
      {false, {13, 28}, "\r"},
  };
  for (const Case& c : cases) {
    ConnectSession t;
    t.OnTerminalPage();
    t.session.terminal.NumericKeypad = c.numeric;
    HandleConnectKey(t.session, c.key.ch, c.key.scan);
    EXPECT_EQ(t.Sent(), c.sent) << int(c.key.ch) << "/" << int(c.key.scan) << " numeric " << c.numeric;
  }
}

TEST(HandleConnectKey, KeyTablePairs) {
  struct Case {
    KeyPair pair;
    const char* sent;
  } cases[] = {{{'O', 'A'}, "\x1bOA"}, {{27, '['}, "\x1b\x1b["}, {{' ', 13}, "\r"}, {{'x', ' '}, "\x1bx"},
               {{' ', ' '}, ""}};
  for (const Case& c : cases) {
    ConnectSession t;
    t.OnTerminalPage();
    t.session.connect.KeyTable[67 - 1] = c.pair;  // F9
    HandleConnectKey(t.session, 0, 67);
    EXPECT_EQ(t.Sent(), c.sent);
  }
}

TEST(HandleConnectKey, AplToggleNeedsTheEscapeBefore) {
  ConnectSession t;
  t.OnTerminalPage();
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

TEST(TakeReceivedBlock, EndsAfterEotAndThePacketStart) {
  ConnectSession t;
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

}  // namespace
