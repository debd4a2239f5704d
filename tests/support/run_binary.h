// Runs the real zvkermit with piped standard input and captures its output.
#pragma once

#include <string>
#include <vector>

struct RunResult {
  std::string out, err;
  int exit_code = -1;  // -1: did not exit normally
  double cpu_seconds = 0;  // user and system time of the program
};

// Runs the binary with args and the given stdin text; env entries
// "NAME=VALUE" are added to the environment (in place of ours of that
// name); cwd "" keeps ours.
// Gives up (killing it) after timeout_ms.
RunResult RunBinary(const std::vector<std::string>& args, const std::string& input,
                    const std::vector<std::string>& env = {}, const std::string& cwd = "",
                    int timeout_ms = 20000);

// The same with a limit on the size of every file the binary writes
// (RLIMIT_FSIZE, set by prlimit, which then becomes the binary).
RunResult RunBinaryWithFileSizeLimit(long long limit_bytes, const std::vector<std::string>& args,
                                     const std::string& input, const std::string& cwd,
                                     int timeout_ms = 20000);
