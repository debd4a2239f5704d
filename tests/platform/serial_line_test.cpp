// The POSIX serial line over real pseudo-terminals and a loopback socket.
// Every wait is bounded by a deadline on real I/O.
#include "platform/posix/serial_line.h"
#include "platform/posix/clock.h"
#include "platform/posix/serial_device.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "loopback.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

struct Pty {
  int master = -1;
  std::string slave;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = "";
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 &&
        ptsname_r(master, name, sizeof name) == 0) {
      slave = name;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() { Close(); }
  void Close() {
    if (master >= 0) close(master);
    master = -1;
  }
};

// Writes everything, waiting for room, within the deadline; the count written.
std::size_t WriteAll(int fd, const std::string& data, int ms = 5000) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    int left = MsLeft(deadline);
    if (left == 0) break;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, left);
  }
  return done;
}

std::string ReadSome(int fd, std::size_t n, int ms = 3000) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  std::string got;
  while (got.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, MsLeft(deadline)) <= 0) break;
    char buf[256];
    ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (r <= 0) break;
    got.append(buf, static_cast<std::size_t>(r));
  }
  return got;
}

// One wait of the foreground for the reader, at most ms.
void AwaitWake(PosixSerialLine& line, int ms) {
  pollfd p{line.WakeFd(), POLLIN, 0};
  if (!line.ArmWake()) poll(&p, 1, ms);
  line.EndWait((p.revents & POLLIN) != 0);
}

class SerialLineTest : public ::testing::Test {
 protected:
  // Takes from the ring until n bytes arrived or the deadline passed.
  std::string Receive(std::size_t n, int ms = 3000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    std::string got;
    for (;;) {
      std::uint8_t c;
      while (got.size() < n && ring_.Take(c)) got += static_cast<char>(c);
      line_.NotifyRoom();
      if (got.size() >= n || MsLeft(deadline) == 0) return got;
      AwaitWake(line_, MsLeft(deadline));
    }
  }

  std::string WaitNotice(int ms = 5000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      std::string notice = line_.TakeNotice().text;
      if (!notice.empty() || MsLeft(deadline) == 0) return notice;
      AwaitWake(line_, std::min(MsLeft(deadline), 100));
    }
  }

  void SendText(const std::string& text) {
    for (char c : text) line_.Send(static_cast<std::uint8_t>(c));
  }

  LineFormat none_9600_{9600, 3};
  ReceiveRing ring_;
  PosixSerialLine line_{ring_};
};

// A program that makes its terminal raw, as a Kermit program does, gets
// every byte as sent.
TEST_F(SerialLineTest, ProgramOnAPtyEchoesEightBitBytes) {
  TempDir dir;
  dir.Write("rawcat", "#!/bin/sh\nstty raw -echo\necho ready\nexec cat\n", true);
  ASSERT_EQ(line_.Open("cmd:" + dir.path() + "/rawcat", none_9600_).text, "");
  EXPECT_TRUE(line_.IsOpen());
  EXPECT_GT(line_.ChildPid(), 0);
  EXPECT_EQ(Receive(6), "ready\n");
  const std::string sent = std::string("hi\r\n") + '\xC1' + '\0' + '\xFF';
  SendText(sent);
  EXPECT_EQ(Receive(sent.size()), sent);
  ModemStatus status = line_.Status();
  EXPECT_TRUE(status.dsr);
  EXPECT_TRUE(status.dcd);
}

// The program's terminal is a VT100's login line: 80 x 24, TERM=vt100,
// cooked and echoing, with its standard error on it too.
TEST_F(SerialLineTest, ProgramGetsTheTerminalOfAVt100) {
  TempDir dir;
  dir.Write("host", "#!/bin/sh\necho \"$TERM $(stty size)\"\n[ -t 2 ] && echo err-on-tty >&2\nread x\necho \"got $x\"\n", true);
  ASSERT_EQ(line_.Open("cmd:" + dir.path() + "/host", none_9600_).text, "");
  EXPECT_EQ(Receive(26), "vt100 24 80\r\nerr-on-tty\r\n");
  SendText("abc\r");
  EXPECT_EQ(Receive(14), "abc\r\ngot abc\r\n");  // echoed as typed, CR read as a line end
}

