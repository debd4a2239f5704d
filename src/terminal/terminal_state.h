// The VT100 terminal's state: colours, modes, character sets, tab stops,
// the saved cursor and what the printer controller collects of a sequence.
// Its member values are those of a fresh run; the first entry to CONNECT
// mode sets them once more (InitTerminal) and later visits keep them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "machine/machine_state.h"

struct TerminalContext;

inline constexpr int kTerminalRows = 24;
inline constexpr int kTerminalColumns = 80;
// What an escape sequence keeps for the printer, and how many parameters of
// a control sequence are stored.
inline constexpr int kPrintBufferSize = 20;
inline constexpr int kMaxParameters = 10;

// ESC 7 saves these and ESC 8 puts them back.
struct SavedCursorState {
  bool has_position = false;  // nothing saved yet: restoring leaves the cursor where it is
  int column = 1, row = 1;
  int background = 0, foreground = 7, bold = 0, blink = 0;
  int TopMargin = 1, BottomMargin = kTerminalRows;
  bool OriginMode = false;
};

// The characters of the current escape sequence, for the printer controller.
struct PrintBufferState {
  std::array<std::uint8_t, kPrintBufferSize> chars{};
  // 0 once a sequence went to the printer: the character that ended it,
  // the current one, is not printed again (the count becomes 1).
  int count = 0;
  // A full buffer already went to the printer during this sequence, so
  // what is left of it goes too, however short.
  bool spilled = false;
};

// What the terminal hands the line to. An empty one ignores the character.
struct TerminalHooks {
  // FS, GS, RS or US arrived; the hook reads further characters into the
  // context's current character (ReadLineChar, through the host once the
  // block is used up) and returns in text mode.
  std::function<void(TerminalContext&)> TekGraphics;
};

// Two received characters and what shows in APL mode when one is struck
// over the other.
struct AplPair {
  std::uint8_t first, second, shown;
};
using AplOverstrikeTable = std::array<AplPair, 44>;

// A UTF-8 character from the host being received (FeedUtf8 reads it).
struct Utf8Decoder {
  std::array<std::uint8_t, 3> held{};    // the bytes of the unfinished character
  int count = 0;                         // how many are held
  int missing = 0;                       // continuation bytes still to come
  char32_t value = 0;                    // the character so far; whole after Done
  std::uint8_t low = 0x80, high = 0xBF;  // the range the next byte must lie in
};

inline constexpr std::array<char, kTerminalColumns> InitialTabStops() {
  std::array<char, kTerminalColumns> stops{};
  for (int col = 1; col <= kTerminalColumns; ++col) stops[col - 1] = (col % 8 == 1 && col > 1) ? 'T' : '0';
  return stops;
}

struct TerminalState {
  bool FirstConnect = true;  // cleared, and the state set, at the first entry to CONNECT mode
  int TopMargin = 1, BottomMargin = kTerminalRows;  // the scrolling region, rows of the window
  // Where the terminal page's cursor was left while the command page is shown.
  PageCursor cursor;
  int foreground = 7;        // 0-15, without the bold bit
  int background = 0;        // 0-7
  int bold = 0;              // 0 or 8
  int blink = 0;             // 0 or 128
  bool AnsiMode = true;      // false: VT52 mode
  bool NumericKeypad = false;
  bool OriginMode = false;
  // On from the start: a host that believes it talks to a VT100 expects
  // automatic margins, with the wrap held at the last column.
  bool AutoWrap = true;
  bool ColumnMode = false;
  // A character went into column 80 with auto wrap on; the next printable
  // one wraps. Any move of the cursor cancels it.
  bool PendingWrap = false;
  bool ScreenReverse = false;
  std::array<bool, kTerminalRows> DoubleWidth{};  // by row - 1
  bool PrintMode = false;
  bool DisplayOn = true;
  bool G0Selected = false;  // SI chose G0, SO G1
  // The US set in both: SI from an attribute reset must not turn '#' into
  // a pound sign. ESC ( A still selects the UK set.
  std::uint8_t G0Set = 'B';
  std::uint8_t G1Set = 'B';
  SavedCursorState SavedCursor;
  std::array<char, kTerminalColumns> TabStops = InitialTabStops();  // by column - 1: 'T' or '0'
  bool AplMode = false;
  std::uint8_t LastAplChar = ' ';  // a space at the start of every visit
  AplOverstrikeTable AplOverstrikes{};  // built at every entry to CONNECT mode
  PrintBufferState PrintBuffer;
  Utf8Decoder utf8;  // the host's UTF-8 character being received
  // Set by the first initialisation: the next entry to graphics starts blank.
  bool GraphicsBlank = true;
  TerminalHooks hooks;  // not part of what the first initialisation sets
};
