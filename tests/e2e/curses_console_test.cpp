// The program on an interactive terminal: full screen inside tmux, driven by
// typed keys and read back from the pane.
#include <gtest/gtest.h>

#include <string>

#include "tmux_pane.h"

namespace {

TEST(CursesConsole, TypedCommandsRunFullScreenAndQuitRestoresTheTerminal) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.Start(80, 25);
  std::string pane;
  ASSERT_TRUE(tmux.WaitFor("ZV-Kermit>", pane)) << pane;
  EXPECT_NE(pane.find("* ======================================== *"), std::string::npos) << pane;
  tmux.Run("send-keys -l FOO");
  tmux.Run("send-keys Enter");
  ASSERT_TRUE(tmux.WaitFor("ZV-Kermit>FOO\nInvalid Command >>>>>  FOO <<<<<\n", pane)) << pane;
  EXPECT_NE(pane.find("--- Type HELP to see valid Commands.---"), std::string::npos) << pane;
  tmux.Run("send-keys -l QUIT");
  tmux.Run("send-keys Enter");
  ASSERT_TRUE(tmux.WaitFor("ZVK-EXIT=0", pane)) << pane;
  // Out of the alternate screen: the program's screen is gone from the pane.
  EXPECT_EQ(pane.find("ZV-Kermit>"), std::string::npos) << pane;
}

TEST(CursesConsole, ATooSmallTerminalGetsANoticeUntilResized) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.Start(70, 20);
  std::string pane;
  ASSERT_TRUE(tmux.WaitFor(
      "ZV-Kermit needs a terminal of at least 80 x 25; this one is 70 x 20", pane))
      << pane;
  tmux.Run("resize-window -x 80 -y 25");
  ASSERT_TRUE(tmux.WaitFor("ZV-Kermit>", pane)) << pane;
  EXPECT_EQ(pane.find("needs a terminal"), std::string::npos) << pane;
  tmux.Run("send-keys -l QUIT");
  tmux.Run("send-keys Enter");
  EXPECT_TRUE(tmux.WaitFor("ZVK-EXIT=0", pane)) << pane;
}

}  // namespace
