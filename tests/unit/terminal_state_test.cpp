// The terminal state over a run: its first values, the first initialisation
// at the first entry to CONNECT mode, what later visits keep, and what the
// handler hands to others (EOT, the packet start, the graphics characters).
#include <gtest/gtest.h>

#include "terminal/sequence_reader.h"
#include "terminal_session.h"

namespace {

void ExpectFirstValues(const TerminalState& st) {
  EXPECT_EQ(st.foreground, 7);
  EXPECT_EQ(st.background, 0);
  EXPECT_EQ(st.bold, 0);
  EXPECT_EQ(st.blink, 0);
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
  EXPECT_FALSE(st.SavedCursor.has_position);
  EXPECT_EQ(st.SavedCursor.foreground, 7);
  EXPECT_EQ(st.SavedCursor.background, 0);
  EXPECT_EQ(st.SavedCursor.TopMargin, 1);
  EXPECT_EQ(st.SavedCursor.BottomMargin, 24);
  EXPECT_FALSE(st.SavedCursor.OriginMode);
  EXPECT_EQ(st.TabStops, InitialTabStops());
  EXPECT_FALSE(st.AplMode);
  EXPECT_EQ(st.LastAplChar, ' ');
}

TEST(TerminalState, AFreshRunStartsWithTheFirstValues) {
  const TerminalState st;
  EXPECT_TRUE(st.FirstConnect);
  ExpectFirstValues(st);
  EXPECT_EQ(st.TopMargin, 1);
  EXPECT_EQ(st.BottomMargin, 24);
}

TEST(TerminalState, TheFirstEntryInitialisesOnceAndKeepsTheHooks) {
  TerminalFixture t;
  TerminalState& st = t.state();
  st = TerminalState{};  // not entered yet
  int pictures = 0;
  st.hooks.TekGraphics = [&](TerminalContext&) { ++pictures; };
  st.AutoWrap = false;  // whatever a run left before: the first entry sets it all
  st.G1Set = '0';
  st.TopMargin = 7;
  st.cursor = {13, 3};  // the terminal page's, kept
  t.screen.attr = 0x1E;
  EnterTerminal(st);
  EXPECT_FALSE(st.FirstConnect);
  ExpectFirstValues(st);
  EXPECT_TRUE(st.GraphicsBlank);
  EXPECT_EQ(st.TopMargin, 1);
  EXPECT_EQ(st.BottomMargin, 24);
  EXPECT_EQ(st.cursor.col, 13);
  EXPECT_EQ(st.cursor.row, 3);
  EXPECT_EQ(t.screen.attr, 0x1E);  // the text output's colours are left alone
  HandleTerminalChar(t.terminal, 0x1d);
  EXPECT_EQ(pictures, 1);
  HandleTerminalChar(t.terminal, 1);
  EXPECT_EQ(t.host.packet_starts, 1);
}

TEST(TerminalState, LaterVisitsKeepIt) {
  TerminalSession t;
  t.Feed(Esc("[5;20r") + Esc("[?6h") + Esc("[?7h") + Esc("[?3h") + Esc("[?5h") + Esc("[1;31m") +
         Esc("[?2l") + Esc(">") + Esc(")0") + "\x0e" + Esc("[6;9H") + Esc("7") + Esc("[3g") + Esc("[7;1H") + Esc("#6") +
         Esc("[7;30H") + "held");
  const TerminalState before = t.state();
  const CellArray cells = t.session.screen.cells;
  t.state().LastAplChar = 'x';
  t.Revisit();
  const TerminalState& st = t.state();
  EXPECT_EQ(st.foreground, before.foreground);
  EXPECT_EQ(st.bold, 8);
  EXPECT_TRUE(st.OriginMode && st.AutoWrap && st.ColumnMode && st.ScreenReverse && st.NumericKeypad);
  EXPECT_FALSE(st.AnsiMode);
  EXPECT_FALSE(st.G0Selected);
  EXPECT_EQ(st.G1Set, '0');
  EXPECT_TRUE(st.SavedCursor.has_position);
  EXPECT_EQ(st.SavedCursor.row, 6);
  EXPECT_EQ(std::string(st.TabStops.begin(), st.TabStops.end()), std::string(80, '0'));
  EXPECT_TRUE(st.DoubleWidth[6]);
  EXPECT_EQ(st.LastAplChar, ' ');  // every visit starts APL overstrikes afresh
  EXPECT_EQ(t.session.terminal.TopMargin, 5);
  EXPECT_EQ(t.session.terminal.BottomMargin, 20);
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
  TerminalFixture t;
  t.Feed("\x01");
  EXPECT_EQ(t.host.packet_starts, 1);
  t.settings.StartChar = 4;  // now EOT starts a packet
  t.Feed("\x04\x01");
  EXPECT_EQ(t.host.packet_starts, 2);
  EXPECT_EQ(t.host.line_ends, 0);
  t.Feed(Esc("[4\x04"));  // inside a sequence it is a final like any other
  EXPECT_EQ(t.host.packet_starts, 2);
}

// The line's host hands the packet start to the run's packet handler.
TEST(TerminalState, OverTheLineThePacketStartGoesToTheRunsHandler) {
  TerminalSession t;
  int packets = 0;
  t.session.connect.IncomingPacket = [&] { ++packets; };
  t.session.serial.Connected = true;
  t.Feed("\x01");
  EXPECT_EQ(packets, 1);
  EXPECT_TRUE(t.session.serial.Connected);
}

TEST(TerminalState, GraphicsCharactersGoToTheHookWhichReadsOn) {
  TerminalFixture t;
  std::string seen;
  t.state().hooks.TekGraphics = [&](TerminalContext& c) {
    seen += static_cast<char>(c.current);
    while (ReadLineChar(c) && c.current != 'Z') seen += static_cast<char>(c.current);
  };
  t.Feed("a\x1d" "123Zb\x1c" "9");
  EXPECT_EQ(seen, "\x1d" "123\x1c" "9");
  EXPECT_EQ(t.Text(1, 1, 3), "ab ");
  EXPECT_GE(t.Now(), 4000);  // the second picture ran out of characters and timed out
}

TEST(TerminalState, ThePrinterSeesTheCharacterTheGraphicsEndedOn) {
  TerminalFixture t;
  t.state().hooks.TekGraphics = [](TerminalContext& c) { ReadLineChar(c); };
  t.Feed(Esc("[5i") + "\x1f" "x");
  EXPECT_EQ(t.Printed(), "x");  // US itself was replaced by the x the graphics read
}

}  // namespace