// What the program is told about its terminal matches the terminal page:
// Backspace sends BS, so BS erases; the locale is one the page shows,
// whatever ours is: C, or C.UTF-8 when the host's UTF-8 is decoded.
TEST_F(SerialLineTest, ProgramGetsAnEraseOfBsAndALocaleThePageShows) {
  TempDir dir;
  dir.Write("host", "#!/bin/sh\necho \"L=$LANG A=$LC_ALL\"; stty -a | tr '\\n' ' '; echo END; "
                    "read x; echo \"got $x.\"\n", true);
  const char* ours = std::getenv("LC_ALL");
  const std::string kept = ours ? ours : "";
  setenv("LC_ALL", "de_DE.ISO-8859-1", 1);
  for (bool utf8 : {false, true}) {
    PosixSerialLine program_line{ring_};
    program_line.ProgramsGetUtf8(utf8);
    ASSERT_EQ(program_line.Open("cmd:" + dir.path() + "/host", none_9600_).text, "");
    auto until = [&](const std::string& marker) {
      std::string got;
      auto deadline = Clock::now() + std::chrono::milliseconds(5000);
      std::uint8_t c;
      while (got.find(marker) == std::string::npos && MsLeft(deadline) > 0) {
        while (ring_.Take(c)) got += static_cast<char>(c);
        program_line.NotifyRoom();
        if (got.find(marker) == std::string::npos) AwaitWake(program_line, std::min(MsLeft(deadline), 100));
      }
      return got;
    };
    const std::string settings = until("END\r\n");
    const std::string locale = utf8 ? "C.UTF-8" : "C";
    EXPECT_NE(settings.find("L=" + locale + " A=" + locale + "\r\n"), std::string::npos) << settings;
    for (const char* want : {"rows 24; columns 80", "erase = ^H;", "kill = ^U;", "intr = ^C;", " icanon ",
                             " echo ", " echoe ", " icrnl ", " onlcr ", " isig "})
      EXPECT_NE(settings.find(want), std::string::npos) << want << " in " << settings;
    EXPECT_NE(settings.find(utf8 ? " iutf8" : " -iutf8"), std::string::npos) << settings;
    for (char ch : std::string("abx\bc\r")) program_line.Send(static_cast<std::uint8_t>(ch));
    const std::string typed = until(".\r\n");
    EXPECT_NE(typed.find("got abc."), std::string::npos) << typed;  // BS took the x back
    program_line.Close();
  }
  if (ours)
    setenv("LC_ALL", kept.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

TEST_F(SerialLineTest, ReopeningTheSameProgramKeepsIt) {
  ASSERT_EQ(line_.Open("cmd:/bin/cat", none_9600_).text, "");
  pid_t pid = line_.ChildPid();
  SendText("a");
  EXPECT_EQ(Receive(1), "a");
  ASSERT_EQ(line_.Open("cmd:/bin/cat", LineFormat{1200, 1}).text, "");
  EXPECT_EQ(line_.ChildPid(), pid);
  SendText("b");
  EXPECT_EQ(Receive(1), "b");
}

TEST_F(SerialLineTest, OpeningAnotherSpecEndsTheFirstProgram) {
  ASSERT_EQ(line_.Open("cmd:/bin/cat", none_9600_).text, "");
  pid_t first = line_.ChildPid();
  // No '/': found through PATH.
  ASSERT_EQ(line_.Open("cmd:cat -u", none_9600_).text, "");
  EXPECT_NE(line_.ChildPid(), first);
  EXPECT_EQ(kill(first, 0), -1);  // reaped, not left a zombie
  SendText("z");
  EXPECT_EQ(Receive(1), "z");
}

TEST_F(SerialLineTest, ProgramThatExitsIsReportedOnceAndStartsAgainOnOpen) {
  ASSERT_EQ(line_.Open("cmd:/bin/true", none_9600_).text, "");
  pid_t first = line_.ChildPid();
  EXPECT_EQ(WaitNotice(), "Port cmd:/bin/true has ended with exit status 0");
  EXPECT_EQ(line_.State(), LineState::Ended);
  EXPECT_EQ(line_.TakeNotice().text, "");
  ModemStatus status = line_.Status();
  EXPECT_FALSE(status.dsr);
  EXPECT_FALSE(status.dcd);
  ASSERT_EQ(line_.Open("cmd:/bin/true", none_9600_).text, "");
  EXPECT_NE(line_.ChildPid(), first);
}

// The end of a program says how it ended and the last lines it wrote on its
// terminal (its standard error is on it too, as the line shows).
TEST_F(SerialLineTest, ProgramEndGivesItsStatusAndTheLastLinesOfItsErrors) {
  TempDir dir;
  struct Case {
    std::string script;
    std::vector<std::string> notices;
    std::string on_line;
  };
  const Case cases[] = {
      {"echo 'no such folder' >&2; exit 3", {"has ended with exit status 3", "  no such folder"},
       "no such folder\r\n"},
      {"for i in 1 2 3 4 5 6 7; do echo \"line $i\" >&2; done; printf 'last\\r' >&2; exit 1",
       {"has ended with exit status 1", "  line 4", "  line 5", "  line 6", "  line 7", "  last"}, ""},
      {"kill -9 $$", {"has ended, killed by signal 9"}, ""},
      {"printf '\\001# S~* @-#Y1\\r\\n'; echo 'real words' >&2; exit 2", {"has ended with exit status 2", "  real words"},
       ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = dir.path() + "/host" + std::to_string(++n);
    dir.Write("host" + std::to_string(n), "#!/bin/sh\n" + c.script + "\n", true);
    ring_.Flush();
    ASSERT_EQ(line_.Open("cmd:" + path, none_9600_).text, "");
    SCOPED_TRACE(c.script);
    for (std::size_t i = 0; i < c.notices.size(); ++i) {
      std::string want = (i == 0 ? "Port cmd:" + path + " " : "") + c.notices[i];
      EXPECT_EQ(i == 0 ? WaitNotice() : line_.TakeNotice().text, want);
    }
    EXPECT_EQ(line_.TakeNotice().text, "");
    EXPECT_EQ(line_.State(), LineState::Ended);
    if (!c.on_line.empty()) {
      EXPECT_EQ(Receive(c.on_line.size()), c.on_line);
    }
  }
}

TEST_F(SerialLineTest, SpecsThatCannotOpenNameThemselvesAndLeaveTheLineClosed) {
  struct Case {
    std::string spec, message;
  };
  const Case cases[] = {
      {"/nonexistent/ttyZZ", "Port /nonexistent/ttyZZ: No such file or directory"},
      {"cmd:/nonexistent/prog x", "Port cmd:/nonexistent/prog x: /nonexistent/prog: No such file or directory"},
      {"cmd:zvk-no-such-program", "Port cmd:zvk-no-such-program: zvk-no-such-program: No such file or directory"},
      {"cmd:", "Port cmd:: no program named"},
      {"tcp:localhost", "Port tcp:localhost: expected tcp:HOST:PORT"},
      {"/dev/null@12345", "Port /dev/null@12345: unsupported speed 12345"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_.Open(c.spec, none_9600_).text, c.message);
    EXPECT_FALSE(line_.IsOpen()) << c.spec;
    SendText("dropped");
    EXPECT_EQ(ring_.Count(), 0) << c.spec;
    EXPECT_EQ(line_.TakeNotice().text, "") << c.spec;
  }
}

TEST_F(SerialLineTest, DeviceDeliversBytesWrittenByTheOtherEnd) {
  Pty pty;
  ASSERT_EQ(line_.Open(pty.slave, none_9600_).text, "");
  const std::string text = "from \xC1 master";
  ASSERT_EQ(WriteAll(pty.master, text), text.size());
  EXPECT_EQ(Receive(text.size()), text);
  SendText("to master");
  EXPECT_EQ(ReadSome(pty.master, 9), "to master");
  ModemStatus status = line_.Status();  // a pty has no modem lines
  EXPECT_TRUE(status.dsr);
  EXPECT_TRUE(status.dcd);
  line_.SetModemControl(false, false);  // must not fail or close anything
  line_.SendBreak();
  EXPECT_TRUE(line_.IsOpen());
}

bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) == 1;
}

TEST_F(SerialLineTest, ReaderWakesTheForegroundOnlyWhileItWaits) {
  Pty pty;
  ASSERT_EQ(line_.Open(pty.slave, none_9600_).text, "");
  // Busy foreground: the bytes are stored without a wake-up, and the next
  // wait does not begin because they came.
  ASSERT_EQ(WriteAll(pty.master, "ab"), 2u);
  auto deadline = Clock::now() + std::chrono::seconds(3);
  while (ring_.Count() < 2 && MsLeft(deadline) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(ring_.Count(), 2);
  EXPECT_FALSE(Readable(line_.WakeFd(), 0));
  EXPECT_TRUE(line_.ArmWake());
  line_.EndWait(false);
  // Nothing new: the wait begins, and a byte arriving during it ends it.
  ASSERT_FALSE(line_.ArmWake());
  ASSERT_EQ(WriteAll(pty.master, "c"), 1u);
  EXPECT_TRUE(Readable(line_.WakeFd(), 3000));
  line_.EndWait(true);
  EXPECT_EQ(Receive(3), "abc");
  EXPECT_FALSE(Readable(line_.WakeFd(), 0)) << "the wake-up was taken by the wait";
}

TEST_F(SerialLineTest, StreamWithoutLineEndsWakesTheWaitBeforeItEnds) {
  Pty pty;
  ASSERT_EQ(line_.Open(pty.slave, none_9600_).text, "");
  ASSERT_FALSE(line_.ArmWake());
  // A byte every 0.2 ms or so for 4 s at least: never a silence of a
  // millisecond nor an end of line. The waiting foreground must hear of it
  // long before the stream ends.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    const auto end = Clock::now() + std::chrono::seconds(4);
    while (!stop.load() && Clock::now() < end) {
      WriteAll(pty.master, "x");
      // A spin: a sleep this short may last a millisecond or more.
      const auto next = Clock::now() + std::chrono::microseconds(200);
      while (Clock::now() < next) {
      }
    }
  });
  EXPECT_TRUE(Readable(line_.WakeFd(), 2000));
  stop = true;
  writer.join();
  line_.EndWait(true);
  EXPECT_GT(ring_.Count(), 0);
}

