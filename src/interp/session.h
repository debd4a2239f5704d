// The program's shared state for one run: the records every subsystem works
// on, and the platform below them. Operations are procedures on this record.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "interp/text.h"
#include "kermit/packet.h"
#include "machine/screen.h"
#include "platform/platform.h"
#include "settings/settings.h"

// The serial line's run-time state beside the Settings fields.
struct SerialState {
  bool WaitForModem = true;
  bool Connected = false;
  std::string LastOpenOutcome;  // reported once, until the outcome changes
  std::vector<std::string> LineReport;  // what the user was last told about the line
  bool WaitEndedByLine = false;  // a wait ended because the line can bring nothing more
};

// The two screen pages and what the screen services remember.
struct PageCursor {
  int col = 1, row = 1;
};
struct ScreenPages {
  CellArray TerminalPage{};
  CellArray CommandPage{};
  PageCursor TerminalCursor, CommandCursor;
  int AdapterCode = 9;
  bool Mono = false;
  int TopMargin = 1, BottomMargin = 24;  // the terminal's scrolling region
  int CursorStartLine = 6, CursorEndLine = 7;
};

struct Session {
  explicit Session(Platform& p) : platform(p) { screen.console = &p.console; }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Platform& platform;
  Settings settings;
  Screen screen;
  Text CommandLine;
  Text CommandWord;
  BasicText<25> GraphicsName;  // the graphics adapter found at start-up
  SerialState serial;
  ScreenPages pages;
  PacketWorkspace packet;  // the packet layer's state, one transfer at a time
  TextFileWriter LogFile;  // open while Settings.Logging is set
  bool InputEnded = false;  // the keyboard will give no more lines
  std::vector<Text> LineHistory;  // lines typed at prompts, oldest first; never hidden ones
  std::optional<Key> KeptKey;  // a key seen by a wait that left it for the next read
};

// Screen output of the command page.
inline void Write(Session& s, std::string_view text) { WriteText(s.screen, text); }
inline void WriteLn(Session& s, std::string_view text = {}) { WriteLine(s.screen, text); }
