// What CONNECT mode works on for the whole run: the protocol's records (for
// the transfers a host starts) and the terminal's own, kept between visits.
#pragma once

#include "kermit/protocol_run.h"
#include "terminal/connect_state.h"
#include "terminal/graphics_state.h"
#include "terminal/terminal_state.h"

struct ConnectRun : ProtocolRun {
  using ProtocolRun::ProtocolRun;
  TerminalState terminal;  // the VT100 terminal's, for the whole run
  GraphicsState graphics;  // the Tektronix terminal's canvas, for the whole run
  ConnectState connect;    // the key table and the keys typed in CONNECT mode
};
