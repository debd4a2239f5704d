// The interrupt keys of a transfer, typed on a real terminal while the
// line's far end never answers.
#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"
#include "tmux_pane.h"

namespace {

struct Case {
  const char* command;
  const char* screen;  // a line of the progress screen
};

TEST(TransferKeys, CtrlCEndsATransferThePeerNeverAnswers) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  const Case cases[] = {{"SEND DATA.TXT", "Number of Packets Sent"}, {"RECEIVE", "Number of Data Packets Received"}};
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("data.txt", "never to arrive");
    Tmux tmux;
    tmux.Start(80, 25, "--port1 'cmd:/bin/sleep 1000'", dir.path());
    std::string pane;
    ASSERT_TRUE(tmux.WaitFor("ZV-Kermit>", pane)) << pane;
    tmux.Run(std::string("send-keys -l '") + c.command + "'");
    tmux.Run("send-keys Enter");
    ASSERT_TRUE(tmux.WaitFor(c.screen, pane)) << c.command << "\n" << pane;
    EXPECT_NE(pane.find("Ctrl-C quit"), std::string::npos) << c.command << "\n" << pane;
    tmux.Run("send-keys C-c");
    // Back at the prompt, on a line of its own below the progress screen,
    // long before the first of the peer's 60-second time-outs.
    ASSERT_TRUE(tmux.WaitFor("\nZV-Kermit>\n", pane)) << c.command << "\n" << pane;
    EXPECT_LT(pane.find(c.screen), pane.find("\nZV-Kermit>\n")) << c.command << "\n" << pane;
    // The program answers: it runs the next command.
    tmux.Run("send-keys -l QUIT");
    tmux.Run("send-keys Enter");
    EXPECT_TRUE(tmux.WaitFor("ZVK-EXIT=0", pane)) << c.command << "\n" << pane;
  }
}

}  // namespace
