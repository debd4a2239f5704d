// The serial line's and the screen pages' run-time state, beside the
// Settings fields the serial port is programmed from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/scrollback.h"
#include "platform/screen_cell.h"

struct SerialState {
  bool WaitForModem = true;
  bool Connected = false;
  std::string last_open_outcome;  // reported once, until the outcome changes
};

// The two screen pages and what the screen services remember.
struct PageCursor {
  int col = 1, row = 1;
};
struct ScreenPages {
  CellArray TerminalPage{};
  CellArray CommandPage{};
  PageCursor command_cursor;  // the terminal page's is the terminal's
  int adapter_code = 9;
  bool Mono = false;
  int cursor_start_line = 6, cursor_end_line = 7;
  ScrollBack history;  // the terminal page's rows that scrolled off its top
  // A note the status line shows instead of the settings until this time
  // (the platform clock's milliseconds); 0: none.
  std::string status_note;
  std::int64_t status_note_until_ms = 0;
};
