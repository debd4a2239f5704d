/*
 * Paints a file transfer's progress at fixed rows of the screen and puts its closing text below
 * them. Events come in through the TransferScreen overrides: counters and names jump to their own
 * cells, while the key hint and the byte meter go through WriteAside, which puts the cursor back.
 * The meter keeps its state in a TransferMeter: StartMeter opens it for each file, UpdateMeter
 * does nothing before that, and FinishMeter flushes and closes it. StartBelowWritten finds the
 * free row by reading the screen's own cells, so it needs no record of what was written.
 */
#include "kermit/transfer_screen.h"

#include <algorithm>


namespace {

constexpr int kColumn = 10;
// Columns 10 to 79: a shorter text leaves no trace of a longer one, and the
// last column is never written, so the cursor never wraps to the next row.
constexpr std::size_t kWidth = 70;
// The first column after the labels: " Number of Retries      = " is 26 characters from column 10,
// so the count starts at 36. The 34-character receive labels put theirs at 44. A label that
// changes length moves its column too.
constexpr int kSendCountColumn = 36;
constexpr int kReceiveCountColumn = 44;
// The row below the receive counters, where a file's interruption is reported.
constexpr int kInterruptedRow = 7;

// Writes on a row of its own and puts the cursor back, so the progress
// screen's own lines still go where the cursor stood.
void WriteAside(Machine& s, int row, std::string text) {
  // Pads a short text and also cuts one longer than 70 characters.
  text.resize(kWidth, ' ');
  const int col = WhereX(s.screen), at = WhereY(s.screen);
  GotoXY(s.screen, kColumn, row);
  Write(s, text);
  GotoXY(s.screen, col, at);
}

// Hours appear only when there are some: 65 gives "1:05", 3725 gives "1:02:05".
std::string Duration(std::int64_t seconds) {
  const std::int64_t h = seconds / 3600, m = seconds / 60 % 60, sec = seconds % 60;
  auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return h > 0 ? std::to_string(h) + ":" + two(m) + ":" + two(sec) : std::to_string(m) + ":" + two(sec);
}

bool RowBlank(const Screen& sc, int row) {
  // Takes window edges and rows as absolute screen positions. A cell holding 0 counts as blank,
  // like a space.
  for (int c = sc.left; c <= sc.right; ++c)
    if (sc.At(c, row).ch != ' ' && sc.At(c, row).ch != 0) return false;
  return true;
}

}  // namespace

void ShowKeyHint(Machine& s) {
  if (s.platform.console.LineMode()) return;
  WriteAside(s, kKeyHintRow, "Keys: Ctrl-X file, Ctrl-Z batch, Ctrl-C quit, Ctrl-E abort");
}

void StartMeter(Machine& s, TransferMeter& m) {
  // Stale from the start, so a transfer that ends before any UpdateMeter still gets its row from
  // FinishMeter. Figures of the previous file that were never written are dropped here.
  m.active = m.stale = true;
  m.started_ms = m.done_ms = s.platform.clock.NowMs();
  m.done = 0;
  m.total = -1;
}

namespace {

void WriteMeter(Machine& s, TransferMeter& m) {
  m.stale = false;
  m.written = true;
  m.written_ms = s.platform.clock.NowMs();
  WriteAside(s, kMeterRow, MeterText(m.done, m.total, m.done_ms - m.started_ms));
}

}  // namespace

void UpdateMeter(Machine& s, TransferMeter& m, std::int64_t done, std::int64_t total) {
  if (!m.active) return;
  // Once set, stale stays set until a write, so figures held back by the interval are not
  // forgotten when the same ones are offered again.
  m.stale = m.stale || done != m.done || total != m.total;
  m.done = done;
  m.total = total;
  m.done_ms = s.platform.clock.NowMs();
  // After a write at 1000 ms, an update at 1200 is only remembered and one at 1250 is written. The
  // very first write does not wait.
  if (m.written && m.done_ms - m.written_ms < kMeterIntervalMs) return;
  WriteMeter(s, m);
}

void FinishMeter(Machine& s, TransferMeter& m) {
  if (!m.active) return;
  if (m.stale) WriteMeter(s, m);
  m.active = false;
}

std::string MeterText(std::int64_t done, std::int64_t total, std::int64_t elapsed_ms) {
  std::string t = "Transferred " + std::to_string(done);
  if (total >= 0) t += " of " + std::to_string(total);
  t += " Bytes";
  // Also keeps both divisions below from dividing by zero.
  if (done <= 0 || elapsed_ms <= 0) return t;  // no rate yet
  t += " at " + std::to_string(done * 1000 / elapsed_ms) + " Bytes/s";
  if (total >= 0) {
    // 500 of 2000 bytes in 2000 ms leave 1500 * 2000 / 500 = 6000 ms, shown as 0:06. Part of a
    // second rounds up, and more bytes than the total give 0:00 instead of a negative time.
    const std::int64_t left_ms = std::max<std::int64_t>(total - done, 0) * elapsed_ms / done;
    t += ", " + Duration((left_ms + 999) / 1000) + " left";
  }
  return t;
}

