// The platform users run: the host terminal, the Linux file system, the
// serial device, all wired together for the idle wait.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/clock.h"
#include "platform/posix/console.h"
#include "platform/posix/printer.h"
#include "platform/posix/program_runner.h"
#include "platform/posix/serial_line.h"
#include "platform/posix/speaker.h"

class PosixPlatform {
 public:
  PosixPlatform(std::array<std::string, 2> port_specs, std::vector<std::string> arguments);
  Platform& platform() { return platform_; }

 private:
  PosixConsole console_;
  PosixClock clock_;
  PosixSpeaker speaker_;
  PosixPrinter printer_;
  FileSystem files_;
  PosixProgramRunner programs_;
  ReceiveRing ring_;
  PosixSerialLine serial_;
  Platform platform_;
};

// The environment's choices, read once at start.
std::string EnvOr(const char* name, const std::string& fallback);
