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

std::string StartOnPty(const std::string& spec, PtyProgram* started) {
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
  // A terminal as a host's login line is: cooked, echoing, CR to LF on
  // input and LF to CR LF on output, with the size of the terminal page.
  // Kermit programs make it raw themselves; shells and editors expect this.
  termios t{};
  if (tcgetattr(slave, &t) == 0) {
    t.c_iflag |= ICRNL | IXON;
    t.c_iflag &= static_cast<tcflag_t>(~(INLCR | IGNCR));
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    tcsetattr(slave, TCSANOW, &t);
  }
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  ioctl(slave, TIOCSWINSZ, &size);
  posix::SpawnOptions options;
  options.name = words[0];
  options.terminal = slave_name;  // its standard error too, as on any terminal
  options.environment = {"TERM=vt100", "LINES=24", "COLUMNS=80"};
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
