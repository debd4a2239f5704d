// The terminal as the interpreter sees it: bytes from the host in, cells
// and replies out. It draws on a screen, keeps its own state, reads the
// settings that shape it, and asks its host for the little it cannot do
// itself: CONNECT mode's host is the line (line_host.h), a test's one
// records what it is asked.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/screen.h"
#include "settings/settings.h"
#include "terminal/terminal_state.h"

// Reached only when a sequence runs past the block it came in, or for what
// leaves the terminal: never once a character.
class TerminalHost {
 public:
  virtual ~TerminalHost() = default;
  // The next character from the host within about `seconds` seconds, bit 7
  // cleared; false when none came in time.
  virtual bool NextChar(int seconds, std::uint8_t& ch) = 0;
  // An answer to the host (a report, an identity), byte for byte.
  virtual void Reply(std::string_view bytes) = 0;
  // A character for the printer; a failing printer loses it.
  virtual void Print(std::uint8_t ch) = 0;
  // The packet start character arrived while the display is on.
  virtual void PacketStart() = 0;
  // EOT arrived: the host is done with the terminal.
  virtual void LineEnded() = 0;
  // ESC [ q: a block cursor, or the underline one.
  virtual void CursorShape(bool block) = 0;
};

struct Terminal {
  TerminalState& state;
  Screen& screen;
  const Settings& settings;
  TerminalHost& host;
};
