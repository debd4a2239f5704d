// The user's terminal hangs up under the running program (its tmux pane is
// killed): the run ends the orderly way, its defined words saved and its
// serial device put back as it found it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "run_binary.h"
#include "temp_dir.h"
#include "tmux_pane.h"

namespace {

// A pseudo-terminal pair standing for a serial device: the program opens the
// slave by its name, the test keeps the master so the device stays there.
struct DevicePair {
  DevicePair() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) return;
    path = name;
    slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~DevicePair() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  bool Canonical() const {
    termios t{};
    return tcgetattr(slave, &t) == 0 && (t.c_lflag & ICANON) != 0;
  }
  int master = -1, slave = -1;
  std::string path;
};

// Gone, or a zombie nobody reaps (its parent, the tmux server, is gone too).
bool Exited(pid_t pid) {
  if (kill(pid, 0) != 0 && errno == ESRCH) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t paren = text.rfind(')');
  return paren != std::string::npos && text.compare(paren + 1, 3, " Z ") == 0;
}

bool GoneWithin(pid_t pid, int ms) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (Exited(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

struct HangUpCase {
  const char* what;
  const char* typed;   // after the DEFINE, before the hang-up
  const char* shows;
};

TEST(HangUp, OfTheTerminalEndsTheRunTheOrderlyWay) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  const HangUpCase cases[] = {
      {"at the prompt", "ECHO waiting", "ZV-Kermit>ECHO waiting\nwaiting\nZV-Kermit>"},
      {"while a command file takes itself", "TAKE SELF.CMD", "Activating Command file SELF.CMD"},
      {"while RECEIVE waits for a sender that never starts", "RECEIVE", "Number of Data Packets Received ="},
  };
  for (const HangUpCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("SELF.CMD", "TAKE SELF.CMD\n");
    DevicePair device;
    ASSERT_GE(device.slave, 0);
    ASSERT_TRUE(device.Canonical());
    Tmux tmux;
    // The program is the pane's process itself: the hang-up comes to it from the kernel.
    tmux.Run("new-session -d -x 80 -y 25 \"cd '" + dir.path() + "' && exec '" + ZVK_BINARY + "' --port1 " +
             device.path + "\"");
    std::string pane;
    ASSERT_TRUE(tmux.WaitFor("ZV-Kermit>", pane)) << pane;
    EXPECT_NE(pane.find("Port One: " + device.path + " at 9600 baud, open"), std::string::npos) << pane;
    EXPECT_FALSE(device.Canonical()) << "the program set the device up for the line";
    const pid_t pid = std::atoi(tmux.Run("list-panes -F '#{pane_pid}'").c_str());
    ASSERT_GT(pid, 0);
    tmux.Type("DEFINE FOO STATUS");
    tmux.Type(c.typed);
    ASSERT_TRUE(tmux.WaitFor(c.shows, pane)) << pane;
    tmux.Run("kill-server");
    ASSERT_TRUE(GoneWithin(pid, 10000)) << "the program still runs after the hang-up";
    EXPECT_EQ(dir.Read("KERMIT.DEF"), "FOO STATUS\n");
    EXPECT_TRUE(device.Canonical()) << "the device's own settings are back";
  }
}

// The same signal sent by another process than the line's program (here
// the test) while a command file takes itself: a hang-up, and the run ends
// with exit code 0 and its words saved.
TEST(HangUp, ASighupFromAnotherProcessIsAHangUpInAPipeToo) {
  TempDir dir;
  dir.Write("SELF.CMD", "TAKE SELF.CMD\n");
  RunningBinary run({"--port1", "cmd:/bin/sleep 1000"}, {}, dir.path());
  run.Type("DEFINE FOO STATUS\nTAKE SELF.CMD\n");
  ASSERT_TRUE(run.WaitFor("Activating Command file SELF.CMD\n")) << run.out();
  kill(run.pid(), SIGHUP);
  ASSERT_TRUE(run.WaitFor("Saving  DEFINE words in file KERMIT.DEF\n")) << run.out();
  RunResult r = run.Finish();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(dir.Read("KERMIT.DEF"), "FOO STATUS\n");
}

}  // namespace
