#include <gtest/gtest.h>

#include <algorithm>

#include "fake_session.h"
#include "machine/screen_pages.h"
#include "platform/transcript.h"
#include "terminal_session.h"

namespace {

TEST(TextWindow, WriteWrapsScrollsAndHandlesControls) {
  FakeSession t;
  Screen& sc = t.session.screen;
  SetWindow(sc, 11, 3, 20, 5);  // 10 columns, 3 rows
  // Ten characters fill the first row and "AB" wraps to the second, which leaves the cursor in
  // column 3.
  WriteText(sc, "0123456789AB");
  EXPECT_EQ(WhereX(sc), 3);
  EXPECT_EQ(WhereY(sc), 2);
  // From column 3 the steps go 2, 1, 1, so the X lands in column 1 of window row 2, which is
  // screen cell 11, 4.
  WriteText(sc, "\b\b\bX");  // BS stops at column 1
  EXPECT_EQ(sc.At(11, 4).ch, 'X');
  // The first LF moves to row 3 and the second scrolls, which lifts the X from screen row 4 to row
  // 3. Column 10 lies just left of the window and must stay blank.
  WriteText(sc, "\r\n\n");  // LF at the bottom row scrolls the window only
  EXPECT_EQ(sc.At(11, 3).ch, 'X');
  EXPECT_EQ(sc.At(10, 3).ch, ' ');
  EXPECT_EQ(WhereY(sc), 3);
  // The bell leaves the cursor where it was, so the next glyph goes to column 1 of the bottom row,
  // screen cell 11, 5.
  WriteChar(sc, 7);
  EXPECT_EQ(t.fake.console.bells, 1);
  WriteChar(sc, 1);  // a control code is a glyph
  EXPECT_EQ(sc.At(11, 5).ch, 1);
}

// A bad position is dropped whole and not clamped: 81, 1 changes neither column nor row, although
// its row is valid.
TEST(TextWindow, GotoOutsideTheWindowIsIgnored) {
  FakeSession t;
  Screen& sc = t.session.screen;
  SetWindow(sc, 1, 1, 80, 24);
  GotoXY(sc, 5, 6);
  // The first pair is spelled out because the list needs one element to fix its type.
  for (auto [x, y] : {std::pair{0, 1}, {81, 1}, {1, 25}, {1, 0}}) {
    GotoXY(sc, x, y);
    EXPECT_EQ(WhereX(sc), 5);
    EXPECT_EQ(WhereY(sc), 6);
  }
}

TEST(TextWindow, LinesAndColours) {
  FakeSession t;
  Screen& sc = t.session.screen;
  GotoXY(sc, 1, 2);
  WriteText(sc, "second");
  GotoXY(sc, 1, 1);
  // The row under the cursor and those below move down, so "second" goes from row 2 to row 3. The
  // cursor stays on row 1, and deleting there brings the text back.
  InsertLine(sc);
  EXPECT_EQ(t.Row(3).substr(0, 6), "second");
  DeleteLine(sc);
  EXPECT_EQ(t.Row(2).substr(0, 6), "second");
  GotoXY(sc, 3, 2);
  ClearToEndOfLine(sc);
  EXPECT_EQ(t.Row(2).substr(0, 6), "se    ");
  SetTextColor(sc, 14);
  // 9 keeps 1 in its low three bits, which gives 0x10; with colour 14 the attribute is 0x1E.
  SetTextBackground(sc, 9);  // only the low three bits count
  EXPECT_EQ(sc.attr, 0x1E);
  // 20 gives colour 4 plus the blink bit 0x80, and the background 0x10 stays: 0x94.
  SetTextColor(sc, 16 + 4);  // above 15: low four bits and blink
  EXPECT_EQ(sc.attr, 0x94);
}

// The line's length depends on the digits of the baud rate: 9600 gives 79 characters and 19200
// gives 80, exactly one screen row.
TEST(ScreenPages, StatusLineTextFollowsTheSettings) {
  Settings st;
  EXPECT_EQ(StatusLineText(st), std::string(" Port One : 9600 baud, Even parity, Full duplex, NoEcho   ") +
                                    "    ExitChar=CTL \\   ");
  EXPECT_EQ(StatusLineText(st).size(), 79u);
  st.BaudRate = 19200;
  EXPECT_EQ(StatusLineText(st).size(), 80u);
  // Zero selects the second port; the default setting shows Port One.
  st.ComPort = 0;
  st.Parity = 2;
  st.HalfDuplex = 1;
  st.NoEcho = 0;
  st.IbmXon = 1;
  EXPECT_EQ(StatusLineText(st).substr(0, 67),
            " Port Two : 19200 baud, Mark parity, Half duplex, IBM-Xon      Exit");
  // With both NoEcho and IbmXon off the field falls back to "Standard".
  st.IbmXon = 0;
  EXPECT_NE(StatusLineText(st).find("Standard "), std::string::npos);
}

TEST(ScreenPages, EachPageKeepsItsCellsAndCursor) {
  FakeSession t;
  StartUp(t.session);
  Screen& sc = t.session.screen;
  ClearWindow(sc);
  WriteText(sc, "command text");
  ShowTerminalPage(t.session, t.session.terminal.cursor);
  EXPECT_EQ(sc.bottom, 24);
  EXPECT_EQ(t.Row(1), std::string(80, ' '));
  EXPECT_EQ(sc.At(1, 25).attr, 0x61);
  EXPECT_EQ(t.Row(25).substr(0, 10), " Port One ");
  GotoXY(sc, 7, 3);
  WriteText(sc, "host");
  ShowCommandPage(t.session, t.session.terminal.cursor);
  EXPECT_EQ(t.Row(1).substr(0, 12), "command text");
  EXPECT_EQ(WhereX(sc), 13);
  EXPECT_EQ(sc.attr, 14);
  t.session.settings.BaudRate = 2400;
  ShowTerminalPage(t.session, t.session.terminal.cursor);
  EXPECT_EQ(t.Row(3).substr(6, 4), "host");
  EXPECT_EQ(WhereX(sc), 11);
  EXPECT_EQ(WhereY(sc), 3);
  EXPECT_EQ(t.Row(25).substr(0, 16), " Port One : 2400");
  EXPECT_EQ(t.Row(1), std::string(80, ' '));  // the full 80-column line did not scroll
}

TEST(ScreenPages, WithoutLine25RowIs79BlanksAndTextTurnsWhite) {
  FakeSession t;
  StartUp(t.session);
  t.session.settings.Line25 = 0;
  ShowTerminalPage(t.session, t.session.terminal.cursor);
  for (int c = 1; c <= 79; ++c) EXPECT_EQ(t.session.screen.At(c, 25), (ScreenCell{' ', 0x0F})) << c;
  EXPECT_EQ(t.session.screen.attr & 0x0F, 15);
}

TEST(ScreenPages, NineteenTwoHundredFillsTheRowWithoutScrolling) {
  FakeSession t;
  StartUp(t.session);
  t.session.settings.BaudRate = 19200;
  ShowTerminalPage(t.session, t.session.terminal.cursor);
  EXPECT_EQ(t.Row(25)[79], ' ');
  EXPECT_EQ(t.session.screen.At(80, 25).attr, 0x61);
}

// A run handed to the console at once reads in the transcript as the same
// characters handed over one by one.
TEST(TextWindow, AWrittenRunIsTheSameTranscriptAsItsCharacters) {
  const std::string runs[] = {
      "plain text",
      "text\x9c\xc4\xb3 with code page glyphs",
      "\xdb\xdb leading glyphs",
      "a\r\nline end inside",
      "\nat the start",
      "back\b\bspace",
      "\x01\x1b\x7f controls as glyphs",
      "",
  };
  // The prefixes put the transcript at its start, in the middle of a line and just after a line
  // end before the run comes.
  for (const std::string& prefix : {std::string(), std::string("x"), std::string("\n")}) {
    for (const std::string& run : runs) {
      SCOPED_TRACE(prefix + run);
      Transcript one_by_one, at_once;
      for (char ch : prefix) {
        one_by_one.Written(static_cast<std::uint8_t>(ch));
        at_once.Written(static_cast<std::uint8_t>(ch));
      }
      // The cast keeps codes above 0x7F positive where char is signed.
      for (char ch : run) one_by_one.Written(static_cast<std::uint8_t>(ch));
      at_once.WrittenRun(reinterpret_cast<const std::uint8_t*>(run.data()), run.size());
      one_by_one.RowChanged();  // what follows a row depends on where the line stands
      at_once.RowChanged();
      EXPECT_EQ(at_once.text(), one_by_one.text());
    }
  }
}

// WriteRun takes what fits before the window's last column and leaves the
// cells, the cursor and the transcript as WriteChar would.
TEST(TextWindow, WriteRunIsWriteCharUpToTheLastColumn) {
  const std::string text(100, 'q');
  // Starts on both sides of the limit: from column 78 two characters fit, from 79 one, and from 80
  // none.
  for (int start : {1, 40, 78, 79, 80}) {
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{100}}) {
      SCOPED_TRACE(testing::Message() << "column " << start << ", " << count << " characters");
      FakeSession a, b;
      for (FakeSession* f : {&a, &b}) {
        SetWindow(f->session.screen, 1, 1, 80, 24);
        GotoXY(f->session.screen, start, 3);
        SetTextColor(f->session.screen, 14);
      }
      const std::size_t taken =
          WriteRun(a.session.screen, reinterpret_cast<const std::uint8_t*>(text.data()), count);
      EXPECT_EQ(taken, std::min<std::size_t>(count, static_cast<std::size_t>(80 - start)));
      // The second session gets exactly as many characters as were taken, so any difference comes
      // from the way they were written.
      for (std::size_t i = 0; i < taken; ++i) WriteChar(b.session.screen, 'q');
      EXPECT_EQ(a.session.screen.cells, b.session.screen.cells);
      EXPECT_EQ(WhereX(a.session.screen), WhereX(b.session.screen));
      EXPECT_EQ(WhereY(a.session.screen), WhereY(b.session.screen));
      EXPECT_EQ(a.fake.Output(), b.fake.Output());
    }
  }
}

