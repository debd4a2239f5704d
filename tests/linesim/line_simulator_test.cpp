// The simulated line: LineDirection on a fake clock.
#include "line_direction.h"


#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Nanos = std::chrono::nanoseconds;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t n, std::uint64_t seed = 7) {
  std::mt19937_64 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

Bytes TakeAll(LineDirection& line, Nanos now) {
  Bytes out;
  line.TakeDue(now, out);
  return out;
}

// Byte k of a burst at 9600 baud is due exactly k/960 s after the burst starts.
Nanos At9600(std::uint64_t k) { return Nanos(static_cast<std::int64_t>(k * 1'000'000'000 / 960)); }

TEST(LineDirection, PacesNinetySixHundredBaudAtNineHundredSixtyBytesASecond) {
  LineSettings s;
  s.baud = 9600;
  LineDirection line(s);
  const Nanos t0 = 3s;
  Bytes data = Pattern(3000);
  line.Feed(data, t0);
  std::size_t total = 0;
  for (std::uint64_t k : {0u, 1u, 2u, 100u, 959u, 960u, 961u, 1919u, 2999u}) {
    const Nanos due = t0 + At9600(k);
    if (k > 0) {
      total += TakeAll(line, due - 1ns).size();
      EXPECT_EQ(total, k) << "byte " << k << " came early";
    }
    ASSERT_EQ(line.NextDue(), due) << k;
    total += TakeAll(line, due).size();
    EXPECT_EQ(total, k + 1) << "byte " << k << " is late";
  }
  EXPECT_EQ(line.Pending(), 0u);
  EXPECT_EQ(line.NextDue(), std::nullopt);
}

TEST(LineDirection, PacedBytesKeepOrderAndQueueBehindABusyLine) {
  LineSettings s;
  s.baud = 9600;
  LineDirection line(s);
  Bytes first = Pattern(10, 1), second = Pattern(10, 2);
  line.Feed(first, 0s);
  line.Feed(second, At9600(3));  // the line is still busy with the first ten
  Bytes out = TakeAll(line, At9600(19));
  Bytes want = first;
  want.insert(want.end(), second.begin(), second.end());
  EXPECT_EQ(out, want);
  // After a silence the schedule starts again from the new byte.
  line.Feed(Bytes{0x55}, 10s);
  EXPECT_EQ(line.NextDue(), 10s);
}

TEST(LineDirection, DelayAddsAFixedLatency) {
  struct Case {
    std::uint64_t baud;
    Nanos due;                  // of the byte looked at
    std::size_t before, after;  // bytes out just before and at that time
  };
  const Nanos fed = 1s, delay = 250ms;
  for (Case c : {Case{0, fed + delay, 0, 1000}, Case{9600, fed + delay, 0, 1},
                 Case{9600, fed + delay + At9600(500), 500, 501}}) {
    LineSettings s;
    s.baud = c.baud;
    s.delay = delay;
    LineDirection line(s);
    line.Feed(Pattern(1000), fed);
    Bytes out;
    line.TakeDue(c.due - 1ns, out);
    EXPECT_EQ(out.size(), c.before) << "baud " << c.baud << " at " << c.due.count();
    line.TakeDue(c.due, out);
    EXPECT_EQ(out.size(), c.after) << "baud " << c.baud << " at " << c.due.count();
  }
}

TEST(LineDirection, ZeroNoisePassesEverythingUnchanged) {
  for (std::uint64_t baud : {0u, 300u, 9600u}) {
    LineSettings s;
    s.baud = baud;
    LineDirection line(s);
    Bytes data = Pattern(5000);
    line.Feed(data, 0s);
    EXPECT_EQ(TakeAll(line, 1000s), data) << baud;
    EXPECT_EQ(line.counters().fed, 5000u);
    EXPECT_EQ(line.counters().passed, 5000u);
    EXPECT_EQ(line.counters().flipped, 0u);
    EXPECT_EQ(line.counters().dropped, 0u);
  }
}

TEST(LineDirection, NoiseIsReproducibleAndNearItsProbability) {
  struct Case {
    double flip, drop;
  };
  const std::size_t n = 100'000;
  Bytes data = Pattern(n);
  for (Case c : {Case{0.01, 0}, Case{0, 0.02}, Case{0.005, 0.001}, Case{0.3, 0.1}}) {
    LineSettings s;
    s.flip = c.flip;
    s.drop = c.drop;
    s.seed = 42;
    LineDirection one(s), two(s);
    one.Feed(data, 0s);
    two.Feed(data, 0s);
    Bytes out = TakeAll(one, 0s);
    EXPECT_EQ(out, TakeAll(two, 0s)) << "same seed, same line";
    const LineCounters& k = one.counters();
    EXPECT_EQ(k.flipped, two.counters().flipped);
    EXPECT_EQ(k.dropped, two.counters().dropped);
    EXPECT_EQ(out.size(), n - k.dropped);
    EXPECT_EQ(k.passed, out.size());
    // Within five standard deviations of the expected count.
    auto near = [](std::uint64_t got, double expect) {
      return std::abs(static_cast<double>(got) - expect) <= 5 * std::sqrt(expect + 1);
    };
    EXPECT_TRUE(near(k.dropped, n * c.drop)) << k.dropped << " dropped, p " << c.drop;
    EXPECT_TRUE(near(k.flipped, n * (1 - c.drop) * c.flip)) << k.flipped << " flipped, p " << c.flip;

    s.seed = 43;
    LineDirection other(s);
    other.Feed(data, 0s);
    EXPECT_NE(TakeAll(other, 0s), out) << "another seed, other noise";
  }
}

TEST(LineDirection, AFlipChangesExactlyOneBit) {
  LineSettings s;
  s.flip = 1.0;
  s.seed = 5;
  LineDirection line(s);
  Bytes data = Pattern(10'000);
  line.Feed(data, 0s);
  Bytes out = TakeAll(line, 0s);
  ASSERT_EQ(out.size(), data.size());
  EXPECT_EQ(line.counters().flipped, data.size());
  unsigned bits_seen = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto diff = static_cast<std::uint8_t>(out[i] ^ data[i]);
    ASSERT_EQ(std::popcount(diff), 1) << "byte " << i;
    bits_seen |= diff;
  }
  EXPECT_EQ(bits_seen, 0xffu) << "every bit position gets hit";
}

TEST(LineDirection, DroppedBytesStillTakeTheirTimeOnTheLine) {
  LineSettings s;
  s.baud = 9600;
  s.drop = 0.5;
  LineDirection line(s);
  Bytes data(200);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  line.Feed(data, 0s);
  EXPECT_GT(line.counters().dropped, 50u);
  EXPECT_LT(line.counters().dropped, 150u);
  // Each survivor arrives in its own slot, as if the lost ones had been sent.
  std::size_t seen = 0;
  while (auto due = line.NextDue()) {
    Bytes out;
    line.TakeDue(*due, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(*due, At9600(out[0])) << "byte " << int(out[0]);
    ++seen;
  }
  EXPECT_EQ(seen + line.counters().dropped, data.size());
}

TEST(LineDirection, RoomHoldsTheBacklogToAboutATenthOfASecond) {
  LineSettings s;
  s.baud = 9600;
  LineDirection line(s);
  EXPECT_EQ(line.Room(0s), 96u);
  EXPECT_EQ(line.RoomAt(0s), 0s);
  line.Feed(Pattern(96), 0s);
  EXPECT_EQ(line.Room(0s), 0u);
  const Nanos open = line.RoomAt(0s);
  EXPECT_GT(open, 0s);
  EXPECT_LE(open, At9600(2));
  EXPECT_GT(line.Room(open), 0u);
  EXPECT_EQ(line.Room(At9600(96)), 96u) << "an idle line takes a full tenth again";

  LineSettings fast;
  fast.max_pending = 1000;
  fast.delay = 1s;
  LineDirection capped(fast);
  capped.Feed(Pattern(1000), 0s);
  EXPECT_EQ(capped.Room(0s), 0u);
  EXPECT_EQ(capped.RoomAt(0s), 1s) << "room comes when the held bytes are due";
  Bytes out;
  capped.TakeDue(1s, out, 400);
  EXPECT_EQ(out.size(), 400u);
  EXPECT_EQ(capped.Room(1s), 400u);
}

}  // namespace
