// Ctrl-C with the real binary: typed on a terminal (tmux), as a byte 3 in
// piped input, or as SIGINT. It ends OUTPUT to a host that never reads, a
// PAUSE, and a command file that takes itself, and the prompt comes back.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "run_binary.h"
#include "temp_dir.h"
#include "tmux_pane.h"

namespace {

// Without its trailing blank, which the pane does not show.
const std::string kFileStopped = " Interrupted by Ctrl-C - command file closed";

// A host on a raw terminal that never reads: what is sent to it fills the
// pseudo-terminal and the rest can never go.
void WriteDeafHost(const TempDir& dir) { dir.Write("deaf.sh", "#!/bin/sh\nstty raw -echo\nexec sleep 1000\n", true); }

// Far more than the pseudo-terminal takes.
void WriteFlood(const TempDir& dir) {
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += "OUTPUT " + std::string(200, 'x') + "\n";
  dir.Write("FLOOD.CMD", lines + "ECHO all sent\n");
}

struct TerminalCase {
  const char* what;
  std::string typed;
  std::string shows_before;  // once this shows, Ctrl-C is pressed
  std::string shows_after;
};

TEST(CtrlCOnATerminal, EndsTheCommandAndTheFileAndKeepsWhatWasTypedAhead) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  const TerminalCase cases[] = {
      {"a command file that takes itself", "TAKE SELF.CMD", "Activating Command file SELF.CMD",
       kFileStopped + "\nZV-Kermit>"},
      {"OUTPUT to a host that never reads", "TAKE FLOOD.CMD", "Activating Command file FLOOD.CMD",
       kFileStopped + "\nZV-Kermit>"},
      {"a long PAUSE typed at the prompt", "PAUSE 60000 ECHO never", "ZV-Kermit>PAUSE 60000 ECHO never",
       "ZV-Kermit>PAUSE 60000 ECHO never\n Interrupted by Ctrl-C\nZV-Kermit>"},
      {"an INPUT for a text the host never sends", "INPUT 600 login:", "ZV-Kermit>INPUT 600 login:",
       "ZV-Kermit>INPUT 600 login:\n Interrupted by Ctrl-C\nZV-Kermit>"},
  };
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("SELF.CMD", "TAKE SELF.CMD\n");
    WriteFlood(dir);
    WriteDeafHost(dir);
    Tmux tmux;
    tmux.Start(80, 25, "--port1 'cmd:" + dir / "deaf.sh" + "'", dir.path());
    std::string pane;
    ASSERT_TRUE(tmux.WaitFor("ZV-Kermit>", pane)) << pane;
    tmux.Type(c.typed);
    ASSERT_TRUE(tmux.WaitFor(c.shows_before, pane)) << pane;
    // Keys typed ahead while it runs, around the Ctrl-C: they stay for the prompt.
    tmux.Run("send-keys -l 'ECHO typed'");
    tmux.Run("send-keys C-c");
    tmux.Run("send-keys -l ' ahead'");
    ASSERT_TRUE(tmux.WaitFor(c.shows_after + "ECHO typed ahead", pane)) << pane;
    tmux.Run("send-keys Enter");
    ASSERT_TRUE(tmux.WaitFor("ZV-Kermit>ECHO typed ahead\ntyped ahead\nZV-Kermit>", pane)) << pane;
    EXPECT_EQ(pane.find("all sent"), std::string::npos) << pane;
    EXPECT_EQ(pane.find("\nnever\n"), std::string::npos) << pane;
    EXPECT_TRUE(tmux.Quit(pane)) << pane;
  }
}

struct PipedCase {
  const char* what;
  bool as_signal;  // else a byte 3 in the input
};

class CtrlCInAPipe : public ::testing::TestWithParam<PipedCase> {};

TEST_P(CtrlCInAPipe, EndsOutputToAHostThatNeverReadsAndAFileThatTakesItself) {
  TempDir dir;
  dir.Write("SELF.CMD", "TAKE SELF.CMD\n");
  WriteFlood(dir);
  WriteDeafHost(dir);
  RunningBinary run({"--port1", "cmd:" + dir / "deaf.sh"}, {}, dir.path());
  auto ctrl_c = [&] {
    if (GetParam().as_signal)
      kill(run.pid(), SIGINT);
    else
      run.Type("\x03");
  };
  for (const char* file : {"FLOOD.CMD", "SELF.CMD"}) {
    SCOPED_TRACE(file);
    const std::size_t from = run.out().size();
    run.Type(std::string("TAKE ") + file + "\n");
    ASSERT_TRUE(run.WaitFor(std::string("Activating Command file ") + file + "\n", from)) << run.out();
    ctrl_c();
    ASSERT_TRUE(run.WaitFor(kFileStopped + " \nZV-Kermit>", from)) << run.out().substr(from);
  }
  run.Type("ECHO back\nQUIT\n");
  RunResult r = run.Finish();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("ZV-Kermit>ECHO back\nback\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("all sent"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Both, CtrlCInAPipe,
                         ::testing::Values(PipedCase{"Sigint", true}, PipedCase{"Byte3", false}),
                         [](const auto& p) { return std::string(p.param.what); });

// A SIGINT at the prompt has nothing to end: the next command runs whole.
TEST(CtrlCInAPipe, ASignalAtThePromptEndsNothingLater) {
  TempDir dir;
  RunningBinary run(std::vector<std::string>{}, {}, dir.path());
  ASSERT_TRUE(run.WaitFor("ZV-Kermit>"));
  kill(run.pid(), SIGINT);
  run.Type("PAUSE 300\nECHO after the pause\nQUIT\n");
  RunResult r = run.Finish();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("ZV-Kermit>PAUSE 300\nZV-Kermit>ECHO after the pause\nafter the pause\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Interrupted"), std::string::npos) << r.out;
}

}  // namespace
