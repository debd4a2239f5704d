// The protocol's own record on the fake platform, without the program's
// start-up (no key table, no KERMIT.DEF, no screen set-up): the line open,
// the settings and the packet parameters at their start values, and a
// report that records what the transfer tells.
#pragma once

#include "kermit/protocol_run.h"
#include "kermit/send_init.h"
#include "machine/serial_port.h"
#include "platform/fake/fake_platform.h"
#include "recording_report.h"
#include "temp_dir.h"

struct ProtocolFixture {
  TempDir dir;
  FakePlatform fake{dir.path()};
  ProtocolRun run{fake.platform};
  RecordingReport report;

  ProtocolFixture() {
    InitSettingsFlags(run.settings);
    SerialInit(run);
    SetProtocolDefaults(run);
  }
};
