#include "kermit/transfer_screen.h"

#include <algorithm>

#include "kermit/packet_frame.h"

namespace {

constexpr int kColumn = 10;
// Columns 10 to 79: a shorter text leaves no trace of a longer one, and the
// last column is never written, so the cursor never wraps to the next row.
constexpr std::size_t kWidth = 70;
constexpr int kSendCountColumn = 36;
constexpr int kReceiveCountColumn = 44;
// The row below the receive counters, where a file's interruption is reported.
constexpr int kInterruptedRow = 7;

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

std::string Visible(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) {
      out += '^';
      out += static_cast<char>(u ^ 64);
    } else {
      out += c;
    }
  }
  return out;
}

void ShowErrorPacket(Session& s) {
  WriteLn(s, " ");
  WriteLn(s, " Error Packet >>>> " + Visible(DataText(s.packet.InPacket)));
}

namespace {

void WriteAt(Session& s, int col, int row, std::string_view text) {
  GotoXY(s.screen, col, row);
  Write(s, text);
}

void WriteLnAt(Session& s, int col, int row, std::string_view text) {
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
  return (done * 200 + size) / (size * 2);
}

void WriteBelow(Session& s, std::string_view text) {
  StartBelowWritten(s);
  WriteLn(s, text);
}

bool CloseFailed(int result) { return result != kResultOk && result != kResultFileNotOpen; }

}  // namespace

void ShowSendScreen(Session& s) {
  ClearWindow(s.screen);
  WriteAt(s, 10, 4, " Number of Packets Sent = ");
  WriteAt(s, 10, 5, " Number of Retries      = ");
  ShowKeyHint(s);
}

void ShowRetryCount(Session& s) { WriteAt(s, kSendCountColumn, 5, std::to_string(s.packet.RetryCount)); }

void ShowRetry(Session& s) {
  WriteAt(s, 10, 5, " Number of Retries      = " + std::to_string(s.packet.RetryCount) + "  ");
}

void ShowRetriesExhausted(Session& s) { WriteLn(s, "retries exhausted "); }

void ShowSendingFile(Session& s, std::string_view local, std::string_view remote) {
  s.packet.LastFile = local;
  WriteAt(s, 10, 2, " Sending file " + std::string(local) + " as " + std::string(remote) + std::string(35, ' '));
}

void ShowSendFileSize(Session& s, std::uint32_t size) {
  WriteAt(s, 10, 6, " File size " + std::to_string(size) + " Bytes");
  WriteAt(s, 10, 7, " Amount Transmitted     = ");
}

void ShowSendProgress(Session& s, std::int32_t packets, std::int64_t done, std::int64_t size) {
  WriteAt(s, kSendCountColumn, 4, std::to_string(packets));
  WriteAt(s, kSendCountColumn, 7, std::to_string(Percent(done, size)) + " %   ");
}

void ShowSendFailure(Session& s, std::string_view why) { WriteLnAt(s, 10, 8, why); }

void ShowFileSent(Session& s, std::string_view local, std::string_view remote, FileOutcome outcome,
                  int close_result, std::int64_t sent_bytes) {
  if (CloseFailed(close_result)) WriteLn(s, "Error File Close -" + std::to_string(close_result));
  std::string line = "File " + std::string(local);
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

void ShowSendOutcome(Session& s, SendOutcome outcome) {
  switch (outcome) {
    case SendOutcome::Complete: s.packet.LastOutcome = "Sending FILEs completed OK "; break;
    case SendOutcome::Interrupted: s.packet.LastOutcome = "Sending FILEs terminated due to manual Interruption "; break;
    case SendOutcome::FileChanged: s.packet.LastOutcome = "Sending FILEs ended - a file changed while being sent "; break;
  }
  WriteLnAt(s, 10, 9, s.packet.LastOutcome);
}

void ShowSendAborted(Session& s, int close_result) {
  if (CloseFailed(close_result)) WriteLn(s, " Error closing file - " + std::to_string(close_result));
  s.packet.LastOutcome = "SENDing files ABORTED";
  WriteLnAt(s, 10, 9, s.packet.LastOutcome);
}

void ShowReceiveRequest(Session& s, std::string_view remote_name) {
  WriteLn(s, "Filenames=" + std::string(remote_name) + " length =" + std::to_string(remote_name.size()));
}

void ShowReceiveCommand(Session& s, std::string_view arguments) {
  WriteLn(s, " RECEIVE file command . " + std::string(arguments));
}

void ShowReceiveErrorPacket(Session& s) {
  StartBelowWritten(s);
  ShowErrorPacket(s);
}

void ShowReceiveScreen(Session& s) {
  ClearWindow(s.screen);
  WriteAt(s, 10, 4, "Number of Data Packets Received = ");
  WriteAt(s, 10, 5, "Number of Nak  responses sent   = ");
  WriteAt(s, 10, 6, "Number of Bytes received        = ");
  ShowKeyHint(s);
}

void ShowReceiveCounters(Session& s, std::int32_t data_packets, std::int64_t bytes) {
  WriteAt(s, kReceiveCountColumn, 4, std::to_string(data_packets));
  WriteAt(s, kReceiveCountColumn, 5, std::to_string(s.packet.RetryCount));
  WriteLnAt(s, kReceiveCountColumn, 6, std::to_string(bytes) + "        ");
}

void ShowReceivingFile(Session& s, std::string_view peer_name, std::string_view local) {
  s.packet.LastFile = local;
  WriteLnAt(s, 10, 2, "Receiving file " + Shown(peer_name) + " as " + std::string(local) + std::string(26, ' '));
}

void ShowNoFreeName(Session& s, std::string_view local) {
  WriteLnAt(s, 10, 2, " No free name left for " + std::string(local) + "; nothing written ");
}

void ShowCannotCreate(Session& s) {
  WriteLnAt(s, 5, 7, " Unable to Open output file.       ");
  WriteLn(s, " Possibly the Directory is  Full   ");
}

// Always on the same row, so repeated reports of one file stay one line and
// the closing line, written below, never lands on top of it.
void ShowReceiveInterrupted(Session& s, std::string_view peer_name, std::string_view local) {
  GotoXY(s.screen, 1, kInterruptedRow);
  ClearToEndOfLine(s.screen);
  WriteLn(s, "Receiving file " + Shown(peer_name) + " as " + std::string(local) + " Interrupted");
}

void ShowReceiveFailure(Session& s, std::string_view why) { WriteBelow(s, why); }

void ShowNaksExhausted(Session& s) { WriteBelow(s, " Last of NAK. No more Retries "); }

void ShowReceiveOutcome(Session& s, bool complete) {
  s.packet.LastOutcome = complete ? "Receiving files completed OK." : "Receiving Files terminated by manual interruption";
  WriteBelow(s, s.packet.LastOutcome);
}

void ShowReceiveAborted(Session& s, std::string_view remote_name) {
  StartBelowWritten(s);
  WriteLn(s, " ");
  s.packet.LastOutcome = "RECEIVEing file(s)  " + std::string(remote_name) + " ABORTED";
  WriteLn(s, s.packet.LastOutcome);
}

void ShowReceiveCloseFailure(Session& s, int close_result) {
  if (CloseFailed(close_result)) WriteLn(s, "Close File IoResult =" + std::to_string(close_result));
}
