#include "platform/posix/pty_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/posix/run_signals.h"
#include "platform/posix/spawn.h"
#include "platform/program_words.h"

namespace {

constexpr std::size_t kErrorLines = 5;
constexpr std::size_t kErrorLineWidth = 240;
constexpr std::size_t kTailBytes = kErrorLines * (kErrorLineWidth + 2);

std::string ErrorText(int err) { return std::strerror(err); }


// A name without '/' is looked up in PATH here, so that a missing program is
// told before a terminal is made for it.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* env = std::getenv("PATH");
  std::string path = env != nullptr && *env != '\0' ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

void SleepMs(int ms) {
  timespec ts{0, static_cast<long>(ms) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

void SetLoginLine(termios& t, bool utf8) {
  // Cooked, echoing, CR to LF on input and LF to CR LF on output, as stty
  // sane leaves a line. Kermit programs make it raw themselves; shells and
  // editors expect this.
  t.c_iflag |= ICRNL | IXON | BRKINT | IMAXBEL;
  t.c_iflag &= static_cast<tcflag_t>(~(INLCR | IGNCR | IGNBRK | IXOFF | IXANY | ISTRIP));
  if (utf8)
    t.c_iflag |= IUTF8;  // an erase takes a whole character
  else
    t.c_iflag &= static_cast<tcflag_t>(~IUTF8);
  t.c_oflag |= OPOST | ONLCR;
  t.c_oflag &= static_cast<tcflag_t>(~(OCRNL | ONOCR | ONLRET));
  t.c_cflag |= CREAD;
  t.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | ISIG | IEXTEN;
  t.c_lflag &= static_cast<tcflag_t>(~(ECHONL | NOFLSH | TOSTOP | ECHOPRT));
  // Backspace sends BS in CONNECT mode, so BS erases; the rest as usual.
  t.c_cc[VERASE] = 8;
  t.c_cc[VKILL] = 21;    // Ctrl-U
  t.c_cc[VINTR] = 3;     // Ctrl-C
  t.c_cc[VQUIT] = 28;    // Ctrl-backslash: the exit key, so never sent
  t.c_cc[VEOF] = 4;      // Ctrl-D
  t.c_cc[VSUSP] = 26;    // Ctrl-Z
  t.c_cc[VWERASE] = 23;  // Ctrl-W
  t.c_cc[VLNEXT] = 22;   // Ctrl-V
  t.c_cc[VREPRINT] = 18; // Ctrl-R
  t.c_cc[VSTART] = 17;   // Ctrl-Q
  t.c_cc[VSTOP] = 19;    // Ctrl-S
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

std::vector<std::string> ProgramEnvironment(bool utf8) {
  // The terminal page wraps at the right margin as the vt100 description
  // says (automatic margins, the cursor held after column 80). A locale
  // whose characters the page shows: UTF-8 only when it decodes it.
  const char* locale = utf8 ? "C.UTF-8" : "C";
  return {"TERM=vt100", "LINES=24", "COLUMNS=80", std::string("LANG=") + locale, std::string("LC_ALL=") + locale};
}

std::string StartOnPty(const std::string& spec, bool utf8, PtyProgram* started) {
  const std::string head = "Port " + spec + ": ";
  std::vector<std::string> words = ProgramWords(std::string_view(spec).substr(4));
  if (words.empty()) return head + "no program named";
  std::string program = FindProgram(words[0]);
  if (program.empty()) return head + words[0] + ": " + ErrorText(ENOENT);

  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return head + ErrorText(errno);
  char slave_name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, slave_name, sizeof slave_name) != 0) {
    int err = errno;
    close(master);
    return head + ErrorText(err);
  }
  int slave = open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    int err = errno;
    close(master);
    return head + ErrorText(err);
  }
  termios t{};
  if (tcgetattr(slave, &t) == 0) {
    SetLoginLine(t, utf8);
    tcsetattr(slave, TCSANOW, &t);
  }
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  ioctl(slave, TIOCSWINSZ, &size);
  posix::SpawnOptions options;
  options.name = words[0];
  options.terminal = slave_name;  // its standard error too, as on any terminal
  options.environment = ProgramEnvironment(utf8);
  int err = 0;
  pid_t pid = posix::Spawn(program, std::vector<std::string>(words.begin() + 1, words.end()), options, &err);
  close(slave);
  if (pid > 0) NoteLineProgram(pid);
  if (pid < 0) {
    close(master);
    return head + words[0] + ": " + ErrorText(err);
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  started->master = master;
  started->pid = pid;
  return "";
}

bool ReapWithin(pid_t pid, int ms, int* status) {
  for (int waited = 0;; waited += 5) {
    int st = 0;
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) {
      if (status != nullptr) *status = r == pid ? st : -1;
      return true;
    }
    if (waited >= ms) return false;
    SleepMs(5);
  }
}

std::string ExitText(int status) {
  if (status < 0) return "";
  if (WIFEXITED(status)) return " with exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return ", killed by signal " + std::to_string(WTERMSIG(status));
  return "";
}

void EndProgram(pid_t pid) {
  // The program leads its own process group; the signals reach whatever it started too.
  // Closing the master has already hung up its terminal.
  if (ReapWithin(pid, 200)) return;
  if (kill(-pid, SIGHUP) != 0) kill(pid, SIGHUP);
  if (ReapWithin(pid, 300)) return;
  if (kill(-pid, SIGTERM) != 0) kill(pid, SIGTERM);
  if (ReapWithin(pid, 1000)) return;
  if (kill(-pid, SIGKILL) != 0) kill(pid, SIGKILL);
  ReapWithin(pid, 1000);
}

void ProgramErrorTail::Add(const std::uint8_t* bytes, std::size_t n) {
  // Only the end of the output can hold the last lines: a flood costs a
  // copy of its end, and the lines are made when they are asked for.
  if (n >= kTailBytes) {
    raw_.assign(reinterpret_cast<const char*>(bytes + n - kTailBytes), kTailBytes);
    cut_ = true;
    return;
  }
  raw_.append(reinterpret_cast<const char*>(bytes), n);
  if (raw_.size() > 2 * kTailBytes) {
    raw_.erase(0, raw_.size() - kTailBytes);
    cut_ = true;
  }
}

std::vector<std::string> ProgramErrorTail::Lines() const {
  std::deque<std::string> lines;
  std::string partial;
  bool packet = false;
  auto end_line = [&] {
    while (!partial.empty() && partial.back() == ' ') partial.pop_back();
    if (!partial.empty() && !packet) lines.push_back(partial);
    if (lines.size() > kErrorLines) lines.pop_front();
    partial.clear();
    packet = false;
  };
  std::size_t from = 0;
  if (cut_) {  // the line the cut fell in is not whole
    from = raw_.find('\n');
    from = from == std::string::npos ? raw_.size() : from + 1;
  }
  for (std::size_t i = from; i < raw_.size(); ++i) {
    std::uint8_t c = static_cast<std::uint8_t>(raw_[i]);
    if (c == '\n') {
      end_line();
      continue;
    }
    if (c == '\t') c = ' ';
    if (c == 1) packet = true;  // a Kermit packet is no words for the user
    if (c < 32 || c == 127) continue;  // CR and other controls show nothing
    if (c > 127) c = '?';              // not text the screen's code page would show right
    if (partial.size() < kErrorLineWidth) partial += static_cast<char>(c);
  }
  end_line();  // a last line without its line end counts too
  return {lines.begin(), lines.end()};
}

void ProgramErrorTail::Clear() {
  raw_.clear();
  cut_ = false;
}
