// CONNECT mode over the other kinds of line: a serial device (one end of a
// socat pseudo-terminal pair, a login-like script on the other) and a tcp:
// host, driven through a pipe as a script would drive it.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "run_binary.h"
#include "temp_dir.h"
#include "tmux_pane.h"

namespace {

constexpr const char* kLogin =
    "#!/bin/sh\nprintf 'login: '\nread user\necho \"Welcome $user\"\nwhile read line; do echo \"host got $line\"; done\n";

// socat in the background, ended with the test.
class Socat {
 public:
  explicit Socat(const std::vector<std::string>& args) {
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv{const_cast<char*>("socat")};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp("socat", argv.data());
      _exit(127);
    }
  }
  ~Socat() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Socat(const Socat&) = delete;
  Socat& operator=(const Socat&) = delete;

 private:
  pid_t pid_ = -1;
};

bool WaitForPath(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// True once something accepts connections on the port (socat forks a login
// for this probe too, which ends with it).
bool Listening(int port) {
  for (int i = 0; i < 200; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// Logs in through CONNECT mode, talks, leaves with the exit key and quits.
void LogIn(const std::string& port, const std::string& cwd) {
  RunningBinary zv({"--port1", port}, {}, cwd);
  zv.Type("CONNECT\n");
  ASSERT_TRUE(zv.WaitFor("login: ")) << zv.out();
  zv.Type("guest\r");
  ASSERT_TRUE(zv.WaitFor("Welcome guest")) << zv.out();
  zv.Type("hello\r");
  ASSERT_TRUE(zv.WaitFor("host got hello")) << zv.out();
  zv.Type("\x1c" "STATUS\n");
  ASSERT_TRUE(zv.WaitFor("Line       = " + port)) << zv.out();
  RunResult r = zv.Finish();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

TEST(ConnectLines, ASerialDeviceWithALoginOnTheFarSide) {
  if (!OnPath("socat")) GTEST_SKIP() << "socat is not installed";
  TempDir dir;
  dir.Write("login.sh", kLogin, true);
  const std::string tty = dir / "ttyA";
  Socat socat({"PTY,link=" + tty + ",raw,echo=0", "EXEC:" + (dir / "login.sh") + ",pty,setsid,sane,stderr"});
  ASSERT_TRUE(WaitForPath(tty));
  LogIn(tty, dir.path());
}

TEST(ConnectLines, ATcpHost) {
  if (!OnPath("socat")) GTEST_SKIP() << "socat is not installed";
  TempDir dir;
  dir.Write("login.sh", kLogin, true);
  const int port = 20000 + static_cast<int>(getpid() % 20000);
  Socat socat({"TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
               "EXEC:" + (dir / "login.sh") + ",pty,setsid,sane,stderr"});
  ASSERT_TRUE(Listening(port));
  LogIn("tcp:127.0.0.1:" + std::to_string(port), dir.path());
}

}  // namespace
