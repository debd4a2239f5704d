// The program on an interactive terminal: full screen inside tmux, driven by
// typed keys and read back from the pane.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "temp_dir.h"
#include "tmux_pane.h"

namespace {

// Writes a shell script into dir and types RUN with its path.
void RunScript(Tmux& tmux, const TempDir& dir, const std::string& body) {
  dir.Write("script", "#!/bin/sh\n" + body, true);
  tmux.Type("RUN " + dir / "script");
}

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

TEST(CursesConsole, ARunProgramWritesOnTheNormalScreenUntilAKeyBringsOursBack) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  std::string pane;
  ASSERT_TRUE(tmux.StartAtPrompt(pane)) << pane;
  tmux.Type("RUN echo hi there");
  ASSERT_TRUE(tmux.WaitFor("Press any key to return", pane)) << pane;
  EXPECT_NE(pane.find("hi there\n"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("ZV-Kermit>"), std::string::npos) << pane;  // not on our screen
  tmux.Run("send-keys Up");  // a key of several bytes is one key
  ASSERT_TRUE(tmux.WaitFor("ZV-Kermit>RUN echo hi there\nZV-Kermit>", pane)) << pane;
  EXPECT_EQ(pane.find("Press any key"), std::string::npos) << pane;
  EXPECT_NE(pane.find("* ======================================== *"), std::string::npos) << pane;
  EXPECT_TRUE(tmux.Quit(pane)) << pane;
}

// The terminal belongs to a started program as the shell left it: Ctrl-C
// stops the program and not us, and a terminal curses does not know (the
// line-by-line console in raw mode) still reads typed lines for it as usual.
TEST(CursesConsole, ARunProgramHasTheTerminalAsTheShellLeftIt) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  struct Step {
    const char* keys;   // for send-keys
    const char* shows;  // what the pane then shows
  };
  struct Case {
    const char* term;
    const char* script;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"",
       "echo started\nexec sleep 600\n",
       {{"C-c", "Press any key to return"}, {"x", "script\nZV-Kermit>"}}},
      {"zvk-unknown-terminal",
       "echo started\nexec head -n 1\n",
       {{"-l hello", "started\nhello"}, {"Enter", "started\nhello\nhello\nZV-Kermit>"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Tmux tmux;
    std::string pane;
    ASSERT_TRUE(tmux.StartAtPrompt(pane, c.term)) << pane;
    TempDir dir;
    RunScript(tmux, dir, c.script);
    ASSERT_TRUE(tmux.WaitFor("started\n", pane)) << pane;
    for (const Step& step : c.steps) {
      tmux.Run(std::string("send-keys ") + step.keys);
      ASSERT_TRUE(tmux.WaitFor(step.shows, pane)) << step.keys << "\n" << pane;
    }
    EXPECT_TRUE(tmux.Quit(pane)) << pane;
  }
}

TEST(CursesConsole, CtrlCDropsTheTypedLineAndCtrlDQuits) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  std::string pane;
  ASSERT_TRUE(tmux.StartAtPrompt(pane)) << pane;
  TempDir dir;
  tmux.Log(dir / "pane.log");
  tmux.Run("send-keys -l FOO");
  tmux.Run("send-keys C-c");
  ASSERT_TRUE(tmux.WaitFor("ZV-Kermit>FOO^C\nZV-Kermit>", pane)) << pane;
  tmux.Type("BAR");
  ASSERT_TRUE(tmux.WaitFor("Invalid Command >>>>>  BAR <<<<<", pane)) << pane;
  EXPECT_EQ(pane.find("FOO <<<<<"), std::string::npos) << pane;
  tmux.Run("send-keys C-d");
  ASSERT_TRUE(tmux.WaitFor("ZVK-EXIT=0", pane)) << pane;
  std::string written;
  // The farewell reached the terminal before it left the full screen.
  EXPECT_TRUE(PollFor("G O O D - B Y E", written, [&] { return dir.Read("pane.log"); })) << written;
}

// A figure of /proc/PID/status, -1 when it is not there.
long StatusField(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

// Nothing holds the first frame back: on its way to the prompt the program
// never sleeps, so once it sleeps at the prompt it has slept there only.
TEST(CursesConsole, TheFirstFrameIsDrawnWithoutWaiting) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.Start(80, 25, "--port1 /dev/does-not-exist");
  std::string pane;
  ASSERT_TRUE(tmux.WaitFor("ZV-Kermit>", pane)) << pane;
  const pid_t pid = tmux.ProgramPid();
  ASSERT_GT(pid, 0);
  std::string state;
  ASSERT_TRUE(PollFor("State:\tS", state, [&] {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line) && line.rfind("State:", 0) != 0) {
    }
    return line;
  })) << state;
  EXPECT_EQ(StatusField(pid, "Threads"), 1);
  EXPECT_EQ(StatusField(pid, "voluntary_ctxt_switches"), 1);
  EXPECT_TRUE(tmux.Quit(pane)) << pane;
}

TEST(CursesConsole, ATooSmallTerminalGetsANoticeUntilResized) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.Start(70, 20);
  std::string pane;
  ASSERT_TRUE(tmux.WaitFor(
      "ZV-Kermit needs a terminal of at least 80 x 24; this one is 70 x 20", pane))
      << pane;
  tmux.Run("resize-window -x 80 -y 25");
  ASSERT_TRUE(tmux.WaitFor("ZV-Kermit>", pane)) << pane;
  EXPECT_EQ(pane.find("needs a terminal"), std::string::npos) << pane;
  tmux.Run("send-keys -l QUIT");
  tmux.Run("send-keys Enter");
  EXPECT_TRUE(tmux.WaitFor("ZVK-EXIT=0", pane)) << pane;
}

}  // namespace