void StartBelowWritten(Machine& s) {
  Screen& sc = s.screen;
  // Stands for a wholly blank window: last + 1 is then the top row.
  int last = sc.top - 1;
  for (int r = sc.bottom; r >= sc.top; --r) {
    if (!RowBlank(sc, r)) {
      last = r;
      break;
    }
  }
  // A cursor past the left edge means its row is in use, even if only blanks were written there.
  // With text down to row 9 and the cursor in column 5 of row 12, the result is row 13.
  const int row = std::max(last + 1, sc.col > sc.left ? sc.row + 1 : sc.row);
  if (row <= sc.bottom) {
    // The row is absolute here, while GotoXY counts from the window's top.
    GotoXY(sc, 1, row - sc.top + 1);
    return;
  }
  GotoXY(sc, 1, sc.bottom - sc.top + 1);
  WriteLn(s);  // scrolls the window by one row
}

std::string Visible(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Without the cast, bytes from 128 up could be negative and pass for control characters; they
    // go through unchanged.
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) {
      out += '^';
      // Flipping bit 6 gives the caret letter: 7 becomes G, 27 becomes [, and 127 becomes ?.
      out += static_cast<char>(u ^ 64);
    } else {
      out += c;
    }
  }
  return out;
}

void ShowErrorPacket(Machine& s, std::string_view text) {
  WriteLn(s, " ");
  WriteLn(s, " Error Packet >>>> " + Visible(text));
}

namespace {

void WriteAt(Machine& s, int col, int row, std::string_view text) {
  GotoXY(s.screen, col, row);
  Write(s, text);
}

void WriteLnAt(Machine& s, int col, int row, std::string_view text) {
  GotoXY(s.screen, col, row);
  WriteLn(s, text);
}

// A name from the peer as it may go to the screen: its control characters
// are left out.
std::string Shown(std::string_view name) {
  std::string out;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u != 127) out += c;
  }
  return out;
}

// Bytes read as a share of the size, rounded half up; an empty file is whole.
std::int64_t Percent(std::int64_t done, std::int64_t size) {
  if (size <= 0) return 100;
  // 1 of 8 gives 208 / 16 = 13. Rounding lets 199 of 200 read as 100 before the last byte is done.
  return (done * 200 + size) / (size * 2);
}

void WriteBelow(Machine& s, std::string_view text) {
  StartBelowWritten(s);
  WriteLn(s, text);
}

// A file that was not open had nothing to close, so that result is not reported as an error.
bool CloseFailed(int result) { return result != kResultOk && result != kResultFileNotOpen; }

}  // namespace

void TransferScreen::Retry(int count) {
  // Writes label and number together; the blanks after them wipe digits left by a longer count.
  WriteAt(m_, 10, 5, " Number of Retries      = " + std::to_string(count) + "  ");
}

void TransferScreen::RetriesExhausted() { WriteLn(m_, "retries exhausted "); }

void TransferScreen::NaksExhausted() { WriteBelow(m_, " Last of NAK. No more Retries "); }

void TransferScreen::ErrorPacket(std::string_view text) {
  // ReceiveCounters leaves the cursor on row 7, where other text may stand, so the error first
  // moves below everything. On the send screen it goes where the cursor is.
  if (receiving_) StartBelowWritten(m_);
  ShowErrorPacket(m_, text);
}

void TransferScreen::SendStarted() {
  Machine& s = m_;
  // The labels are written once after clearing; later events fill in only the numbers behind them.
  ClearWindow(s.screen);
  WriteAt(s, 10, 4, " Number of Packets Sent = ");
  WriteAt(s, 10, 5, " Number of Retries      = ");
  ShowKeyHint(s);
}

void TransferScreen::RetriesSoFar(int count) { WriteAt(m_, kSendCountColumn, 5, std::to_string(count)); }

void TransferScreen::SendingFile(std::string_view local, std::string_view remote) {
  last_file_ = local;
  // The blanks at the end cover the tail of a longer name from the previous file.
  WriteAt(m_, 10, 2, " Sending file " + std::string(local) + " as " + std::string(remote) + std::string(35, ' '));
}

void TransferScreen::SendFileSize(std::uint32_t size) {
  WriteAt(m_, 10, 6, " File size " + std::to_string(size) + " Bytes");
  // SendProgress writes only the percentage, so this label must be there first.
  WriteAt(m_, 10, 7, " Amount Transmitted     = ");
}

void TransferScreen::SendProgress(std::int32_t packets, std::int64_t done, std::int64_t size) {
  WriteAt(m_, kSendCountColumn, 4, std::to_string(packets));
  // The blanks let "5 %" of a new file cover "100 %" of the last one.
  WriteAt(m_, kSendCountColumn, 7, std::to_string(Percent(done, size)) + " %   ");
}

// Shares row 8 with the outcome line of FileSent.
void TransferScreen::SendFailure(std::string_view why) { WriteLnAt(m_, 10, 8, why); }

