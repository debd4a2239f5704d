// The piped console: keys and typed lines share one input stream.
#include "platform/posix/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

TEST(PosixConsolePiped, KeyReadsTakeOnlyTheirOwnBytes) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const std::string typed = "\x1b[Ax" "FIRST LINE\r\nSECOND";
  ASSERT_EQ(write(in[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  close(in[1]);
  {
    PosixConsole console(in[0], out[1]);
    EXPECT_TRUE(console.LineMode());
    // Waiting lines must not wake an idle wait, or a transfer's waits would spin.
    EXPECT_EQ(console.InputFd(), -1);
    EXPECT_EQ(console.PollKey(), (Key{0, 72}));
    EXPECT_EQ(console.PollKey(), (Key{'x', 45}));
    EXPECT_EQ(console.ReadLine(), std::optional<std::string>("FIRST LINE"));
    EXPECT_FALSE(console.InputPending());
    EXPECT_EQ(console.ReadLine(), std::optional<std::string>("SECOND"));
    EXPECT_EQ(console.ReadLine(), std::nullopt);
    EXPECT_TRUE(console.Ended());
    console.Written('o');
    console.Written('k');
  }
  close(out[1]);
  char buf[16] = {};
  EXPECT_EQ(read(out[0], buf, sizeof buf), 3);  // the transcript ends its last line
  EXPECT_STREQ(buf, "ok\n");
  close(in[0]);
  close(out[0]);
}

// A byte 3 among piped lines is a Ctrl-C: taken alone, the lines stay whole.
// Only a wait that looks for one watches the pipe.
TEST(PosixConsolePiped, ACtrlCIsTakenFromAmongTheLines) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const std::string typed = "ECHO a\n\x03" "ECHO b\n";
  ASSERT_EQ(write(in[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  {
    PosixConsole console(in[0], out[1]);
    console.Waiting(Console::KeyUse::CtrlC);
    EXPECT_EQ(console.InputFd(), in[0]);
    EXPECT_TRUE(console.TakeInterrupt());
    EXPECT_FALSE(console.TakeInterrupt()) << "one Ctrl-C, taken once";
    EXPECT_FALSE(console.InputPending()) << "the lines do not wake a wait";
    console.Waiting(Console::KeyUse::Keys);
    EXPECT_EQ(console.InputFd(), -1);
    EXPECT_EQ(console.ReadLine(), std::optional<std::string>("ECHO a"));
    const std::string more = "\x03";
    ASSERT_EQ(write(in[1], more.data(), more.size()), 1);
    close(in[1]);
    EXPECT_TRUE(console.TakeInterrupt()) << "one that came later";
    EXPECT_EQ(console.ReadLine(), std::optional<std::string>("ECHO b"));
    EXPECT_EQ(console.ReadLine(), std::nullopt);
  }
  close(in[0]);
  close(out[0]);
  close(out[1]);
}

// On a terminal, keys typed during a wait that takes none are read in when
// they wake it, so they cannot wake it again and again; they stay for later.
TEST(PosixConsoleTerminal, KeysDuringAWaitThatTakesNoneAreKeptAndWakeItOnce) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  {
    PosixConsole console(slave, slave);
    ASSERT_FALSE(console.LineMode());
    for (Console::KeyUse use : {Console::KeyUse::None, Console::KeyUse::CtrlC}) {
      console.Waiting(use);
      ASSERT_EQ(write(master, "ab", 2), 2);
      pollfd p{console.InputFd(), POLLIN, 0};
      ASSERT_EQ(poll(&p, 1, 5000), 1);
      console.InputWoke(true);
      EXPECT_EQ(poll(&p, 1, 0), 0) << "what came was read in";
      EXPECT_FALSE(console.InputPending());
      EXPECT_FALSE(console.TakeInterrupt());
      console.Waiting(Console::KeyUse::Keys);
      EXPECT_TRUE(console.InputPending());
      EXPECT_EQ(console.PollKey(), (Key{'a', 30}));
      EXPECT_EQ(console.PollKey(), (Key{'b', 48}));
    }
  }
  close(slave);
  close(master);
}

}  // namespace