// A flood of short lines from a program on the line, as a host that lists a
// big file sends: the foreground that takes everything at once and waits
// again is woken for many lines at a time (about 16 KB), not at each line
// end, which comes in nearly every read of a few hundred bytes.
TEST_F(SerialLineTest, FloodOfLinesWakesTheWaitingForegroundForManyLinesAtOnce) {
  TempDir dir;
  std::string flood, expected;
  for (int i = 0; flood.size() < (4u << 20); ++i) {
    const std::string text = "line " + std::to_string(i) + " of the flood";
    flood += text + "\n";
    expected += text + "\r\n";  // the login line's LF to CR LF
  }
  dir.Write("flood.txt", flood);
  ASSERT_EQ(line_.Open("cmd:/bin/cat " + dir.path() + "/flood.txt", none_9600_).text, "");
  auto deadline = Clock::now() + std::chrono::seconds(20);
  std::string got;
  int wakes = 0;
  while (got.size() < expected.size() && MsLeft(deadline) > 0) {
    std::uint8_t c;
    while (ring_.Take(c)) got += static_cast<char>(c);
    if (got.size() >= expected.size()) break;
    line_.NotifyRoom();
    pollfd p{line_.WakeFd(), POLLIN, 0};
    if (!line_.ArmWake() && poll(&p, 1, MsLeft(deadline)) == 1) ++wakes;
    line_.EndWait((p.revents & POLLIN) != 0);
  }
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
  EXPECT_LT(wakes, static_cast<int>(expected.size() / 4096)) << "woken " << wakes << " times";
}

