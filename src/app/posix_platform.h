// The platform users run: the host terminal, the Linux file system, the
// serial device, all wired together for the idle wait.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/clock.h"
#include "platform/posix/canvas.h"
#include "platform/posix/console.h"
#include "platform/posix/curses_console.h"
#include "platform/posix/printer.h"
#include "platform/posix/program_runner.h"
#include "platform/posix/serial_line.h"
#include "platform/posix/speaker.h"

class PosixPlatform {
 public:
  // utf8: a cmd: program is told that the terminal shows UTF-8.
  PosixPlatform(std::array<std::string, 2> port_specs, std::vector<std::string> arguments, bool utf8 = false);
  Platform& platform() { return platform_; }

 private:
  template <typename C>
  void WakeOnInput(C& console);  // the idle wait watches its input

  // Full screen when stdin and stdout are a terminal curses can drive,
  // else the line-by-line console.
  std::unique_ptr<CursesConsole> curses_;
  std::unique_ptr<PosixConsole> plain_;
  Console& console_;
  PosixClock clock_;
  PosixSpeaker speaker_;
  PosixPrinter printer_;
  FileSystem files_;
  PosixProgramRunner programs_;
  ReceiveRing ring_;
  PosixSerialLine serial_;
  PosixCanvas canvas_;
  Platform platform_;
};

// The environment's choices, read once at start.
std::string EnvOr(const char* name, const std::string& fallback);
