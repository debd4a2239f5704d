// The services the program reaches below itself, gathered in one record.
// The POSIX platform fills it for users, the fake one for tests.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/printer.h"
#include "platform/program_runner.h"
#include "platform/receive_ring.h"
#include "platform/serial_line.h"
#include "platform/speaker.h"

struct Platform {
  Console& console;
  Clock& clock;
  Speaker& speaker;
  Printer& printer;
  FileSystem& files;
  ProgramRunner& programs;
  SerialLine& serial;
  ReceiveRing& ring;  // filled by serial, emptied by the program
  std::array<std::string, 2> port_specs;  // port One, port Two
  std::vector<std::string> arguments;     // the program's command words
};
