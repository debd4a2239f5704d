// The terminal state over a run: its first values, the first initialisation
// at the first entry to CONNECT mode, what later visits keep, and what the
// handler hands to others (EOT, the packet start, the graphics characters).
#include <gtest/gtest.h>

#include "terminal/sequence_reader.h"
#include "terminal_session.h"

namespace {

void ExpectFirstValues(const TerminalState& st) {
  EXPECT_EQ(st.Foreground, 7);
  EXPECT_EQ(st.Background, 0);
  EXPECT_EQ(st.Bold, 0);
  EXPECT_EQ(st.Blink, 0);
  EXPECT_TRUE(st.AnsiMode);
  EXPECT_FALSE(st.NumericKeypad);
  EXPECT_FALSE(st.OriginMode);
  EXPECT_TRUE(st.AutoWrap);
  EXPECT_FALSE(st.ColumnMode);
  EXPECT_FALSE(st.PendingWrap);
  EXPECT_FALSE(st.ScreenReverse);
  for (bool d : st.DoubleWidth) EXPECT_FALSE(d);
  EXPECT_FALSE(st.PrintMode);
  EXPECT_TRUE(st.DisplayOn);
  EXPECT_FALSE(st.G0Selected);
  EXPECT_EQ(st.G0Set, 'B');
  EXPECT_EQ(st.G1Set, 'B');
  EXPECT_FALSE(st.SavedCursor.HasPosition);
  EXPECT_EQ(st.SavedCursor.Foreground, 7);
  EXPECT_EQ(st.SavedCursor.Background, 0);
  EXPECT_EQ(st.SavedCursor.TopMargin, 1);
  EXPECT_EQ(st.SavedCursor.BottomMargin, 24);
  EXPECT_FALSE(st.SavedCursor.OriginMode);
  EXPECT_EQ(st.TabStops, InitialTabStops());
  EXPECT_FALSE(st.AplMode);
  EXPECT_EQ(st.LastAplChar, ' ');
}

TEST(TerminalState, AFreshRunStartsWithTheFirstValues) {
  FakeSession t;
  EXPECT_TRUE(t.session.terminal.FirstConnect);
  ExpectFirstValues(t.session.terminal);
}

TEST(TerminalState, TheFirstEntryInitialisesOnceAndKeepsTheHooks) {
  FakeSession t;
  StartUp(t.session);
  ShowTerminalPage(t.session);
  TerminalState& st = t.session.terminal;
  int packets = 0;
  st.Hooks.IncomingPacket = [&](Session&) { ++packets; };
  st.AutoWrap = false;  // whatever a run left before: the first entry sets it all
  st.G1Set = '0';
  t.session.pages.TopMargin = 7;
  const std::uint8_t text_attr = t.session.screen.attr;
  EnterTerminal(t.session);
  EXPECT_FALSE(st.FirstConnect);
  ExpectFirstValues(st);
  EXPECT_TRUE(st.GraphicsBlank);
  EXPECT_EQ(t.session.pages.TopMargin, 1);
  EXPECT_EQ(t.session.pages.BottomMargin, 24);
  EXPECT_EQ(t.session.screen.attr, text_attr);  // the text output's colours are left alone
  HandleTerminalChar(t.session, 1);
  EXPECT_EQ(packets, 1);
}

TEST(TerminalState, LaterVisitsKeepIt) {
  TerminalSession t;
  t.Feed(Esc("[5;20r") + Esc("[?6h") + Esc("[?7h") + Esc("[?3h") + Esc("[?5h") + Esc("[1;31m") +
         Esc("[?2l") + Esc(">") + Esc(")0") + "\x0e" + Esc("[6;9H") + Esc("7") + Esc("[3g") + Esc("[7;1H") + Esc("#6") +
         Esc("[7;30H") + "held");
  const TerminalState before = t.state();
  const CellArray cells = t.session.screen.cells;
  t.state().LastAplChar = 'x';
  ShowCommandPage(t.session);
  ShowTerminalPage(t.session);
  EnterTerminal(t.session);
  const TerminalState& st = t.state();
  EXPECT_EQ(st.Foreground, before.Foreground);
  EXPECT_EQ(st.Bold, 8);
  EXPECT_TRUE(st.OriginMode && st.AutoWrap && st.ColumnMode && st.ScreenReverse && st.NumericKeypad);
  EXPECT_FALSE(st.AnsiMode);
  EXPECT_FALSE(st.G0Selected);
  EXPECT_EQ(st.G1Set, '0');
  EXPECT_TRUE(st.SavedCursor.HasPosition);
  EXPECT_EQ(st.SavedCursor.Row, 6);
  EXPECT_EQ(std::string(st.TabStops.begin(), st.TabStops.end()), std::string(80, '0'));
  EXPECT_TRUE(st.DoubleWidth[6]);
  EXPECT_EQ(st.LastAplChar, ' ');  // every visit starts APL overstrikes afresh
  EXPECT_EQ(t.session.pages.TopMargin, 5);
  EXPECT_EQ(t.session.pages.BottomMargin, 20);
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(t.Cell(c, r), cells[static_cast<std::size_t>((r - 1) * 80 + c - 1)]);
  EXPECT_EQ(t.Col(), 38);
  EXPECT_EQ(t.Line(), 7);
  t.Feed("q");
  EXPECT_EQ(t.Cell(39, 7).ch, ' ');  // still double width, and G1 still the line graphics
  EXPECT_EQ(t.Cell(38, 7).ch, 0xC4);
}

TEST(TerminalState, EotEndsConnectModeWhileTheDisplayIsOn) {
  TerminalSession t;
  t.session.serial.Connected = true;
  t.Feed("a\x04" "b");
  EXPECT_FALSE(t.session.serial.Connected);
  EXPECT_EQ(t.Text(1, 1, 3), "ab ");  // the block is handled to its end
}

TEST(TerminalState, ThePacketStartIsTestedFirst) {
  TerminalSession t;
  int packets = 0;
  t.state().Hooks.IncomingPacket = [&](Session& s) {
    ++packets;
    EXPECT_EQ(&s, &t.session);
  };
  t.session.serial.Connected = true;
  t.Feed("\x01");
  EXPECT_EQ(packets, 1);
  t.session.settings.StartChar = 4;  // now EOT starts a packet
  t.Feed("\x04\x01");
  EXPECT_EQ(packets, 2);
  EXPECT_TRUE(t.session.serial.Connected);
  t.Feed(Esc("[4\x04"));  // inside a sequence it is a final like any other
  EXPECT_EQ(packets, 2);
}

TEST(TerminalState, GraphicsCharactersGoToTheHookWhichReadsOn) {
  TerminalSession t;
  std::string seen;
  t.state().Hooks.TekGraphics = [&](TerminalContext& c) {
    seen += static_cast<char>(c.current);
    while (ReadLineChar(c) && c.current != 'Z') seen += static_cast<char>(c.current);
  };
  t.Feed("a\x1d" "123Zb\x1c" "9");
  EXPECT_EQ(seen, "\x1d" "123\x1c" "9");
  EXPECT_EQ(t.Text(1, 1, 3), "ab ");
  EXPECT_GE(t.Now(), 4000);  // the second picture ran out of characters and timed out
}

TEST(TerminalState, ThePrinterSeesTheCharacterTheGraphicsEndedOn) {
  TerminalSession t;
  t.state().Hooks.TekGraphics = [](TerminalContext& c) { ReadLineChar(c); };
  t.Feed(Esc("[5i") + "\x1f" "x");
  EXPECT_EQ(t.Printed(), "x");  // US itself was replaced by the x the graphics read
}

}  // namespace
