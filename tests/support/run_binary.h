// Runs the real zvkermit with piped standard input and captures its output.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct RunResult {
  std::string out, err;
  int exit_code = -1;  // -1: did not exit normally
  double cpu_seconds = 0;  // user and system time of the program
};

// Runs the binary with args and the given stdin text; env entries
// "NAME=VALUE" are added to the environment; cwd "" keeps ours.
// Gives up (killing it) after timeout_ms.
RunResult RunBinary(const std::vector<std::string>& args, const std::string& input,
                    const std::vector<std::string>& env = {}, const std::string& cwd = "",
                    int timeout_ms = 20000);

// The same with a limit on the size of every file the binary writes
// (RLIMIT_FSIZE, set by prlimit, which then becomes the binary).
RunResult RunBinaryWithFileSizeLimit(long long limit_bytes, const std::vector<std::string>& args,
                                     const std::string& input, const std::string& cwd,
                                     int timeout_ms = 20000);

// The binary running while a test types to it and reads what it shows.
class RunningBinary {
 public:
  RunningBinary(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                const std::string& cwd = "");
  // A whole command line whose argv[0] is the program started (one that runs the binary).
  struct Command {
    std::vector<std::string> argv;
  };
  RunningBinary(Command command, const std::vector<std::string>& env, const std::string& cwd);
  ~RunningBinary();  // kills it when it still runs
  RunningBinary(const RunningBinary&) = delete;
  RunningBinary& operator=(const RunningBinary&) = delete;

  // Written to its standard input (what the pipe cannot take yet goes on
  // later calls).
  void Type(const std::string& text);
  // True once text shows in its standard output, looked for from position
  // from on; false when it did not within timeout_ms.
  bool WaitFor(const std::string& text, std::size_t from = 0, int timeout_ms = 10000);
  // Ends its input and waits for its end (killing it after timeout_ms).
  RunResult Finish(int timeout_ms = 10000);
  const std::string& out() const { return result_.out; }
  pid_t pid() const { return pid_; }

 private:
  // Moves input and output until done() or the deadline; false at the deadline
  // or when both outputs closed first.
  template <typename Done>
  bool Pump(long long deadline, Done done);

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string pending_;  // typed, not yet written
  bool end_input_ = false;
  RunResult result_;
};
