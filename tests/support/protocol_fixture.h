// The protocol's own record on the fake platform, without the program's
// start-up (no key table, no KERMIT.DEF, no screen set-up): the line open,
// the settings and the packet parameters at their start values, and a
// report that records what the transfer tells.
#pragma once

#include <string>

#include "kermit/protocol_run.h"
#include "kermit/send_init.h"
#include "machine/serial_port.h"
#include "platform/fake/fake_platform.h"
#include "recording_report.h"
#include "temp_dir.h"

struct ProtocolFixture {
  TempDir dir;
  FakePlatform fake{dir.path()};
  ProtocolRun session{fake.platform};  // named as the whole program's, so a test runs on either
  RecordingReport report;

  ProtocolFixture() {
    InitSettingsFlags(session.settings);
    SerialInit(session);
    SetProtocolDefaults(session);
  }
  const std::string& Output() const { return fake.Output(); }
  std::string Row(int row) const {  // one row of the screen as text
    std::string out;
    for (int c = 1; c <= kScreenColumns; ++c) out += static_cast<char>(session.screen.At(c, row).ch);
    return out;
  }
};
