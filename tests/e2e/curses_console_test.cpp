// The program on an interactive terminal: full screen inside tmux (or on a
// pty of the test's own), driven by typed keys and read back from the pane.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>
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

// Starts the program under strace on an 80 x 25 pty, reads it until the
// prompt shows and quits it: the trace of its waits and writes to the screen.
std::string TracedStart(const TempDir& dir) {
  winsize size{25, 80, 0, 0};
  int master = -1;
  const std::string trace = dir / "trace";
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    execlp("strace", "strace", "-o", trace.c_str(), "-s", "100000", "-e", "signal=none", "-e",
           "trace=poll,ppoll,select,pselect6,epoll_wait,epoll_pwait,nanosleep,clock_nanosleep,write", ZVK_BINARY,
           "--port1", "/dev/does-not-exist", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string shown;
  char buf[4096];
  for (pollfd p{master, POLLIN, 0}; shown.find("ZV-Kermit>") == std::string::npos && poll(&p, 1, 10000) > 0;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    shown.append(buf, static_cast<std::size_t>(n));
  }
  if (write(master, "QUIT\r", 5) == 5) {  // it ends, and strace with it, with the whole trace written
    while (read(master, buf, sizeof buf) > 0) {
    }
  }
  close(master);
  waitpid(pid, nullptr, 0);
  return dir.Read("trace");
}

// Nothing holds the first frame back: up to the prompt on the terminal the
// program only looks whether keys have come (polls without a time-out).
TEST(CursesConsole, TheFirstFrameIsDrawnWithoutWaiting) {
  if (!OnPath("strace")) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  std::istringstream trace(TracedStart(dir));
  const std::regex poll_call(R"(^poll\(\[.*\], \d+, (-?\d+)\))");
  bool prompt = false;
  for (std::string line; !prompt && std::getline(trace, line);) {
    SCOPED_TRACE(line);
    std::smatch m;
    if (line.rfind("write(1,", 0) == 0)
      prompt = line.find("ZV-Kermit>") != std::string::npos;
    else if (std::regex_search(line, m, poll_call))
      EXPECT_EQ(m[1].str(), "0");
    else
      EXPECT_EQ(line.rfind("write(", 0), 0u);  // no other kind of wait
  }
  EXPECT_TRUE(prompt) << dir.Read("trace");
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