TEST(MakeLineTermios, SetsTheFrameForEachParityRawAndWithoutFlowControl) {
  struct Case {
    LineFormat format;
    int pinned;
    tcflag_t bits;
    speed_t speed;
  };
  const Case cases[] = {
      {{300, 0}, 0, CS7 | PARENB | PARODD, B300},
      {{2400, 1}, 0, CS7 | PARENB, B2400},
      {{9600, 2}, 0, CS7 | PARENB | CMSPAR | PARODD, B9600},
      {{19200, 3}, 0, CS8, B19200},
      {{1200, 1}, 115200, CS7 | PARENB, B115200},
  };
  for (const Case& c : cases) {
    termios t{};
    // Start from a cooked line with flow control and a mismatched frame.
    t.c_iflag = ICRNL | IXON | IXOFF | ISTRIP | INPCK;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    t.c_cflag = CS8 | PARENB | PARODD | CMSPAR | CRTSCTS | CSTOPB | HUPCL;
    MakeLineTermios(&t, c.format, c.pinned);
    SCOPED_TRACE(c.format.baud);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR), c.bits);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL | CRTSCTS | CSTOPB), CREAD | CLOCAL);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ISTRIP | ICRNL | INPCK), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 1);
  }
}

// A pty keeps the speed and the raw mode it is given (it forces its own frame bits).
TEST_F(SerialLineTest, DeviceGetsRawModeAndTheSpeedOnEveryOpen) {
  Pty pty;
  struct Case {
    std::string suffix;
    LineFormat format;
    speed_t speed;
  };
  const Case cases[] = {
      {"", {300, 0}, B300}, {"", {19200, 3}, B19200}, {"@115200", {1200, 1}, B115200}};
  for (const Case& c : cases) {
    ASSERT_EQ(line_.Open(pty.slave + c.suffix, c.format).text, "");
    int fd = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    close(fd);
    SCOPED_TRACE(c.format.baud);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  }
}

