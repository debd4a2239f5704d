// Transfers over a noisy simulated line: flipped bits and lost bytes. Each
// must end with the file byte for byte or with a failure message, never with
// a damaged file reported as sent or received.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>

#include "run_binary.h"
#include "temp_dir.h"
#include "test_bytes.h"

extern char** environ;

namespace {

struct Line {
  pid_t pid = -1;
  std::string a_path;
  std::string log;
  long flipped = 0, dropped = 0;

  Line(const TempDir& dir, const std::string& noise_seed, const std::string& exec_b) {
    log = dir / "sim.log";
    std::string paths = dir / "paths";
    std::vector<std::string> args = {ZVK_LINE_SIMULATOR, "--flip", "0.0001", "--drop", "0.00003",
                                     "--seed", noise_seed, "--paths", paths, "--exec-b", exec_b};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    for (int i = 0; i < 500 && !std::filesystem::exists(paths); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(paths);
    std::getline(in, a_path);
  }
  void Finish() {
    kill(pid, SIGTERM);  // the peer may still wait for a packet that never comes
    waitpid(pid, nullptr, 0);
    std::ifstream in(log);
    for (std::string l; std::getline(in, l);) {
      long passed = 0, f = 0, d = 0;
      if (std::sscanf(l.c_str(), "%*s passed %ld flipped %ld dropped %ld", &passed, &f, &d) == 3) {
        flipped += f;
        dropped += d;
      }
    }
  }
};

struct NoiseCase {
  const char* seed;
  bool send;
  friend void PrintTo(const NoiseCase& c, std::ostream* os) {
    *os << (c.send ? "send" : "receive") << " with seed " << c.seed;
  }
};

class NoisyLine : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(NoisyLine, EndsWithTheRightFileOrSaysItFailed) {
  const NoiseCase& c = GetParam();
  TempDir here, there;
  const std::string data = LcgBytes(24000, 7);
  (c.send ? here : there).Write("noise.bin", data);
  const std::string peer = "/usr/bin/env -C " + there.path() + " /usr/bin/gkermit -q -i -P -b 2 " +
                           (c.send ? "-r" : "-s noise.bin");
  Line line(here, c.seed, peer);
  ASSERT_FALSE(line.a_path.empty());
  RunResult r = RunBinary({"--port1", line.a_path}, c.send ? "SEND NOISE.BIN\nQUIT\n" : "RECEIVE\nQUIT\n", {},
                          here.path(), 240000);
  line.Finish();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_GT(line.flipped + line.dropped, 0) << "the line made no noise";
  const std::string ok = c.send ? "Sending FILEs completed OK " : "Receiving files completed OK.";
  // The sent file arrives under the name SEND gave it, NOISE.BIN.
  const std::string arrived = c.send ? there.Read("NOISE.BIN") : here.Read("noise.bin");
  if (r.out.find(ok) != std::string::npos) {
    EXPECT_TRUE(arrived == data) << "reported complete, but " << arrived.size() << " of " << data.size()
                                 << " bytes or different bytes arrived";
  } else {
    EXPECT_NE(r.out.find("ABORTED"), std::string::npos) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, NoisyLine,
                         ::testing::Values(NoiseCase{"11", true}, NoiseCase{"12", true}, NoiseCase{"13", true},
                                           NoiseCase{"21", false}, NoiseCase{"22", false}),
                         [](const auto& p) {
                           return std::string(p.param.send ? "Send" : "Receive") + p.param.seed;
                         });

}  // namespace