TEST(TextWindow, PutCellWritesOneCellAsItIs) {
  FakeSession t;
  Screen& sc = t.session.screen;
  SetWindow(sc, 1, 1, 80, 24);
  GotoXY(sc, 5, 6);
  // Codes 7 and 10 would ring and move the cursor if written as text; here they must land as plain
  // glyphs.
  const ScreenCell bell{7, 0x1E}, lf{10, 0x61};
  PutCell(sc, 80, 24, bell);  // the last cell: no wrap, no scroll, no bell
  PutCell(sc, 1, 1, lf);
  EXPECT_EQ(sc.At(80, 24), bell);
  EXPECT_EQ(sc.At(1, 1), lf);
  EXPECT_EQ(sc.At(1, 2), (ScreenCell{' ', 7}));
  EXPECT_EQ(t.fake.console.bells, 0);
  // The cursor stays at 5, 6, so cells can be placed without saving and restoring it.
  EXPECT_EQ(WhereX(sc), 5);
  EXPECT_EQ(WhereY(sc), 6);
  PutCell(sc, 1, 25, bell);  // row 25 is outside this window
  PutCell(sc, 81, 1, bell);
  // Columns 0 and 81 are refused; an unchecked 81 could spill into the next row, which is why cell
  // 1, 2 is looked at again.
  PutCell(sc, 0, 1, bell);
  EXPECT_EQ(sc.At(1, 25), (ScreenCell{' ', 7}));
  EXPECT_EQ(sc.At(1, 2), (ScreenCell{' ', 7}));
}