void TransferScreen::FileSent(std::string_view local, std::string_view remote, FileOutcome outcome,
                              int close_result, std::int64_t sent_bytes) {
  Machine& s = m_;
  if (CloseFailed(close_result)) WriteLn(s, "Error File Close -" + std::to_string(close_result));
  std::string line = "File " + std::string(local);
  // Only Changed uses sent_bytes; the other outcomes ignore it.
  switch (outcome) {
    case FileOutcome::Whole: line += " has been sent as " + std::string(remote) + std::string(30, ' '); break;
    case FileOutcome::Cut: line += " Partially sent as " + std::string(remote) + std::string(30, ' '); break;
    case FileOutcome::Changed:
      line += " changed while sent: its first " + std::to_string(sent_bytes) + " Bytes went as " +
              std::string(remote);
      break;
  }
  // To the row's end at least: a shorter line leaves nothing of a longer one.
  if (line.size() < kWidth) line.resize(kWidth, ' ');
  WriteLnAt(s, 10, 8, line);
}

void TransferScreen::SendEnded(SendOutcome outcome) {
  // The text is kept as well as shown, so LastOutcome can still give it after the screen has moved
  // on.
  switch (outcome) {
    case SendOutcome::Complete: last_outcome_ = "Sending FILEs completed OK "; break;
    case SendOutcome::Interrupted: last_outcome_ = "Sending FILEs terminated due to manual Interruption "; break;
    case SendOutcome::FileChanged: last_outcome_ = "Sending FILEs ended - a file changed while being sent "; break;
  }
  WriteLnAt(m_, 10, 9, last_outcome_);
}

void TransferScreen::SendAborted(int close_result) {
  // Goes where the cursor stands, before the jump to row 9.
  if (CloseFailed(close_result)) WriteLn(m_, " Error closing file - " + std::to_string(close_result));
  last_outcome_ = "SENDing files ABORTED";
  WriteLnAt(m_, 10, 9, last_outcome_);
}

void TransferScreen::ReceiveRequest(std::string_view remote_name) {
  WriteLn(m_, "Filenames=" + std::string(remote_name) + " length =" + std::to_string(remote_name.size()));
}

void TransferScreen::ReceiveCommand(std::string_view arguments) {
  WriteLn(m_, " RECEIVE file command . " + std::string(arguments));
}

void TransferScreen::ReceiveStarted() {
  Machine& s = m_;
  // From here on ErrorPacket looks for a free row before it writes.
  receiving_ = true;
  ClearWindow(s.screen);
  WriteAt(s, 10, 4, "Number of Data Packets Received = ");
  WriteAt(s, 10, 5, "Number of Nak  responses sent   = ");
  WriteAt(s, 10, 6, "Number of Bytes received        = ");
  ShowKeyHint(s);
}

void TransferScreen::ReceiveCounters(std::int32_t data_packets, int naks, std::int64_t bytes) {
  WriteAt(m_, kReceiveCountColumn, 4, std::to_string(data_packets));
  WriteAt(m_, kReceiveCountColumn, 5, std::to_string(naks));
  // The line end leaves the cursor at the start of row 7, below the counters.
  WriteLnAt(m_, kReceiveCountColumn, 6, std::to_string(bytes) + "        ");
}

void TransferScreen::ReceivingFile(std::string_view peer_name, std::string_view local) {
  last_file_ = local;
  // Only the peer's name is filtered through Shown; the local name is written as given.
  WriteLnAt(m_, 10, 2, "Receiving file " + Shown(peer_name) + " as " + std::string(local) + std::string(26, ' '));
}

void TransferScreen::NoFreeName(std::string_view local) {
  WriteLnAt(m_, 10, 2, " No free name left for " + std::string(local) + "; nothing written ");
}

void TransferScreen::CannotCreate() {
  WriteLnAt(m_, 5, 7, " Unable to Open output file.       ");
  WriteLn(m_, " Possibly the Directory is  Full   ");
}

// Always on the same row, so repeated reports of one file stay one line and
// the closing line, written below, never lands on top of it.
void TransferScreen::ReceiveInterrupted(std::string_view peer_name, std::string_view local) {
  Machine& s = m_;
  GotoXY(s.screen, 1, kInterruptedRow);
  // The line below carries no padding, so an older, longer report must be cleared first.
  ClearToEndOfLine(s.screen);
  WriteLn(s, "Receiving file " + Shown(peer_name) + " as " + std::string(local) + " Interrupted");
}

void TransferScreen::ReceiveFailure(std::string_view why) { WriteBelow(m_, why); }

void TransferScreen::ReceiveEnded(bool complete) {
  last_outcome_ = complete ? "Receiving files completed OK." : "Receiving Files terminated by manual interruption";
  WriteBelow(m_, last_outcome_);
}

void TransferScreen::ReceiveAborted(std::string_view remote_name) {
  // One search is enough: the lines that follow run on from the row it finds.
  StartBelowWritten(m_);
  WriteLn(m_, " ");
  last_outcome_ = "RECEIVEing file(s)  " + std::string(remote_name) + " ABORTED";
  WriteLn(m_, last_outcome_);
}

void TransferScreen::ReceiveCloseFailure(int close_result) {
  if (CloseFailed(close_result)) WriteLn(m_, "Close File IoResult =" + std::to_string(close_result));
}