TEST_F(SerialLineTest, FullRingMakesTheReaderWaitAndLosesNothing) {
  Pty pty;
  ASSERT_EQ(line_.Open(pty.slave, none_9600_).text, "");
  std::string pattern(100000, '\0');
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    pattern[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  }
  std::size_t written = 0;
  std::thread writer([&] { written = WriteAll(pty.master, pattern, 10000); });
  // Nobody takes from the ring until it is full.
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!ring_.Full() && MsLeft(deadline) > 0) {
    AwaitWake(line_, 50);
  }
  EXPECT_TRUE(ring_.Full());
  std::string got = Receive(pattern.size(), 10000);
  writer.join();
  EXPECT_EQ(written, pattern.size());
  ASSERT_EQ(got.size(), pattern.size());
  EXPECT_TRUE(got == pattern);
}

TEST_F(SerialLineTest, PauseStopsFillingUntilTheNextOpen) {
  Pty pty;
  ASSERT_EQ(line_.Open(pty.slave, none_9600_).text, "");
  WriteAll(pty.master, "ab");
  EXPECT_EQ(Receive(2), "ab");
  line_.Pause();
  EXPECT_TRUE(line_.IsOpen());
  WriteAll(pty.master, "cd");
  // Nothing may arrive while paused; give the reader ample time to misbehave.
  EXPECT_EQ(Receive(1, 200), "");
  ASSERT_EQ(line_.Open(pty.slave, none_9600_).text, "");
  EXPECT_EQ(Receive(2), "cd");
}

TEST_F(SerialLineTest, DeviceLockedByAnotherProgramIsReportedBusy) {
  Pty pty;
  int other = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(line_.Open(pty.slave, none_9600_).text, "Port " + pty.slave + ": in use by another program");
  EXPECT_FALSE(line_.IsOpen());
  close(other);
  EXPECT_EQ(line_.Open(pty.slave, none_9600_).text, "");
}

TEST(ApplyLineFormat, ReadsBackAndNamesWhatTheDeviceKept) {
  Pty pty;
  int fd = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  // A pty's slave keeps 8 bits without parity whatever is asked.
  EXPECT_EQ(ApplyLineFormat(fd, LineFormat{2400, 1}, 0), "the character size");
  EXPECT_EQ(ApplyLineFormat(fd, LineFormat{2400, 3}, 0), "");
  EXPECT_TRUE(IsPseudoTerminal(fd));
  EXPECT_FALSE(IsPseudoTerminal(pty.master));
  close(fd);
}

TEST(DescribePortError, PermissionErrorNamesTheGroupOwningTheDevice) {
  group* dialout = getgrnam("dialout");
  if (dialout == nullptr) GTEST_SKIP() << "no dialout group here";
  char path[] = "/tmp/zvk-port-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(chown(path, static_cast<uid_t>(-1), dialout->gr_gid), 0);
  EXPECT_EQ(DescribePortError("/dev/ttyX", path, EACCES),
            "Port /dev/ttyX: permission denied; you may need to be in the group 'dialout'");
  unlink(path);
  EXPECT_EQ(DescribePortError("/dev/ttyX", path, EPERM),
            "Port /dev/ttyX: permission denied; you may need to be in the group that owns the device");
  EXPECT_EQ(DescribePortError("/dev/ttyX", path, EWOULDBLOCK),
            "Port /dev/ttyX: in use by another program");
}

TEST_F(SerialLineTest, TcpLineExchangesBytesAndReconnectsWhenTheServerReturns) {
  int server = Listen(0);
  ASSERT_GE(server, 0);
  std::uint16_t port = PortOf(server);
  std::string spec = "tcp:127.0.0.1:" + std::to_string(port);

  ASSERT_EQ(line_.Open(spec, none_9600_).text, "");
  int peer = AcceptWithin(server, 3000);
  ASSERT_GE(peer, 0);
  SendText("up\xC1");
  EXPECT_EQ(ReadSome(peer, 3), "up\xC1");
  ASSERT_EQ(WriteAll(peer, "down"), 4u);
  EXPECT_EQ(Receive(4), "down");
  EXPECT_TRUE(line_.Status().dcd);

  // The server goes away altogether, and comes back on the same port.
  close(peer);
  close(server);
  const std::string lost = "Port " + spec + ": connection closed; waiting for it to come back";
  EXPECT_EQ(WaitNotice(), lost);
  EXPECT_EQ(line_.State(), LineState::Waiting);
  EXPECT_EQ(line_.Open(spec, none_9600_).text, lost);  // re-opening keeps waiting, says so
  SendText("dropped");
  server = Listen(port);
  ASSERT_GE(server, 0);
  peer = AcceptWithin(server, 10000);
  ASSERT_GE(peer, 0);
  EXPECT_EQ(WaitNotice(), "Port " + spec + " is back");
  EXPECT_TRUE(line_.IsOpen());
  EXPECT_EQ(line_.TakeNotice().text, "");  // the refused attempts in between said nothing
  SendText("again");
  EXPECT_EQ(ReadSome(peer, 5), "again");
  ASSERT_EQ(WriteAll(peer, "back"), 4u);
  EXPECT_EQ(Receive(4), "back");
  close(peer);
  close(server);
  line_.Close();
}

