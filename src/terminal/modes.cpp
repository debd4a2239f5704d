/*
 * Looks a mode number up in a constant table and runs the action of its row; a number without a
 * row does nothing. Some actions only set a flag in TerminalState, while column mode, origin mode
 * and screen reversal also act on the screen at once.
 */
#include "terminal/modes.h"

#include <algorithm>
#include <array>

#include "terminal/attributes.h"
#include "terminal/cursor_erase.h"

namespace {

// Reversal is its own inverse, so a repeated set would undo the first one without this test.
void ReverseOnce(TerminalContext& t, bool reversed) {
  if (t.state.ScreenReverse == reversed) return;
  t.state.ScreenReverse = reversed;
  ReverseScreen(t);
}

struct ModeRow {
  int mode;
  void (*set)(TerminalContext& t);
  void (*reset)(TerminalContext& t);
};

// The modes of h and l; the '?' of private modes is skipped when reading.
constexpr std::array<ModeRow, 5> kModes = {{
    {2, [](TerminalContext& t) { t.state.AnsiMode = true; },
        [](TerminalContext& t) { t.state.AnsiMode = false; }},
    {3, [](TerminalContext& t) { t.state.ColumnMode = true; ClearTerminalRows(t); },
        [](TerminalContext& t) { t.state.ColumnMode = false; ClearTerminalRows(t); }},
    {5, [](TerminalContext& t) { ReverseOnce(t, true); },
        [](TerminalContext& t) { ReverseOnce(t, false); }},
    {6, [](TerminalContext& t) { t.state.OriginMode = true; MoveCursor(t, 1, t.state.TopMargin); },
        [](TerminalContext& t) { t.state.OriginMode = false; MoveCursor(t, 1, 1); }},
    {7, [](TerminalContext& t) { t.state.AutoWrap = true; },
        [](TerminalContext& t) { t.state.AutoWrap = false; }},
}};

// One action per row: the number itself says on or off, so there is no set and reset pair.
struct PrinterModeRow {
  int mode;
  void (*action)(TerminalState& st);
};

constexpr std::array<PrinterModeRow, 4> kPrinterModes = {{
    {4, [](TerminalState& st) { st.PrintMode = false; }},
    {5, [](TerminalState& st) { st.PrintMode = true; }},
    {6, [](TerminalState& st) { st.DisplayOn = false; }},
    {7, [](TerminalState& st) { st.DisplayOn = true; }},
}};

}  // namespace

void SetMode(TerminalContext& t, int mode, bool set) {
  for (const ModeRow& row : kModes)
    if (row.mode == mode) return set ? row.set(t) : row.reset(t);
}

void SetPrinterMode(TerminalContext& t, int mode) {
  for (const PrinterModeRow& row : kPrinterModes)
    if (row.mode == mode) return row.action(t.state);
}

void ReverseScreen(TerminalContext& t) {
  Screen& sc = t.screen;
  const int rows = std::min(kTerminalRows, sc.bottom - sc.top + 1);
  for (int r = sc.top; r < sc.top + rows; ++r)
    for (int c = sc.left; c <= sc.right; ++c) {
      std::uint8_t& a = sc.At(c, r).attr;
      // Bits 3 and 7 stay and the two colour fields swap: 0x1E becomes 0x08 + 0x60 + 0x01 = 0x69.
      a = static_cast<std::uint8_t>((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
    }
  const TerminalState& st = t.state;
  // The arguments are exchanged on purpose: SetColors takes the background first.
  SetColors(t, st.foreground, st.background);
}
