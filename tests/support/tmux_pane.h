// The program on an interactive terminal for the end-to-end tests: a pane of
// a tmux server of the test's own, typed into and read back.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

inline bool OnPath(const std::string& program) {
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

// Reads until what is read holds text, for at most timeout_ms; the last
// reading either way.
inline bool PollFor(const std::string& text, std::string& last, const std::function<std::string()>& read,
                    int timeout_ms = 10000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    last = read();
    if (last.find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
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
  // how it ended. args are shell words after the program's name, already
  // quoted for a shell; cwd "" keeps ours; term "" keeps tmux's TERM.
  void Start(int width, int height, const std::string& args = "", const std::string& cwd = "",
             const std::string& term = "") {
    std::string command = (term.empty() ? "" : "TERM=" + term + " ") + "'" + std::string(ZVK_BINARY) + "' " +
                          args + "; echo ZVK-EXIT=$?; sleep 60";
    if (!cwd.empty()) command = "cd '" + cwd + "' && " + command;
    std::string escaped;  // inside the double quotes of tmux's command line
    for (char c : command) {
      if (c == '"' || c == '\\' || c == '$' || c == '`') escaped += '\\';
      escaped += c;
    }
    Run("new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) + " \"" + escaped +
        "\"");
  }
  // Starts an 80 x 25 pane and waits for the prompt; the pane as last seen.
  bool StartAtPrompt(std::string& pane, const std::string& term = "") {
    Start(80, 25, "", "", term);
    return WaitFor("ZV-Kermit>", pane);
  }
  // Types QUIT and waits for the program's exit code 0.
  bool Quit(std::string& pane) {
    Type("QUIT");
    return WaitFor("ZVK-EXIT=0", pane);
  }
  std::string Pane() { return Run("capture-pane -p"); }
  // Types the text and Enter.
  void Type(const std::string& text) {
    Run("send-keys -l '" + text + "'");
    Run("send-keys Enter");
  }
  // From now on everything the program writes to the pane also goes to the file.
  void Log(const std::string& path) { Run("pipe-pane -o 'cat > " + path + "'"); }
  // Polls the pane until it shows text; the pane as last seen either way.
  bool WaitFor(const std::string& text, std::string& pane, int timeout_ms = 10000) {
    return PollFor(text, pane, [this] { return Pane(); }, timeout_ms);
  }

 private:
  static inline int count_ = 0;
  std::string socket_;
};
