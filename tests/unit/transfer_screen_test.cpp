/*
 * Exercises the progress line of a transfer, the key hint and the choice of the row where later
 * output starts. The tests drive a fake session with a clock they advance by hand and read whole
 * screen rows back. A meter is started for each file, offered figures through updates and finished
 * once at the end; between writes it keeps the newest figures, which finishing then shows.
 */
#include "kermit/transfer_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text_utils.h"
#include "fake_session.h"

namespace {

// The time left is the remaining bytes divided by the rate, rounded up to whole seconds: 1500
// bytes at 250 a second give 0:06, and 999900 at 100 give 9999 seconds, or 2:46:39. Without
// elapsed time or without bytes there is no rate to show. A total of -1 means that the size is
// unknown.
TEST(MeterText, BytesRateAndTimeLeft) {
  struct Case {
    std::int64_t done, total, elapsed_ms;
    std::string text;
  };
  const Case cases[] = {
      {0, 2000, 0, "Transferred 0 of 2000 Bytes"},  // no rate before the first byte
      {500, 2000, 0, "Transferred 500 of 2000 Bytes"},
      {500, 2000, 2000, "Transferred 500 of 2000 Bytes at 250 Bytes/s, 0:06 left"},
      {2000, 2000, 8000, "Transferred 2000 of 2000 Bytes at 250 Bytes/s, 0:00 left"},
      {1000, 1001, 1000, "Transferred 1000 of 1001 Bytes at 1000 Bytes/s, 0:01 left"},  // rounded up
      {1000, 1000000, 1000, "Transferred 1000 of 1000000 Bytes at 1000 Bytes/s, 16:39 left"},
      {100, 1000000, 1000, "Transferred 100 of 1000000 Bytes at 100 Bytes/s, 2:46:39 left"},
      {300, -1, 2000, "Transferred 300 Bytes at 150 Bytes/s"},  // no total: no time left
      {0, -1, 2000, "Transferred 0 Bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(MeterText(c.done, c.total, c.elapsed_ms), c.text) << c.text;
}

TEST(TransferMeter, WrittenAtMostEveryIntervalOnItsRowWithTheCursorKept) {
  FakeSession t;
  Session& s = t.session;
  ClearWindow(s.screen);
  GotoXY(s.screen, 44, 6);
  TransferMeter m;
  UpdateMeter(s, m, 10, 100);
  EXPECT_EQ(t.Row(3), std::string(80, ' '));  // no file yet
  StartMeter(s, m);
  int writes = 0;
  std::string last;
  for (int i = 1; i <= 100; ++i) {  // one update offered every 10 ms for a second
    t.fake.clock.Advance(10);
    UpdateMeter(s, m, i, 100);
    if (t.Row(3) != last) ++writes;
    last = t.Row(3);
    EXPECT_EQ(WhereX(s.screen), 44);
    EXPECT_EQ(WhereY(s.screen), 6);
  }
  EXPECT_EQ(writes, 4);  // at 10 ms, then every 250 ms: 260, 510, 760
  // The row still holds the update of 760 ms: 76 bytes at 100 a second, with 24 left, which rounds
  // up to one second.
  EXPECT_EQ(t.Row(3), PadRight("         Transferred 76 of 100 Bytes at 100 Bytes/s, 0:01 left", 80));
  // If the rate were taken at the finish instead, 100 bytes over 6 seconds would show as about 16
  // a second.
  t.fake.clock.Advance(5000);
  FinishMeter(s, m);  // the last figures, with the rate as it was when they came
  EXPECT_EQ(t.Row(3), PadRight("         Transferred 100 of 100 Bytes at 100 Bytes/s, 0:00 left", 80));
  UpdateMeter(s, m, 50, 100);  // over: nothing more
  EXPECT_EQ(t.Row(3), PadRight("         Transferred 100 of 100 Bytes at 100 Bytes/s, 0:00 left", 80));
}

// Starting the next file must not reset the write interval, or every small file would write once.
// Updates come at 5, 15, 25 ms and so on, and those at 5, 255, 505 and 755 ms are written. The
// rate does start afresh with each file: 10 bytes in 5 ms are 2000 a second.
TEST(TransferMeter, TheLimitHoldsAcrossTheFilesOfABatch) {
  FakeSession t;
  Session& s = t.session;
  ClearWindow(s.screen);
  TransferMeter m;
  const int before = t.OutputCount("Transferred ");
  for (int file = 0; file < 100; ++file) {  // a hundred small files in a second
    StartMeter(s, m);
    t.fake.clock.Advance(5);
    UpdateMeter(s, m, 10, 10);
    t.fake.clock.Advance(5);
  }
  FinishMeter(s, m);
  EXPECT_EQ(t.OutputCount("Transferred ") - before, 5);  // 4 in the second, and the last file's figures
  EXPECT_EQ(t.Row(3), PadRight("         Transferred 10 of 10 Bytes at 2000 Bytes/s, 0:00 left", 80));
}

// In line mode the row stays blank. Either way the cursor must end at the top left corner.
TEST(KeyHint, OnlyWhenKeysAreRead) {
  for (bool line_mode : {true, false}) {
    FakeSession t;
    t.fake.console.line_mode = line_mode;
    ClearWindow(t.session.screen);
    ShowKeyHint(t.session);
    EXPECT_EQ(t.Row(1), line_mode ? std::string(80, ' ')
                                  : PadRight("         Keys: Ctrl-X file, Ctrl-Z batch, Ctrl-C quit, Ctrl-E abort", 80));
    EXPECT_EQ(WhereY(t.session.screen), 1);
    EXPECT_EQ(WhereX(t.session.screen), 1);
  }
}

// The wanted row is the larger of the cursor's row and the row below the lowest text. With text on
// row 6 and the cursor on row 5 that is 7; with text on row 4 and the cursor already on row 8 it
// stays 8.
TEST(StartBelowWritten, FreshRowBelowTheLowestText) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> rows;  // text written at column 10 of a row
    int cursor_col, cursor_row;
    int want_row;
  };
  const Case cases[] = {
      {"cursor above the lowest text", {{5, "count"}, {6, "size"}}, 40, 5, 7},
      {"cursor after text on the lowest row", {{9, "done"}}, 14, 9, 10},
      {"cursor already on the fresh row", {{9, "done"}}, 1, 10, 10},
      {"cursor below a blank line it wrote", {{4, "x"}}, 1, 8, 8},
      {"nothing written", {}, 1, 1, 1},
  };
  for (const auto& c : cases) {
    FakeSession t;
    Screen& sc = t.session.screen;
    ClearWindow(sc);
    for (const auto& [row, text] : c.rows) {
      GotoXY(sc, 10, row);
      WriteText(sc, text);
    }
    GotoXY(sc, c.cursor_col, c.cursor_row);
    StartBelowWritten(t.session);
    EXPECT_EQ(WhereX(sc), 1) << c.what;
    EXPECT_EQ(WhereY(sc), c.want_row) << c.what;
  }
}

TEST(StartBelowWritten, ScrollsWhenTheLowestTextIsOnTheLastRow) {
  FakeSession t;
  Screen& sc = t.session.screen;
  ClearWindow(sc);
  GotoXY(sc, 1, 24);
  WriteText(sc, "next to last");
  GotoXY(sc, 1, 25);
  WriteText(sc, "last");
  // The cursor is moved up to row 2 to show that the text decides. Below row 25 there is no row,
  // so the window scrolls by one and the cursor takes the emptied last row.
  GotoXY(sc, 1, 2);
  StartBelowWritten(t.session);
  EXPECT_EQ(WhereY(sc), 25);
  EXPECT_EQ(WhereX(sc), 1);
  EXPECT_EQ(t.Row(23), PadRight("next to last", 80));
  EXPECT_EQ(t.Row(24), PadRight("last", 80));
  EXPECT_EQ(t.Row(25), std::string(80, ' '));
}

}  // namespace
