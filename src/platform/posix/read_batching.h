// When the reader thread reads again and when it wakes the foreground, while
// it has the line (outside the transfers, which read it themselves): a
// wake-up a batch, not one a byte. The first byte after a silence is stored
// at once, the rest of a short answer after kFirstGatherMs, and a stream that
// goes on in batches of kGatherMs. A waiting foreground is woken once a line
// is whole (a batch with a CR), when the line falls silent, when the oldest
// byte it was not told of is kGatherMs old, or at once when it is not
// waiting. A line that brings a read buffer's worth within kGatherMs (a
// program's flood on its pty, a fast TCP peer) is read without pauses, or
// the kernel's buffer would fill during one and hold its sender up, and
// wakes the foreground every kFastWakeBytes instead of at each line end.
// Times are the monotonic clock's milliseconds, given.
#pragma once

#include <cstddef>
#include <cstdint>

class ReadBatching {
 public:
  static constexpr int kFirstGatherMs = 1;
  static constexpr int kGatherMs = 10;
  static constexpr std::size_t kFastBytes = 4096;
  static constexpr std::size_t kFastWakeBytes = 16384;

  // How long the next poll may wait before a foreground not yet told of what
  // was stored is told; -1: it has been told.
  int UntoldMs() const { return untold_since_ < 0 ? -1 : fast_ ? kFirstGatherMs : 0; }
  // The poll ended; quiet: with nothing (the line fell silent).
  void Polled(std::int64_t now) {
    if (now - gathered_at_ > kFirstGatherMs) gather_ms_ = kFirstGatherMs;  // after a silence
  }
  // A read from the line brought n bytes.
  void Read(std::int64_t now, std::size_t n) {
    if (now - window_from_ >= kGatherMs) {
      fast_ = window_bytes_ >= kFastBytes && now - window_from_ < 2 * kGatherMs;
      window_from_ = now;
      window_bytes_ = 0;
    }
    window_bytes_ += n;
    fast_ = fast_ || window_bytes_ >= kFastBytes;
  }
  // n bytes went into the ring, ended: with a CR; whether to wake the
  // foreground now. must: it has to hear at once (a full ring, a failure).
  bool Stored(std::int64_t now, std::size_t n, bool ended, bool must, bool foreground_waits) {
    if (untold_since_ < 0) {
      untold_since_ = now;
      untold_bytes_ = 0;
    }
    untold_bytes_ += n;
    const bool whole = fast_ ? untold_bytes_ >= kFastWakeBytes : ended;
    if (!(whole || must || now - untold_since_ >= kGatherMs || !foreground_waits)) return false;
    Told();
    return true;
  }
  // The foreground was told, or takes the line over.
  void Told() { untold_since_ = -1; }
  // After a batch from the line: how long to let the next bytes gather, 0
  // for none (after the end of a line the line is most likely quiet).
  int PauseMs(bool ended) const { return ended || fast_ ? 0 : gather_ms_; }
  // That pause ended at now.
  void Paused(std::int64_t now) {
    gathered_at_ = now;
    gather_ms_ = kGatherMs;
  }

 private:
  int gather_ms_ = kFirstGatherMs;
  std::int64_t gathered_at_ = 0;     // when the last pause ended
  std::int64_t untold_since_ = -1;   // when the first byte was stored that a waiting foreground was not told of
  std::size_t untold_bytes_ = 0;     // stored since
  std::int64_t window_from_ = -2 * kGatherMs;  // the line's pace: bytes read in windows of kGatherMs
  std::size_t window_bytes_ = 0;
  bool fast_ = false;  // the last window or this one brought kFastBytes
};
