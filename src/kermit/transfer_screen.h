// The progress screens of SEND and RECEIVE: the report of those transfers
// on the screen, where each event goes and how it reads. Beside the
// counters, on rows the screens leave free: a hint of the interrupt keys
// (row 1) and the bytes done with the rate and the time left (row 3), the
// latter at most a few times a second by the platform clock.
// And where text goes after a transfer: on a fresh row below everything it
// wrote.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kermit/transfer_report.h"
#include "machine/machine.h"

inline constexpr int kKeyHintRow = 1;
inline constexpr int kMeterRow = 3;
// The meter is rewritten no more often than this.
inline constexpr std::int64_t kMeterIntervalMs = 250;

struct TransferMeter {
  bool active = false;          // a file has started
  std::int64_t started_ms = 0;  // the current file's start
  // The last figures offered, when, and whether the row shows them yet.
  std::int64_t done = 0, total = -1, done_ms = 0;
  bool stale = true;
  // The last write, whatever the file: the limit holds across a batch.
  bool written = false;
  std::int64_t written_ms = 0;
};

// Only when keys are read: piped input gives no key presses.
void ShowKeyHint(Machine& s);
// A new file: the rate and the time left count from now.
void StartMeter(Machine& s, TransferMeter& m);
// Writes the meter unless it was written less than kMeterIntervalMs ago;
// total < 0: not known.
void UpdateMeter(Machine& s, TransferMeter& m, std::int64_t done, std::int64_t total);
// The transfer is over: the last figures offered are written if the meter
// does not show them yet, with the rate as it was then; no more writes
// until the next StartMeter.
void FinishMeter(Machine& s, TransferMeter& m);
// The meter's text: "Transferred 500 of 2000 Bytes at 250 Bytes/s, 0:06 left".
std::string MeterText(std::int64_t done, std::int64_t total, std::int64_t elapsed_ms);
// Moves the cursor to column 1 of the row below the last non-blank row of
// the window (and below the cursor's own text), scrolling at the bottom.
void StartBelowWritten(Machine& s);

// Control characters of a peer's text in caret form (^X, ^? for DEL), so
// they neither move the cursor nor ring the bell.
std::string Visible(std::string_view text);
// A peer's E packet text made visible, from the cursor on.
void ShowErrorPacket(Machine& s, std::string_view text);

// The send screen's counters: packets sent (row 4), retries (row 5). The
// receive screen's: data packets (row 4), NAKs (row 5), bytes (row 6). The
// receive screen shows an E below everything written.
class TransferScreen : public TransferReport {
 public:
  explicit TransferScreen(Machine& m) : m_(m) {}

  // What the screen said at the transfer's end, and the local name of its
  // last file: CONNECT mode tells the user of a transfer the host started.
  const std::string& LastOutcome() const { return last_outcome_; }
  const std::string& LastFile() const { return last_file_; }

  void Retry(int count) override;
  void RetriesExhausted() override;
  void NaksExhausted() override;
  void ErrorPacket(std::string_view text) override;

  void FileStarted() override { StartMeter(m_, meter_); }
  void BytesDone(std::int64_t done, std::int64_t total) override { UpdateMeter(m_, meter_, done, total); }
  void TransferOver() override { FinishMeter(m_, meter_); }
  void Closed() override { StartBelowWritten(m_); }

  void SendStarted() override;
  void RetriesSoFar(int count) override;
  void SendingFile(std::string_view local, std::string_view remote) override;
  void SendFileSize(std::uint32_t size) override;
  void SendProgress(std::int32_t packets, std::int64_t done, std::int64_t size) override;
  void SendFailure(std::string_view why) override;
  void FileSent(std::string_view local, std::string_view remote, FileOutcome outcome, int close_result,
                std::int64_t sent_bytes) override;
  void SendEnded(SendOutcome outcome) override;
  void SendAborted(int close_result) override;

  void ReceiveCommand(std::string_view arguments) override;
  void ReceiveRequest(std::string_view remote_name) override;
  void ReceiveStarted() override;
  void ReceiveCounters(std::int32_t data_packets, int naks, std::int64_t bytes) override;
  void ReceivingFile(std::string_view peer_name, std::string_view local) override;
  void NoFreeName(std::string_view local) override;
  void CannotCreate() override;
  void ReceiveInterrupted(std::string_view peer_name, std::string_view local) override;
  void ReceiveFailure(std::string_view why) override;
  void ReceiveEnded(bool complete) override;
  void ReceiveAborted(std::string_view remote_name) override;
  void ReceiveCloseFailure(int close_result) override;

 private:
  Machine& m_;
  TransferMeter meter_;
  bool receiving_ = false;
  std::string last_outcome_, last_file_;
};
