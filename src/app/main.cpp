// zvkermit: options before the first command word, then the whole run.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/posix_platform.h"
#include "app/program.h"
#include "base/version.h"
#include "platform/posix/run_signals.h"

namespace {

const char kUsage[] =
    "Usage: zvkermit [--port1 SPEC] [--port2 SPEC] [--utf8] [COMMAND ...]\n"
    "\n"
    "A terminal and Kermit file transfer over a serial line. The words after the\n"
    "options form the first command, as if typed at the ZV-Kermit> prompt.\n"
    "\n"
    "  --port1 SPEC   the line of port One (default $ZVKERMIT_PORT1 or /dev/ttyS0)\n"
    "  --port2 SPEC   the line of port Two (default $ZVKERMIT_PORT2 or /dev/ttyS1)\n"
    "  --utf8         the host sends UTF-8: with Parity None, CONNECT shows each\n"
    "                 character as its code page 437 glyph, and a cmd: program\n"
    "                 gets a UTF-8 locale (otherwise the C locale)\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "SPEC is a device path with an optional @SPEED (/dev/ttyUSB0@115200),\n"
    "tcp:HOST:PORT, or cmd:PROGRAM ARG... (a program on a pseudo-terminal).\n";

void NoteFileSizeLimit(int) {}

// A write past the file-size limit fails (EFBIG) instead of ending the
// program, so a transfer or the log reports it as a full disk. A handler
// rather than SIG_IGN: programs started later get the default back at
// exec. A limit the parent chose to ignore stays ignored.
void SurviveFileSizeLimit() {
  struct sigaction was {};
  if (sigaction(SIGXFSZ, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) return;
  struct sigaction note {};
  note.sa_handler = NoteFileSizeLimit;
  sigemptyset(&note.sa_mask);
  note.sa_flags = SA_RESTART;
  sigaction(SIGXFSZ, &note, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  std::array<std::string, 2> ports = {EnvOr("ZVKERMIT_PORT1", "/dev/ttyS0"),
                                      EnvOr("ZVKERMIT_PORT2", "/dev/ttyS1")};
  std::vector<std::string> words(argv + 1, argv + argc);
  std::size_t first = 0;
  bool utf8 = false;
  // Options stand only before the first command word; after it, "--" words
  // are that command's arguments.
  while (first < words.size() && words[first].rfind("--", 0) == 0) {
    const std::string& opt = words[first];
    if (opt == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (opt == "--version") {
      std::printf("ZV-Kermit %.*s%c (%.*s)\n", static_cast<int>(kVersionText.size()),
                  kVersionText.data(), kRevisionMark, static_cast<int>(kReleaseDate.size()),
                  kReleaseDate.data());
      return 0;
    }
    if (opt == "--utf8") {
      utf8 = true;
      ++first;
      continue;
    }
    if (opt == "--port1" || opt == "--port2") {
      if (first + 1 >= words.size()) {
        std::fprintf(stderr, "zvkermit: %s needs a SPEC\n", opt.c_str());
        return 2;
      }
      ports[opt == "--port1" ? 0 : 1] = words[first + 1];
      first += 2;
      continue;
    }
    std::fprintf(stderr, "zvkermit: unknown option %s (try --help)\n", opt.c_str());
    return 2;
  }
  words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(first));
  SurviveFileSizeLimit();
  InstallRunSignals();

  PosixPlatform posix(ports, words, utf8);
  Session session(posix.platform());
  session.settings.host_utf8 = utf8;
  return RunProgram(session);
}
