/*
 * Gives each byte fed a numbered time slot counted from an epoch, and releases it once that slot
 * plus the delay has come. Feed decides loss and bit flips at once, queues the surviving bytes in
 * bytes_ and records their slots in runs_; TakeDue consumes both from the front. The run counts
 * add up to the size of bytes_, so the two must change together. Feed enforces no limit itself:
 * callers ask Room first.
 */
#include "line_direction.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kNanosPerTenSeconds = 10'000'000'000;  // one byte is 10 bits

}  // namespace

LineDirection::LineDirection(const LineSettings& settings)
    : settings_(settings), rng_(settings.seed) {
  // With a limit of 0, Room would return 0 forever.
  if (settings_.max_pending == 0) settings_.max_pending = 1;
}

LineDirection::Nanos LineDirection::SlotTime(Nanos epoch, std::uint64_t index) const {
  if (settings_.baud == 0) return epoch;
  // Exact to the nanosecond from the epoch, so the schedule does not drift.
  return epoch + Nanos(static_cast<std::int64_t>(index * kNanosPerTenSeconds / settings_.baud));
}

std::size_t LineDirection::BacklogLimit() const {
  // 9600 baud gives 96 bytes; below 1600 baud the minimum of 16 lasts longer than 100 ms.
  return std::max<std::size_t>(16, settings_.baud / 100);
}

std::size_t LineDirection::Backlog(Nanos now) const {
  if (settings_.baud == 0) return 0;
  Nanos next = NextSlot();
  if (next <= now) return 0;
  auto ahead = static_cast<std::uint64_t>((next - now).count());
  // Rounds up, so a slot that is even 1 ns ahead counts as a whole byte.
  return static_cast<std::size_t>((ahead * settings_.baud + kNanosPerTenSeconds - 1) /
                                  kNanosPerTenSeconds);
}

std::size_t LineDirection::Room(Nanos now) const {
  if (bytes_.size() >= settings_.max_pending) return 0;
  std::size_t room = settings_.max_pending - bytes_.size();
  if (settings_.baud == 0) return room;
  std::size_t backlog = Backlog(now);
  std::size_t limit = BacklogLimit();
  return backlog >= limit ? 0 : std::min(room, limit - backlog);
}

LineDirection::Nanos LineDirection::RoomAt(Nanos now) const {
  if (Room(now) > 0) return now;
  Nanos at = now;
  // A full queue shrinks only through TakeDue, so room cannot come before the first byte is due.
  if (bytes_.size() >= settings_.max_pending) at = std::max(at, NextDue().value_or(now));
  if (Backlog(now) >= BacklogLimit()) {
    // Room returns when the backlog is one below the limit: at 9600 baud, 95 slots or 98,958,333
    // ns before the next free slot.
    auto slack = static_cast<std::int64_t>((BacklogLimit() - 1) * kNanosPerTenSeconds /
                                           settings_.baud);
    at = std::max(at, NextSlot() - Nanos(slack));
  }
  return at;
}

double LineDirection::Uniform() {
  // 53 random bits: the same numbers with every standard library.
  return static_cast<double>(rng_() >> 11) * 0x1.0p-53;
}

void LineDirection::Feed(std::span<const std::uint8_t> bytes, Nanos now) {
  const bool paced = settings_.baud != 0;
  for (std::uint8_t b : bytes) {
    ++counters_.fed;
    if (!paced || NextSlot() < now) {
      // The line was idle: this byte starts a fresh schedule.
      epoch_ = now;
      sent_ = 0;
    }
    const std::uint64_t index = sent_;
    // A chance of 0 draws no random number; a chance of 1 always hits, as Uniform stays below 1.
    const bool lost = settings_.drop > 0 && Uniform() < settings_.drop;
    if (lost) {
      ++counters_.dropped;
    } else {
      if (settings_.flip > 0 && Uniform() < settings_.flip) {
        b = static_cast<std::uint8_t>(b ^ (1u << (rng_() >> 61)));
        ++counters_.flipped;
      }
      bytes_.push_back(b);
      // A lost byte leaves a gap in the slots, so the next byte opens a new run: with slot 2 lost,
      // slots 0, 1 and 3 become runs (0, 2) and (3, 1).
      bool joins = !runs_.empty() && runs_.back().epoch == epoch_ &&
                   (!paced || runs_.back().first + runs_.back().count == index);
      if (joins) {
        ++runs_.back().count;
      } else {
        runs_.push_back(Run{epoch_, index, 1});
      }
    }
    // A lost byte still took its time on the line.
    if (paced && ++sent_ == settings_.baud) {
      // Ten seconds hold a whole number of bytes: move the epoch to keep numbers small.
      epoch_ += Nanos(static_cast<std::int64_t>(kNanosPerTenSeconds));
      sent_ = 0;
    }
  }
}

std::size_t LineDirection::TakeDue(Nanos now, std::vector<std::uint8_t>& out, std::size_t max) {
  std::size_t taken = 0;
  while (taken < max && !runs_.empty()) {
    Run& run = runs_.front();
    if (SlotTime(run.epoch, run.first) + settings_.delay > now) break;
    std::uint64_t due = run.count;
    if (SlotTime(run.epoch, run.first + run.count - 1) + settings_.delay > now) {
      // Indices x with floor(x * 10 s / baud) <= elapsed; elapsed is under ten seconds here.
      auto elapsed = static_cast<std::uint64_t>((now - settings_.delay - run.epoch).count());
      // The added 1 undoes the rounding down in SlotTime: at 9600 baud slot 2 falls at 2,083,333
      // ns, and without it that elapsed time would give slot 1.
      std::uint64_t last = ((elapsed + 1) * settings_.baud - 1) / kNanosPerTenSeconds;
      due = last + 1 - run.first;
    }
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(due, max - taken));
    out.insert(out.end(), bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n));
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n));
    taken += n;
    counters_.passed += n;
    run.first += n;
    run.count -= n;
    // What is left is not yet due or exceeds max, and later runs are due no earlier.
    if (run.count > 0) break;
    runs_.pop_front();
  }
  return taken;
}

std::optional<LineDirection::Nanos> LineDirection::NextDue() const {
  if (runs_.empty()) return std::nullopt;
  return SlotTime(runs_.front().epoch, runs_.front().first) + settings_.delay;
}
