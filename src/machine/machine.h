// What the machine layer works on for one run: the platform, the settings the
// port is programmed from, the cell screen and its pages, the line's state,
// the log file GetChar writes and what the keyboard keeps between reads. Each
// layer above adds its own records to it (the protocol, the terminal, the
// command loop); a function takes the record of its own layer.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "machine/machine_state.h"
#include "machine/screen.h"
#include "platform/platform.h"
#include "settings/settings.h"

struct Machine {
  explicit Machine(Platform& p) : platform(p) { screen.console = &p.console; }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Platform& platform;
  Settings settings;
  Screen screen;
  SerialState serial;
  ScreenPages pages;
  BasicText<25> GraphicsName;  // the graphics adapter found at start-up
  TextFileWriter LogFile;  // open while Settings.Logging is set
  bool input_ended = false;  // the keyboard will give no more lines
  std::vector<Text> line_history;  // lines typed at prompts, oldest first; never hidden ones
  std::optional<Key> kept_key;  // a key seen by a wait that left it for the next read
};

// Screen output of the command page.
inline void Write(Machine& s, std::string_view text) { WriteText(s.screen, text); }
inline void WriteLn(Machine& s, std::string_view text = {}) { WriteLine(s.screen, text); }

// How a fault from below that the program tells as it stands is told: its
// words on a line of their own; none tells nothing.
inline void ReportFault(Machine& s, const Fault& f) {
  if (f) WriteLn(s, f.text);
}
