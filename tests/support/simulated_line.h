// The line simulator between the program and a peer it starts: the program
// opens side A, the peer runs on side B. For the interoperability tests.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

extern char** environ;

struct SimulatedLine {
  pid_t pid = -1;
  std::string a_path;
  std::string log;
  long flipped = 0, dropped = 0;

  // noise: extra options such as {"--flip", "0.0001", "--seed", "11"}; none: a clean line.
  SimulatedLine(const TempDir& dir, const std::vector<std::string>& noise, const std::string& exec_b) {
    log = dir / "sim.log";
    std::string paths = dir / "paths";
    std::vector<std::string> args = {ZVK_LINE_SIMULATOR};
    args.insert(args.end(), noise.begin(), noise.end());
    for (const char* a : {"--paths", paths.c_str(), "--exec-b", exec_b.c_str()}) args.emplace_back(a);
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
  SimulatedLine(const SimulatedLine&) = delete;
  SimulatedLine& operator=(const SimulatedLine&) = delete;
  ~SimulatedLine() {
    if (pid > 0) Finish();
  }

  // True when the simulator ended by itself within timeout_ms: the peer exited.
  bool EndsBy(int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 20) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Ends the simulator (the peer may still wait for a packet that never comes)
  // and reads its noise counts.
  void Finish() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    std::ifstream in(log);
    flipped = dropped = 0;
    for (std::string l; std::getline(in, l);) {
      long passed = 0, f = 0, d = 0;
      if (std::sscanf(l.c_str(), "%*s passed %ld flipped %ld dropped %ld", &passed, &f, &d) == 3) {
        flipped += f;
        dropped += d;
      }
    }
  }
};
