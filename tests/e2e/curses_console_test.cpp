// The program on an interactive terminal: full screen inside tmux, driven by
// typed keys and read back from the pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// One tmux server of our own, gone with the test.
class Tmux {
 public:
  Tmux() : socket_("zvk-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++count_)) {}
  ~Tmux() { Run("kill-server"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  std::string Run(const std::string& args) {
    std::string out;
    FILE* p = popen(("tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
  }
  // Starts the program in a pane of the given size; the pane stays to show
  // how it ended.
  void Start(int width, int height) {
    std::string command = "'" + std::string(ZVK_BINARY) + "'; echo ZVK-EXIT=$?; sleep 60";
    Run("new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) + " \"" +
        command + "\"");
  }
  std::string Pane() { return Run("capture-pane -p"); }
  // Polls the pane until it shows text; the pane as last seen either way.
  bool WaitFor(const std::string& text, std::string& pane, int timeout_ms = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      pane = Pane();
      if (pane.find(text) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  static inline int count_ = 0;
  std::string socket_;
};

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
