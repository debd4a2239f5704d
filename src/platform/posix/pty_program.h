// The program of a cmd: line, started without a shell on a pseudo-terminal
// set up as the terminal page's login line: cooked, with Backspace's BS as
// the erase character, 80 x 24, TERM=vt100 (which wraps at the margin), and
// a locale of what the page shows (ASCII, or UTF-8 when asked); its standard
// error on it too; the last lines it wrote are kept for the report of its end.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct PtyProgram {
  int master = -1;    // the line: non-blocking
  pid_t pid = -1;     // it leads its own session and process group
};

// Starts the program of spec ("cmd:PROGRAM ARG..."): "" on success, else the
// one-line message.
std::string StartOnPty(const std::string& spec, bool utf8, PtyProgram* program);

// The terminal settings and the environment such a program gets.
void SetLoginLine(termios& t, bool utf8);
std::vector<std::string> ProgramEnvironment(bool utf8);

// True when the child is gone (reaped, or not ours to reap) within ms; status
// then holds its wait status, or -1 when it was not ours to reap.
bool ReapWithin(pid_t pid, int ms, int* status = nullptr);
// Ends a program that did not end with its terminal: SIGHUP, SIGTERM, then
// SIGKILL to its process group, each after a wait, and reaps it.
void EndProgram(pid_t pid);
// How a program ended, to follow "has ended".
std::string ExitText(int status);

// The last lines the program wrote on its terminal; a line that holds a
// Kermit packet (its SOH) is left out.
class ProgramErrorTail {
 public:
  void Add(const std::uint8_t* bytes, std::size_t n);
  std::vector<std::string> Lines() const;
  void Clear();

 private:
  std::string raw_;   // the end of what it wrote
  bool cut_ = false;  // raw_ begins within a line
};