TEST_F(SerialLineTest, DeviceGetsItsOwnSettingsBackAtClose) {
  Pty pty;
  int fd = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);  // keeps the settings between opens
  ASSERT_GE(fd, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(fd, &before), 0);
  before.c_lflag |= ICANON | ECHO;
  before.c_cflag |= HUPCL;
  cfsetispeed(&before, B1200);
  cfsetospeed(&before, B1200);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &before), 0);

  ASSERT_EQ(line_.Open(pty.slave, LineFormat{2400, 1}).text, "");
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(line_.TakeNotice().text, "");  // a pty keeps its own frame, and that is no fault

  line_.Close();
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  close(fd);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B1200));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  EXPECT_EQ(t.c_cflag & HUPCL, 0u);  // closed without hanging up
}

TEST_F(SerialLineTest, VanishedDeviceIsReportedOnceAndReopenedWhenItReturns) {
  char dir[] = "/tmp/zvk-lost-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string link = std::string(dir) + "/port";
  auto point_link_at = [&](const std::string& target) {
    std::string fresh = link + ".new";
    ASSERT_EQ(symlink(target.c_str(), fresh.c_str()), 0);
    ASSERT_EQ(rename(fresh.c_str(), link.c_str()), 0);
  };

  Pty first;
  point_link_at(first.slave);
  ASSERT_EQ(line_.Open(link, LineFormat{2400, 1}).text, "");
  WriteAll(first.master, "x");
  EXPECT_EQ(Receive(1), "x");

  first.Close();  // the other end hangs up, as an unplugged adapter does
  EXPECT_EQ(WaitNotice(), "Port " + link + " was lost; waiting for it to come back");
  EXPECT_EQ(line_.State(), LineState::Waiting);
  SendText("dropped");

  Pty second;
  point_link_at(second.slave);
  EXPECT_EQ(WaitNotice(), "Port " + link + " is back");
  EXPECT_TRUE(line_.IsOpen());
  EXPECT_EQ(line_.TakeNotice().text, "");
  WriteAll(second.master, "y");
  EXPECT_EQ(Receive(1), "y");
  // Reopened with the settings it had.
  int fd = open(second.slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  close(fd);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);

  line_.Close();
  unlink(link.c_str());
  rmdir(dir);
}


// The foreground's side of a transfer as the program has it: the clock's idle
// wait with the line as its wake source, and takes from the ring that look
// below it first.
class ForegroundReadingTest : public SerialLineTest {
 protected:
  ForegroundReadingTest() {
    clock_.AddWakeSource({[this] { return line_.IdleFd(); }, [this] { return line_.IdleReady(); },
                         [this](bool fired) { line_.IdleDone(fired); }, [this] { return line_.IdleDueUs(); }});
  }

  // Waits until the reader has parked for the foreground.
  bool TakeOver(int ms = 3000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    line_.ReadInWaits(true);
    while (!line_.ForegroundReads() && MsLeft(deadline) > 0) clock_.Idle(std::min(MsLeft(deadline), 50));
    return line_.ForegroundReads();
  }

  // Takes n bytes as a packet wait does, telling the line once the first has
  // come that the rest of a packet of n is on its way; counts the idle waits it took.
  std::string TakeInWaits(std::size_t n, int ms = 5000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    std::string got;
    while (got.size() < n && MsLeft(deadline) > 0 && line_.State() == LineState::Open) {
      line_.ReadInWaits(true);
      std::uint8_t c;
      if (ring_.Take(c) || (line_.ReadArrived() > 0 && ring_.Take(c))) {
        got += static_cast<char>(c);
        if (got.size() == 1) line_.ExpectRest(static_cast<int>(n - 1));
        continue;
      }
      clock_.Idle(MsLeft(deadline));
      ++idles_;
    }
    return got;
  }