TEST(ScreenPages, CursorShapeScanLines) {
  FakeSession t;
  StartUp(t.session);
  SetCursorShape(t.session, true);
  EXPECT_EQ(t.session.pages.cursor_start_line, 1);
  EXPECT_EQ(t.session.pages.cursor_end_line, 7);
  EXPECT_TRUE(t.fake.console.block_cursor);
  t.session.pages.Mono = true;
  SetCursorShape(t.session, false);
  EXPECT_EQ(t.session.pages.cursor_start_line, 11);
  EXPECT_EQ(t.session.pages.cursor_end_line, 12);
  EXPECT_FALSE(t.fake.console.block_cursor);
}

// Screen events spelt as characters: '^' the region scrolled up, 'v' down,
// '|' the cursor went to another row, '#' a clear; anything else is written.
std::string TranscriptOf(std::string_view events) {
  Transcript t;
  for (char e : events) {
    switch (e) {
      case '^': t.Scrolled(true); break;
      case 'v': t.Scrolled(false); break;
      case '|': t.RowChanged(); break;
      case '#': t.Cleared(); break;
      default: t.Written(static_cast<std::uint8_t>(e));
    }
  }
  return t.text();
}

// The row a scroll up moves away is a line, as if a line feed had ended it
// without scrolling; a scroll down only leaves the row.
TEST(Transcript, AScrollUpEndsALineAsALineFeedDoes) {
  EXPECT_EQ(TranscriptOf("23\r^24\r^25\r^"), "23\n24\n25\n");
  EXPECT_EQ(TranscriptOf("one\r^\r^two\r^"), "one\n\ntwo\n");  // a blank line stays
  EXPECT_EQ(TranscriptOf("top v|next"), "top \nnext");
  EXPECT_EQ(TranscriptOf("vv"), "");
  for (std::string_view before : {"", "text", "text\n", "text|", "#", "text\r"}) {
    for (std::string_view after : {"", "more", "^", "\nmore", "|more"}) {
      SCOPED_TRACE(std::string(before) + "[scroll]" + std::string(after));
      EXPECT_EQ(TranscriptOf(std::string(before) + "^" + std::string(after)),
                TranscriptOf(std::string(before) + "\n" + std::string(after)));
      EXPECT_EQ(TranscriptOf(std::string(before) + "v" + std::string(after)),
                TranscriptOf(std::string(before) + "|" + std::string(after)));
    }
  }
}

