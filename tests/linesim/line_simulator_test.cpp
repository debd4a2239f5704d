// The simulated line: LineDirection on a fake clock, and the real program over ptys.
#include "line_direction.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

using Nanos = std::chrono::nanoseconds;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The standard fixes this generator's output, so a seed gives the same bytes on every run.
// Different seeds let a test tell two streams apart.
Bytes Pattern(std::size_t n, std::uint64_t seed = 7) {
  std::mt19937_64 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// TakeDue appends to its vector; starting from an empty one gives just the bytes released by this
// call.
Bytes TakeAll(LineDirection& line, Nanos now) {
  Bytes out;
  line.TakeDue(now, out);
  return out;
}

// Byte k of a burst at 9600 baud is due exactly k/960 s after the burst starts.
Nanos At9600(std::uint64_t k) { return Nanos(static_cast<std::int64_t>(k * 1'000'000'000 / 960)); }

// Looks at chosen bytes 1 ns before they are due and again at the due time, with a running total.
// At ten bits a byte, byte 960 is due exactly one second after the feed: 960 bytes are out just
// before it and 961 at it.
TEST(LineDirection, PacesNinetySixHundredBaudAtNineHundredSixtyBytesASecond) {
  LineSettings s;
  s.baud = 9600;
  LineDirection line(s);
  // A start other than zero shows that the schedule counts from the feed and not from the clock's
  // origin.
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
  // The last byte checked, 2999, is also the last one fed, so nothing may be left.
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
  // The second ten take slots 10 to 19 although they were fed at slot 3, so this is the first
  // moment when all twenty are out.
  Bytes out = TakeAll(line, At9600(19));
  Bytes want = first;
  want.insert(want.end(), second.begin(), second.end());
  EXPECT_EQ(out, want);
  // After a silence the schedule starts again from the new byte.
  line.Feed(Bytes{0x55}, 10s);
  // The line fell idle at slot 20, about 21 ms, so the new byte is due at once and not in the slot
  // after the old burst.
  EXPECT_EQ(line.NextDue(), 10s);
}

TEST(LineDirection, DelayAddsAFixedLatency) {
  struct Case {
    std::uint64_t baud;
    Nanos due;                  // of the byte looked at
    std::size_t before, after;  // bytes out just before and at that time
  };
  const Nanos fed = 1s, delay = 250ms;
  // Baud 0 means no pacing: all 1000 bytes come together at 1.25 s. At 9600 the first byte comes
  // at 1.25 s and byte 500 about 0.521 s later, so the delay shifts the schedule without
  // stretching it.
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
    // The vector still holds the bytes of the earlier call, so the counts in the table are totals.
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
    // Late enough for the slowest case: 5000 bytes at 300 baud, 30 bytes a second, need about 167
    // s.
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
    // Each line is built from the same settings, so equal output shows that the noise depends on
    // the seed and not on state shared between lines.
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
      // For an expected 1000 the margin is about 158, so 842 to 1158 pass. The added 1 keeps a
      // small margin when the expected count is 0.
      return std::abs(static_cast<double>(got) - expect) <= 5 * std::sqrt(expect + 1);
    };
    EXPECT_TRUE(near(k.dropped, n * c.drop)) << k.dropped << " dropped, p " << c.drop;
    // Only bytes that were not dropped can count as flipped: with flip 0.3 and drop 0.1 that is
    // 100000 * 0.9 * 0.3 = 27000.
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
    // XOR leaves a 1 where the bits differ. The cast undoes the promotion to int, as std::popcount
    // takes only unsigned types.
    auto diff = static_cast<std::uint8_t>(out[i] ^ data[i]);
    ASSERT_EQ(std::popcount(diff), 1) << "byte " << i;
    // Gathers the positions hit over all bytes; a flip stuck on one bit would pass the check above
    // but leave gaps here.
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
  // Each byte's value is its own index, which fits because 200 is below 256, so a survivor tells
  // which slot it was sent in.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  line.Feed(data, 0s);
  // The count is read before any TakeDue, so losses must be decided in Feed. About 100 of the 200
  // are expected.
  EXPECT_GT(line.counters().dropped, 50u);
  EXPECT_LT(line.counters().dropped, 150u);
  // Each survivor arrives in its own slot, as if the lost ones had been sent.
  std::size_t seen = 0;
  while (auto due = line.NextDue()) {
    Bytes out;
    line.TakeDue(*due, out);
    // One byte per due time; the check must stop the test, since out[0] is read next. A surviving
    // byte 96, for example, must be due at 0.1 s.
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
  // A tenth of a second at 960 bytes a second is 96 bytes.
  EXPECT_EQ(line.Room(0s), 96u);
  EXPECT_EQ(line.RoomAt(0s), 0s);
  line.Feed(Pattern(96), 0s);
  EXPECT_EQ(line.Room(0s), 0u);
  const Nanos open = line.RoomAt(0s);
  EXPECT_GT(open, 0s);
  EXPECT_LE(open, At9600(2));
  EXPECT_GT(line.Room(open), 0u);
  // Nothing has been taken from the line, yet the room is back: on a paced line the backlog is
  // measured by the time still needed to send it.
  EXPECT_EQ(line.Room(At9600(96)), 96u) << "an idle line takes a full tenth again";

  LineSettings fast;
  fast.max_pending = 1000;
  fast.delay = 1s;
  LineDirection capped(fast);
  capped.Feed(Pattern(1000), 0s);
  EXPECT_EQ(capped.Room(0s), 0u);
  EXPECT_EQ(capped.RoomAt(0s), 1s) << "room comes when the held bytes are due";
  Bytes out;
  // The third argument limits how many bytes are taken. Taking 400 of the 1000 held leaves room
  // for 400, so without pacing it is the held bytes that count.
  capped.TakeDue(1s, out, 400);
  EXPECT_EQ(out.size(), 400u);
  EXPECT_EQ(capped.Room(1s), 400u);
}

// --- The program, over real ptys. Every wait has a deadline.

using Clock = std::chrono::steady_clock;

// Never negative, because poll would take a negative timeout as waiting forever. Less than a
// millisecond left counts as 0.
int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Runs the simulator as a child process and owns it until it is reaped. A test first calls
// WaitForPaths, opens the devices, then calls Finish before it reads the summary from Stderr.
class Simulator {
 public:
  explicit Simulator(std::vector<std::string> args) {
    err_path_ = dir_ / "stderr";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // A file, unlike a pipe, cannot fill up and block the child, and it can still be read after
    // the exit.
    posix_spawn_file_actions_addopen(&fa, 2, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    args.insert(args.begin(), {ZVK_LINE_SIMULATOR, "--paths", dir_ / "paths"});
    // These pointers lead into the strings of args, so args must not change between here and the
    // spawn. The list ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn returns an error number and may leave pid_ undefined on failure; -1 makes the
    // destructor skip the kill.
    if (posix_spawn(&pid_, ZVK_LINE_SIMULATOR, &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  // Covers a test that stopped early or a Finish that timed out. The waitpid after the kill keeps
  // a zombie from staying behind.
  ~Simulator() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The two slave paths, once the file is there.
  bool WaitForPaths(std::string& a, std::string& b, int ms = 5000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    do {
      std::string text = dir_.Read("paths");
      auto nl = text.find('\n');
      // The file may be seen half written, so both lines must be complete. With
      // "/dev/pts/3\n/dev/pts/4\n", nl is 10 and the size 22, which gives b the 10 characters from
      // position 11.
      if (nl != std::string::npos && text.back() == '\n' && nl + 1 < text.size()) {
        a = text.substr(0, nl);
        b = text.substr(nl + 1, text.size() - nl - 2);
        return true;
      }
      // With no descriptors, poll is just a sleep of 10 ms.
      poll(nullptr, 0, 10);
    } while (MsLeft(deadline) > 0);
    return false;
  }

  // Waits for the program to end (after SIGTERM when `terminate`); its exit code or -1.
  int Finish(bool terminate, int ms = 10000) {
    if (terminate) kill(pid_, SIGTERM);
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      // pid_ is kept on a timeout, so the destructor still ends the child.
      if (MsLeft(deadline) == 0) return -1;
      poll(nullptr, 0, 10);
    }
    // The child is reaped and the system may reuse its number, so the destructor must not signal
    // it.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Stderr() const { return dir_.Read("stderr"); }

 private:
  TempDir dir_;
  std::string err_path_;
  pid_t pid_ = -1;
};

// O_NOCTTY keeps the device from becoming the test's controlling terminal, and O_NONBLOCK keeps a
// full or empty line from holding up Exchange beyond its deadline.
int OpenSlave(const std::string& path) { return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }

// Writes `send[i]` to fds[i] and reads into `got[i]` until each has `want[i]` bytes.
void Exchange(const int (&fds)[2], const Bytes (&send)[2], Bytes (&got)[2],
              const std::size_t (&want)[2], int ms = 20000) {
  // Both directions share one loop, because writing everything first could stall once the line is
  // full and nobody reads. On a timeout it simply returns, and the caller sees the shortfall when
  // it compares got.
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  std::size_t sent[2] = {0, 0};
  std::uint8_t buf[8192];
  while (MsLeft(deadline) > 0) {
    pollfd p[2];
    bool busy = false;
    for (int i = 0; i < 2; ++i) {
      short ev = 0;
      // Asks only for what is still needed; a finished side left on POLLOUT would make poll return
      // at once, again and again.
      if (sent[i] < send[i].size()) ev |= POLLOUT;
      if (got[i].size() < want[i]) ev |= POLLIN;
      busy = busy || ev != 0;
      p[i] = {fds[i], ev, 0};
    }
    if (!busy) return;
    poll(p, 2, MsLeft(deadline));
    for (int i = 0; i < 2; ++i) {
      if (p[i].revents & POLLOUT) {
        // A write may take only part of the block. sent moves by what was taken, and a failed
        // write is tried again on the next turn.
        ssize_t n = write(fds[i], send[i].data() + sent[i], std::min<std::size_t>(4096, send[i].size() - sent[i]));
        if (n > 0) sent[i] += static_cast<std::size_t>(n);
      }
      if (p[i].revents & POLLIN) {
        ssize_t n = read(fds[i], buf, sizeof buf);
        if (n > 0) got[i].insert(got[i].end(), buf, buf + n);
      }
    }
  }
}

// A number from a summary line "A->B passed N flipped N dropped N"; all ones when missing.
std::uint64_t Count(const std::string& text, const std::string& direction, const std::string& what) {
  auto line = text.find(direction + " passed ");
  if (line == std::string::npos) return ~0ull;
  auto at = text.find(" " + what + " ", line);
  // Without this a word missing from one direction's line would be found in the other's.
  if (at == std::string::npos || at > text.find('\n', line)) return ~0ull;
  // Skips the word and the blank on each side of it; stoull then stops at the first character that
  // is no digit. From " flipped 2 dropped 1" it reads 2.
  return std::stoull(text.substr(at + what.size() + 2));
}

TEST(LineSimulatorProgram, CarriesSixtyFourKilobytesEachWayIntact) {
  Simulator sim({});
  std::string a_path, b_path;
  ASSERT_TRUE(sim.WaitForPaths(a_path, b_path));
  int fds[2] = {OpenSlave(a_path), OpenSlave(b_path)};
  ASSERT_GE(fds[0], 0);
  ASSERT_GE(fds[1], 0);
  // The seeds differ, so a side that got its own bytes back would fail the crossed comparison
  // below.
  const Bytes send[2] = {Pattern(65536, 1), Pattern(65536, 2)};
  Bytes got[2];
  Exchange(fds, send, got, {65536, 65536});
  EXPECT_TRUE(got[0] == send[1]) << "A got " << got[0].size() << " bytes";
  EXPECT_TRUE(got[1] == send[0]) << "B got " << got[1].size() << " bytes";
  ASSERT_EQ(sim.Finish(true), 0);
  std::string err = sim.Stderr();
  for (const char* dir : {"A->B", "B->A"}) {
    EXPECT_EQ(Count(err, dir, "passed"), 65536u) << err;
    EXPECT_EQ(Count(err, dir, "flipped"), 0u) << err;
    EXPECT_EQ(Count(err, dir, "dropped"), 0u) << err;
  }
  close(fds[0]);
  close(fds[1]);
}

TEST(LineSimulatorProgram, ASideMayCloseAndReopenItsDevice) {
  Simulator sim({});
  std::string a_path, b_path;
  ASSERT_TRUE(sim.WaitForPaths(a_path, b_path));
  int b = OpenSlave(b_path);
  ASSERT_GE(b, 0);
  // B stays open throughout while A is opened and closed in each round, so the simulator has to
  // survive the hangup on A's side.
  for (int round = 0; round < 3; ++round) {
    int a = OpenSlave(a_path);
    ASSERT_GE(a, 0);
    int fds[2] = {a, b};
    // Fresh seeds in each round, 0 to 2 and 10 to 12, so bytes left over from an earlier round
    // cannot pass for new ones.
    const Bytes send[2] = {Pattern(1000, round), Pattern(1000, 10 + round)};
    Bytes got[2];
    Exchange(fds, send, got, {1000, 1000});
    EXPECT_TRUE(got[0] == send[1]) << "round " << round << ": A got " << got[0].size();
    EXPECT_TRUE(got[1] == send[0]) << "round " << round << ": B got " << got[1].size();
    close(a);
  }
  close(b);
  EXPECT_EQ(sim.Finish(true), 0);
  EXPECT_EQ(Count(sim.Stderr(), "A->B", "passed"), 3000u) << sim.Stderr();
}

TEST(LineSimulatorProgram, EndsWhenTheProgramOnBExitsAfterPassingItsOutput) {
  // head answers with what it read as it exits; the delay keeps that on the line then.
  Simulator sim({"--delay", "300", "--exec-b", "head -c 5000"});
  std::string a_path, b_path;
  ASSERT_TRUE(sim.WaitForPaths(a_path, b_path));
  // The program holds B's side, so there is no descriptor for it. poll ignores a negative one, and
  // with nothing to send or want there it does not keep Exchange busy.
  int fds[2] = {OpenSlave(a_path), -1};
  ASSERT_GE(fds[0], 0);
  const Bytes send[2] = {Pattern(5000, 3), {}};
  Bytes got[2];
  Exchange(fds, send, got, {5000, 0});
  EXPECT_TRUE(got[0] == send[0]) << "A got " << got[0].size() << " bytes back";
  // No signal is sent here: the simulator must notice the program's exit, deliver what is still
  // delayed and then stop.
  ASSERT_EQ(sim.Finish(false), 0) << "it ends by itself";
  std::string err = sim.Stderr();
  EXPECT_EQ(Count(err, "B->A", "passed"), 5000u) << err;
  EXPECT_NE(err.find("B program exited with status 0"), std::string::npos) << err;
  close(fds[0]);
}

}  // namespace