  PosixClock clock_{false};
  int idles_ = 0;
};

TEST_F(ForegroundReadingTest, BytesWaitBelowTheRingForTheForegroundUntilTheReaderTakesOver) {
  Pty pty;
  ASSERT_EQ(line_.Open(pty.slave, none_9600_).text, "");
  ASSERT_TRUE(TakeOver());
  ASSERT_EQ(WriteAll(pty.master, "abc"), 3u);
  EXPECT_EQ(TakeInWaits(3), "abc");
  // Nobody reads while the foreground is busy: what comes waits below the
  // ring, and a look takes it all in order.
  ASSERT_EQ(WriteAll(pty.master, "xyz"), 3u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ring_.Count(), 0);
  EXPECT_EQ(line_.ReadArrived(), 3u);
  EXPECT_EQ(Receive(3), "xyz");
  // Any other wait gives the line back to the reader, which fills the ring again.
  line_.ReadInWaits(false);
  ASSERT_EQ(WriteAll(pty.master, "def"), 3u);
  EXPECT_EQ(Receive(3), "def");
  EXPECT_FALSE(line_.ForegroundReads());
  ASSERT_EQ(WriteAll(pty.master, "g"), 1u);
  auto deadline = Clock::now() + std::chrono::seconds(3);
  while (ring_.Count() == 0 && MsLeft(deadline) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(ring_.Count(), 1) << "the reader stores without being asked";
}

// What the reader read when the ring was full waits with it, not in a
// buffer of its own: the foreground that takes the line over stores it
// first, so nothing is lost or put out of order.
TEST_F(ForegroundReadingTest, BytesTheReaderHeldForAFullRingComeFirstWhenTheForegroundTakesOver) {
  Pty pty;
  ASSERT_TRUE(line_.Open(pty.slave, none_9600_).ok());
  std::string sent;
  for (std::size_t i = 0; sent.size() < ReceiveRing::kCapacity + 1000; ++i) sent += static_cast<char>('a' + i % 26);
  std::thread writer([&] { WriteAll(pty.master, sent, 10000); });
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!ring_.Full() && MsLeft(deadline) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(ring_.Full());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the reader holds what did not fit
  ASSERT_TRUE(TakeOver());
  std::string got;
  for (std::uint8_t c; got.size() < sent.size() && MsLeft(deadline) > 0;) {
    if (ring_.Take(c) || (line_.ReadArrived() > 0 && ring_.Take(c))) {
      got += static_cast<char>(c);
    } else {
      clock_.Idle(10);
    }
  }
  writer.join();
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent) << "in order, nothing lost";
}