// Host lines fed to the terminal: once the cursor stands on the bottom margin
// every line end scrolls the page, and each line still is one of the transcript.
TEST(Transcript, TerminalLinesStayLinesWhenThePageScrolls) {
  struct Case {
    const char* name;
    std::string setup, host, expected;
  };
  std::string numbers, numbered_lines, blank_lines, numbered_blank;
  for (int i = 1; i <= 60; ++i) {
    numbers += std::to_string(i) + "\r\n";
    numbered_lines += std::to_string(i) + "\n";
    blank_lines += "line " + std::to_string(i) + "\r\n\r\n";
    numbered_blank += "line " + std::to_string(i) + "\n\n";
  }
  const Case cases[] = {
      {"line ends", "", numbers, numbered_lines},
      {"blank lines between", "", blank_lines, numbered_blank},
      {"a line feed alone at the bottom", Esc("[24;1H"), "a\r\nb\nc\r\n", "a\nb\nc\n"},
      {"next line at the bottom", Esc("[24;1H") + "x", Esc("E") + "y" + Esc("E") + "z", "\ny\nz"},
      {"reverse index at the top", Esc("[1;1H") + "top", Esc("M") + "new", "\nnew"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSession t;
    t.Feed(c.setup);
    const std::size_t before = t.Output().size();
    t.Feed(c.host);
    EXPECT_EQ(t.Output().substr(before), c.expected);
  }
}

// A line wider than the page wraps onto the next row: at the bottom that
// row comes by a scroll, and the transcript reads as it does higher up.
TEST(Transcript, AWrappedLineReadsTheSameAtTheBottomAsAbove) {
  std::string at[2];
  for (int i = 0; i < 2; ++i) {
    TerminalSession t;
    t.Feed(Esc("[?3h") + Esc("[?7h") + Esc(i == 0 ? "[5;1H" : "[24;1H") + "x\r\n");
    const std::size_t before = t.Output().size();
    t.Feed(std::string(100, 'w') + "\r\n");
    at[i] = t.Output().substr(before);
  }
  EXPECT_EQ(at[1], at[0]);
  EXPECT_EQ(std::count(at[1].begin(), at[1].end(), '\n'), 2) << at[1];
  EXPECT_TRUE(at[1].ends_with("\n" + std::string(20, 'w') + "\n")) << at[1];
}

}  // namespace
