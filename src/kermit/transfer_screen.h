// The progress screens of SEND and RECEIVE: the transfers report what
// happens (a file started, bytes done, a retry, an error packet, the
// outcome) and this module owns where each report goes and how it reads.
// Beside the counters, on rows the screens leave free: a hint of the
// interrupt keys (row 1) and the bytes done with the rate and the time left
// (row 3), the latter at most a few times a second by the platform clock.
// And where text goes after a transfer: on a fresh row below everything it
// wrote.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interp/session.h"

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
void ShowKeyHint(Session& s);
// A new file: the rate and the time left count from now.
void StartMeter(Session& s, TransferMeter& m);
// Writes the meter unless it was written less than kMeterIntervalMs ago;
// total < 0: not known.
void UpdateMeter(Session& s, TransferMeter& m, std::int64_t done, std::int64_t total);
// The transfer is over: the last figures offered are written if the meter
// does not show them yet, with the rate as it was then; no more writes
// until the next StartMeter.
void FinishMeter(Session& s, TransferMeter& m);
// The meter's text: "Transferred 500 of 2000 Bytes at 250 Bytes/s, 0:06 left".
std::string MeterText(std::int64_t done, std::int64_t total, std::int64_t elapsed_ms);
// Moves the cursor to column 1 of the row below the last non-blank row of
// the window (and below the cursor's own text), scrolling at the bottom.
void StartBelowWritten(Session& s);

// Control characters of a peer's text in caret form (^X, ^? for DEL), so
// they neither move the cursor nor ring the bell.
std::string Visible(std::string_view text);
// An E packet from the peer, its text made visible, from the cursor on: on
// the send screen that is after the last count written.
void ShowErrorPacket(Session& s);

// The send screen. Its counters: packets sent (row 4), retries (row 5).
void ShowSendScreen(Session& s);
void ShowRetryCount(Session& s);
// One more attempt of a resend, with its label: RetryCount is shown.
void ShowRetry(Session& s);
void ShowRetriesExhausted(Session& s);
void ShowSendingFile(Session& s, std::string_view local, std::string_view remote);
void ShowSendFileSize(Session& s, std::uint32_t size);
void ShowSendProgress(Session& s, std::int32_t packets, std::int64_t done, std::int64_t size);
// Why this side gives up on the file.
void ShowSendFailure(Session& s, std::string_view why);
// How a file went: whole, cut short (a key, the peer), or grown while it
// was sent, so that only its first sent_bytes went.
enum class FileOutcome { Whole, Cut, Changed };
// close_result: what closing the file gave.
void ShowFileSent(Session& s, std::string_view local, std::string_view remote, FileOutcome outcome,
                  int close_result, std::int64_t sent_bytes = 0);
enum class SendOutcome { Complete, Interrupted, FileChanged };
void ShowSendOutcome(Session& s, SendOutcome outcome);
void ShowSendAborted(Session& s, int close_result);

// The receive screen. Its counters: data packets (row 4), NAKs (row 5),
// bytes (row 6).
void ShowReceiveRequest(Session& s, std::string_view remote_name);
void ShowReceiveCommand(Session& s, std::string_view arguments);
void ShowReceiveScreen(Session& s);
// An E packet, below everything written.
void ShowReceiveErrorPacket(Session& s);
void ShowReceiveCounters(Session& s, std::int32_t data_packets, std::int64_t bytes);
void ShowReceivingFile(Session& s, std::string_view peer_name, std::string_view local);
void ShowNoFreeName(Session& s, std::string_view local);
void ShowCannotCreate(Session& s);
// The file was cut short, by a key or by the sender.
void ShowReceiveInterrupted(Session& s, std::string_view peer_name, std::string_view local);
// A local failure during the data, below everything written.
void ShowReceiveFailure(Session& s, std::string_view why);
void ShowNaksExhausted(Session& s);
void ShowReceiveOutcome(Session& s, bool complete);
void ShowReceiveAborted(Session& s, std::string_view remote_name);
void ShowReceiveCloseFailure(Session& s, int close_result);