// The rest of a packet is not looked for before it can have come: a line
// that brings a byte every 2 ms is read in a few gathers, not a wake-up a
// byte, and the gathers learn its pace.
TEST_F(ForegroundReadingTest, RestOfAPacketIsGatheredAtThePaceTheLineShows) {
  Pty pty;
  ASSERT_EQ(line_.Open(pty.slave, none_9600_).text, "");
  ASSERT_TRUE(TakeOver());
  std::string packet;
  for (int i = 0; i < 60; ++i) packet += static_cast<char>('A' + i % 26);
  std::thread writer([&] {
    for (char c : packet) {
      WriteAll(pty.master, std::string(1, c));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  EXPECT_EQ(TakeInWaits(packet.size()), packet);
  writer.join();
  EXPECT_LT(idles_, 20) << "60 bytes, " << idles_ << " waits";
  // The next gather of ten characters lasts about ten of the line's 2 ms.
  line_.ExpectRest(10);
  const std::int64_t due = line_.IdleDueUs();
  EXPECT_GE(due, 10000);
  EXPECT_FALSE(line_.IdleReady());
  EXPECT_EQ(line_.IdleFd(), -1) << "the line is not polled while the rest comes";
  line_.IdleDone(false);
  // With nothing more to come the line is watched again.
  line_.ExpectRest(0);
  EXPECT_EQ(line_.IdleDueUs(), -1);
}

// A packet shorter than the last one ends its gather before the guessed
// length: that says nothing of the line's pace, which stays as it was.
TEST_F(ForegroundReadingTest, ShortPacketAfterALongOneLeavesThePaceAlone) {
  Pty pty;
  ASSERT_EQ(line_.Open(pty.slave, none_9600_).text, "");
  ASSERT_TRUE(TakeOver());
  ASSERT_EQ(WriteAll(pty.master, "M"), 1u);
  ASSERT_EQ(TakeInWaits(1), "M");
  // The last packet had four hundred characters; this one has four.
  line_.ForeseeAnswer(0, 400, 0);
  ASSERT_EQ(WriteAll(pty.master, "abcd"), 4u);
  line_.ExpectRest(4);
  clock_.Idle(1000);
  std::string got;
  for (std::uint8_t c; ring_.Take(c) || (line_.ReadArrived() > 0 && ring_.Take(c));) got += static_cast<char>(c);
  EXPECT_EQ(got, "abcd");
  line_.ExpectRest(10);
  EXPECT_LE(line_.IdleDueUs(), 2000) << "ten characters at the pace of 115200 take under a millisecond";
  EXPECT_FALSE(line_.IdleReady());
  line_.IdleDone(false);
}

// A program that ends while the foreground reads its line is reported as
// always: the line goes back to the reader, which finds out how it ended.
TEST_F(ForegroundReadingTest, ProgramEndWhileTheForegroundReadsIsReported) {
  TempDir dir;
  dir.Write("host", "#!/bin/sh\nprintf 'hello'\nsleep 0.3\nexit 4\n", true);
  const std::string spec = "cmd:" + dir.path() + "/host";
  ASSERT_EQ(line_.Open(spec, none_9600_).text, "");
  ASSERT_TRUE(TakeOver());
  EXPECT_EQ(TakeInWaits(5), "hello");
  EXPECT_EQ(TakeInWaits(1, 3000), "");
  EXPECT_FALSE(line_.ForegroundReads());
  EXPECT_EQ(WaitNotice(), "Port " + spec + " has ended with exit status 4");
  EXPECT_EQ(line_.State(), LineState::Ended);
}

}  // namespace

namespace {

// A peer that stops reading: SendSome takes what the line has room for and
// then nothing, without waiting; the room fd, watched, wakes a wait once the
// peer reads again. A closed line takes everything, as Send drops it.
TEST_F(SerialLineTest, SendSomeNeverWaitsAndTheRoomFdTellsWhenThePeerReadsAgain) {
  for (const char* kind : {"device", "tcp"}) {
    SCOPED_TRACE(kind);
    Pty pty;
    int server = -1, peer = -1;
    if (std::string(kind) == "device") {
      ASSERT_EQ(line_.Open(pty.slave, none_9600_).text, "");
      peer = pty.master;
    } else {
      server = Listen(0);
      ASSERT_GE(server, 0);
      ASSERT_EQ(line_.Open("tcp:127.0.0.1:" + std::to_string(PortOf(server)), none_9600_).text, "");
      peer = AcceptWithin(server, 3000);
      ASSERT_GE(peer, 0);
    }
    const std::string block(65536, 'x');
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
    EXPECT_EQ(line_.RoomFd(), -1) << "not watched";
    line_.WatchRoom(true);
    ASSERT_GE(line_.RoomFd(), 0);
    pollfd room{line_.RoomFd(), POLLOUT, 0};
    // Filled until it stays full: the kernel moves what was written on
    // towards the peer for a while, which makes room again.
    std::size_t sent = 0;
    int rounds = 0;
    for (; rounds < 1000; ++rounds) {
      std::size_t taken = 0;
      while ((taken = line_.SendSome(bytes, block.size())) > 0) sent += taken;
      if (poll(&room, 1, 200) == 0) break;
    }
    ASSERT_LT(rounds, 1000) << "the line took " << sent << " bytes and still had room";
    EXPECT_FALSE(line_.HasRoom());
    // The peer reads what came until there is room again.
    std::size_t read_back = 0;
    auto deadline = Clock::now() + std::chrono::milliseconds(10000);
    while (poll(&room, 1, 0) == 0 && MsLeft(deadline) > 0) {
      char buf[65536];
      pollfd in{peer, POLLIN, 0};
      if (poll(&in, 1, 50) == 1) {
        ssize_t n = read(peer, buf, sizeof buf);
        if (n > 0) read_back += static_cast<std::size_t>(n);
      }
    }
    EXPECT_EQ(poll(&room, 1, 0), 1) << "read back " << read_back << " of " << sent;
    EXPECT_TRUE(line_.HasRoom());
    EXPECT_GT(line_.SendSome(bytes, 1), 0u);
    line_.WatchRoom(false);
    EXPECT_EQ(line_.RoomFd(), -1);
    line_.Close();
    EXPECT_EQ(line_.SendSome(bytes, 10), 10u);
    EXPECT_TRUE(line_.HasRoom());
    if (server >= 0) {
      close(peer);
      close(server);
    }
  }
}

}  // namespace
