// What SEND and RECEIVE show beside their progress screens, on rows those
// screens leave free: a hint of the interrupt keys (row 1) and the bytes
// done with the rate and the time left (row 3), the latter at most a few
// times a second by the platform clock. And where text goes after a
// transfer: on a fresh row below everything it wrote.
#pragma once

#include <cstdint>
#include <string>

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
