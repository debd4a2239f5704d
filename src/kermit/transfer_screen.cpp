#include "kermit/transfer_screen.h"

#include <algorithm>

namespace {

constexpr int kColumn = 10;
// Columns 10 to 79: a shorter text leaves no trace of a longer one, and the
// last column is never written, so the cursor never wraps to the next row.
constexpr std::size_t kWidth = 70;

// Writes on a row of its own and puts the cursor back, so the progress
// screen's own lines still go where the cursor stood.
void WriteAside(Session& s, int row, std::string text) {
  text.resize(kWidth, ' ');
  const int col = WhereX(s.screen), at = WhereY(s.screen);
  GotoXY(s.screen, kColumn, row);
  Write(s, text);
  GotoXY(s.screen, col, at);
}

std::string Duration(std::int64_t seconds) {
  const std::int64_t h = seconds / 3600, m = seconds / 60 % 60, sec = seconds % 60;
  auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return h > 0 ? std::to_string(h) + ":" + two(m) + ":" + two(sec) : std::to_string(m) + ":" + two(sec);
}

bool RowBlank(const Screen& sc, int row) {
  for (int c = sc.left; c <= sc.right; ++c)
    if (sc.At(c, row).ch != ' ' && sc.At(c, row).ch != 0) return false;
  return true;
}

}  // namespace

void ShowKeyHint(Session& s) {
  if (s.platform.console.LineMode()) return;
  WriteAside(s, kKeyHintRow, "Keys: Ctrl-X file, Ctrl-Z batch, Ctrl-C quit, Ctrl-E abort");
}

void StartMeter(Session& s, TransferMeter& m) {
  m.active = m.stale = true;
  m.started_ms = m.done_ms = s.platform.clock.NowMs();
  m.done = 0;
  m.total = -1;
}

namespace {

void WriteMeter(Session& s, TransferMeter& m) {
  m.stale = false;
  m.written = true;
  m.written_ms = s.platform.clock.NowMs();
  WriteAside(s, kMeterRow, MeterText(m.done, m.total, m.done_ms - m.started_ms));
}

}  // namespace

void UpdateMeter(Session& s, TransferMeter& m, std::int64_t done, std::int64_t total) {
  if (!m.active) return;
  m.stale = m.stale || done != m.done || total != m.total;
  m.done = done;
  m.total = total;
  m.done_ms = s.platform.clock.NowMs();
  if (m.written && m.done_ms - m.written_ms < kMeterIntervalMs) return;
  WriteMeter(s, m);
}

void FinishMeter(Session& s, TransferMeter& m) {
  if (!m.active) return;
  if (m.stale) WriteMeter(s, m);
  m.active = false;
}

std::string MeterText(std::int64_t done, std::int64_t total, std::int64_t elapsed_ms) {
  std::string t = "Transferred " + std::to_string(done);
  if (total >= 0) t += " of " + std::to_string(total);
  t += " Bytes";
  if (done <= 0 || elapsed_ms <= 0) return t;  // no rate yet
  t += " at " + std::to_string(done * 1000 / elapsed_ms) + " Bytes/s";
  if (total >= 0) {
    const std::int64_t left_ms = std::max<std::int64_t>(total - done, 0) * elapsed_ms / done;
    t += ", " + Duration((left_ms + 999) / 1000) + " left";
  }
  return t;
}

void StartBelowWritten(Session& s) {
  Screen& sc = s.screen;
  int last = sc.top - 1;
  for (int r = sc.bottom; r >= sc.top; --r) {
    if (!RowBlank(sc, r)) {
      last = r;
      break;
    }
  }
  const int row = std::max(last + 1, sc.col > sc.left ? sc.row + 1 : sc.row);
  if (row <= sc.bottom) {
    GotoXY(sc, 1, row - sc.top + 1);
    return;
  }
  GotoXY(sc, 1, sc.bottom - sc.top + 1);
  WriteLn(s);  // scrolls the window by one row
}
