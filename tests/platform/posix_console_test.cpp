// The piped console: keys and typed lines share one input stream.
#include "platform/posix/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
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

}  // namespace
