// The program's shared state for one run: it gathers the records every
// subsystem works on, and the platform below them. Operations are procedures
// on these records. Every layer from the machine up may include this header
// and the record headers it names, but no other header of a higher layer.
#pragma once

#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/text.h"
#include "kermit/packet.h"
#include "machine/machine_state.h"
#include "machine/screen.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "terminal/graphics_state.h"
#include "terminal/connect_state.h"
#include "terminal/terminal_state.h"

// A name given to a piece of command text by DEFINE: 1 to 10 capitals, and
// the text, letter case as typed, never empty and never starting with a space.
struct DefinedWord {
  BasicText<10> Name;
  Text Value;
};

// The defined words in the order their names were first defined, and where
// each name stands: a lookup, a new value or a removal goes straight to its
// word, so reading a KERMIT.DEF of many words takes time in step with its size.
struct DefinedWordList {
  std::list<DefinedWord> words;
  std::unordered_map<std::string, std::list<DefinedWord>::iterator> places;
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
  TerminalState terminal;  // the VT100 terminal's, for the whole run
  GraphicsState graphics;  // the Tektronix terminal's canvas, for the whole run
  ConnectState connect;    // the key table and the keys typed in CONNECT mode
  TextFileWriter LogFile;  // open while Settings.Logging is set
  TextFileReader TakeFile;  // the command file, open while TakeActive is set
  bool TakeActive = false;
  DefinedWordList DefinedWords;
  bool DefinesChanged = false;  // a DEFINE ran since KERMIT.DEF was read
  bool InputEnded = false;  // the keyboard will give no more lines
  bool Interrupted = false;  // a Ctrl-C ended a command: what was to follow is dropped
  std::vector<Text> LineHistory;  // lines typed at prompts, oldest first; never hidden ones
  std::optional<Key> KeptKey;  // a key seen by a wait that left it for the next read
};

// Screen output of the command page.
inline void Write(Session& s, std::string_view text) { WriteText(s.screen, text); }
inline void WriteLn(Session& s, std::string_view text = {}) { WriteLine(s.screen, text); }
