// One direction of a simulated serial line: pacing, latency and noise.
// Time is passed in by the caller, so tests can drive it with a fake clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <span>
#include <vector>

struct LineSettings {
  std::uint64_t baud = 0;  // 10 bits a byte; 0 = unlimited
  std::chrono::nanoseconds delay{0};
  double flip = 0.0;  // chance per byte of one flipped bit
  double drop = 0.0;  // chance per byte of losing it
  std::uint64_t seed = 1;
  std::size_t max_pending = std::size_t{1} << 20;
};

struct LineCounters {
  std::uint64_t fed = 0;
  std::uint64_t passed = 0;  // handed out by TakeDue
  std::uint64_t flipped = 0;
  std::uint64_t dropped = 0;
};

class LineDirection {
 public:
  using Nanos = std::chrono::nanoseconds;

  explicit LineDirection(const LineSettings& settings);

  // How many bytes the line takes in at `now` without a backlog of more than
  // about 100 ms of line time; the relay reads no more than this.
  std::size_t Room(Nanos now) const;
  // When Room will be non-zero again (now if it already is).
  Nanos RoomAt(Nanos now) const;

  // The bytes enter the line at `now`; noise is decided here.
  void Feed(std::span<const std::uint8_t> bytes, Nanos now);
  // Appends to `out` up to `max` bytes due at or before `now`; the count.
  std::size_t TakeDue(Nanos now, std::vector<std::uint8_t>& out,
                      std::size_t max = static_cast<std::size_t>(-1));
  // When the first waiting byte is due; nothing when none waits.
  std::optional<Nanos> NextDue() const;

  std::size_t Pending() const { return bytes_.size(); }
  const LineCounters& counters() const { return counters_; }

 private:
  // Bytes sent back to back from one epoch: byte i is due at
  // epoch + (first + i) * 10 s / baud + delay.
  struct Run {
    Nanos epoch;
    std::uint64_t first;
    std::uint64_t count;
  };

  Nanos SlotTime(Nanos epoch, std::uint64_t index) const;
  Nanos NextSlot() const { return SlotTime(epoch_, sent_); }
  std::size_t Backlog(Nanos now) const;
  std::size_t BacklogLimit() const;
  double Uniform();

  LineSettings settings_;
  std::mt19937_64 rng_;
  LineCounters counters_;
  std::deque<std::uint8_t> bytes_;
  std::deque<Run> runs_;
  // The line has been busy since epoch_ and sent_ bytes since (dropped ones too).
  Nanos epoch_{0};
  std::uint64_t sent_ = 0;
};
