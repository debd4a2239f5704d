/*
 * Assembles the devices a session runs on from environment variables, port specs and the terminal,
 * and ties them to one clock. The constructor picks the curses console when it can get one and the
 * plain one otherwise, then bundles all parts into platform_. Last, it registers wake sources with
 * clock_, so that an idle wait can take in console input, the serial line, held frames and
 * signals.
 */
#include "app/posix_platform.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/posix/data_folder.h"
#include "platform/posix/run_signals.h"

// A variable set to the empty string counts as unset and gives the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

namespace {

// Any negative time becomes -1 rather than being scaled; 20 ms gives 20000. Widening before the
// multiplication keeps large values from overflowing int.
std::int64_t Micros(int ms) { return ms < 0 ? -1 : std::int64_t{ms} * 1000; }

// Slots go by drive letter, A = 0, so D is 3; slot 2 is left as DriveMap sets it.
DriveMap DrivesFromEnvironment() {
  DriveMap d;
  d.folders[0] = EnvOr("ZVKERMIT_DRIVE_A", "");
  d.folders[1] = EnvOr("ZVKERMIT_DRIVE_B", "");
  d.folders[3] = EnvOr("ZVKERMIT_DRIVE_D", "");
  return d;
}

std::unique_ptr<CursesConsole> CursesIfInteractive() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
  return CursesConsole::Open();
}

std::string StartDirectory() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::current_path(ec);
  return ec ? std::string("/") : p.string();
}

}  // namespace

// The callbacks keep a bare pointer, so the console must outlive their use by the clock.
template <typename C>
void PosixPlatform::WakeOnInput(C& console) {
  C* c = &console;
  clock_.AddWakeSource({[c] { return c->InputFd(); }, [c] { return c->InputPending(); },
                        [c](bool fired) { c->InputWoke(fired); }, nullptr});
}

// Members are initialised in the order the class declares them, not the order here: curses_ must
// come before plain_, and both before console_.
PosixPlatform::PosixPlatform(std::array<std::string, 2> port_specs,
                             std::vector<std::string> arguments, bool utf8)
    : curses_(CursesIfInteractive()),
      plain_(curses_ ? nullptr : std::make_unique<PosixConsole>()),
      console_(curses_ ? static_cast<Console&>(*curses_) : *plain_),
      clock_(EnvOr("ZVKERMIT_SET_CLOCK", "") == "1"),
      speaker_(console_),
      printer_(EnvOr("ZVKERMIT_PRINTER", "KERMIT.PRN")),
      files_(DrivesFromEnvironment(), StartDirectory()),
      serial_(ring_),
      canvas_(console_, curses_ != nullptr, CanvasDisplayNamed(EnvOr("ZVKERMIT_GRAPHICS", "")),
              EnvOr("ZVKERMIT_TEKDIR", "")),
      platform_{console_, clock_,  speaker_, printer_, files_, programs_, serial_, ring_,
                canvas_,  std::move(port_specs), std::move(arguments), DataFolder(ZVK_DATA_DIR)} {
  serial_.ProgramsGetUtf8(utf8);
  if (curses_) {
    WakeOnInput(*curses_);
    CursesConsole* c = curses_.get();
    clock_.AddWakeSource({nullptr, nullptr, nullptr, [c] { return Micros(c->DrawHeldFrame()); }});
    clock_.AddWakeSource({nullptr, nullptr, nullptr, [this] { return Micros(canvas_.DrawHeldFrame()); }});
  } else {
    WakeOnInput(*plain_);
  }
  clock_.AddWakeSource({[this] { return serial_.IdleFd(); }, [this] { return serial_.IdleReady(); },
                        [this](bool fired) { serial_.IdleDone(fired); }, [this] { return serial_.IdleDueUs(); }});
  clock_.AddWakeSource({[this] { return serial_.RoomFd(); }, nullptr, nullptr, nullptr, true});
  // A signal (Ctrl-C, a hang-up) ends the idle wait; whoever waits looks at what it was.
  clock_.AddWakeSource({[] { return SignalWakeFd(); }, nullptr,
                        [](bool fired) {
                          if (fired) DrainSignalWake();
                        },
                        nullptr});
}
