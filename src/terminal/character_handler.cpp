#include "terminal/character_handler.h"

#include <algorithm>
#include <array>
#include <utility>

#include "machine/screen_pages.h"
#include "terminal/attributes.h"
#include "terminal/character_sets.h"
#include "terminal/cursor_erase.h"
#include "terminal/process_escape.h"

namespace {

using Action = void (*)(TerminalContext& t);

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kDel = 127;

void Write(TerminalContext& t) { WriteChar(t.s.screen, t.current); }

void Tek(TerminalContext& t) {
  if (t.state().Hooks.TekGraphics) t.state().Hooks.TekGraphics(t);
}

void Backspace(TerminalContext& t) { WriteChar(t.s.screen, 8); }

// The control characters, by code; nullptr: ignored. The packet start is
// tested before them.
constexpr std::array<Action, 32> kControlCharacters = [] {
  std::array<Action, 32> a{};
  a[4] = [](TerminalContext& t) { t.s.serial.Connected = false; };  // EOT
  a[7] = Write;                                                     // BEL
  a[8] = Backspace;
  a[9] = HorizontalTab;
  a[10] = LineFeed;
  a[11] = LineFeed;
  a[12] = LineFeed;
  a[13] = Write;  // CR
  a[14] = [](TerminalContext& t) { t.state().G0Selected = false; };  // SO
  a[15] = [](TerminalContext& t) { t.state().G0Selected = true; };   // SI
  a[27] = ProcessEscape;
  a[28] = Tek;
  a[29] = Tek;
  a[30] = Tek;
  a[31] = Tek;
  return a;
}();

void ControlCharacter(TerminalContext& t) {
  if (t.current == t.s.settings.StartChar) {
    if (t.state().Hooks.IncomingPacket) t.state().Hooks.IncomingPacket(t.s);
    return;
  }
  if (Action a = kControlCharacters[t.current]) a(t);
}

// Column 80 keeps being overwritten unless auto wrap and column mode are
// both set; then the character after it starts the next row.
void ShowPrintable(TerminalContext& t) {
  TerminalState& st = t.state();
  Screen& sc = t.s.screen;
  const std::uint8_t ch = ShownChar(st, t.current);
  if (CursorColumn(t.s) == kTerminalColumns) {
    const int row = CursorRow(t.s);
    if (!st.PendingWrap) {
      PutCell(sc, kTerminalColumns, row, ScreenCell{ch, CellAttribute(st)});
      if (st.AutoWrap && st.ColumnMode) st.PendingWrap = true;
      return;
    }
    if (row == t.s.pages.BottomMargin) {
      ScrollRegion(t.s, true, t.s.pages.TopMargin, t.s.pages.BottomMargin);
      MoveCursor(t, 1, row);
    } else {
      // A line end of the text output: on the last row, below the region,
      // that scrolls the window as a line feed there does.
      WriteChar(sc, 13);
      WriteChar(sc, 10);
    }
    WriteChar(sc, ch);
    st.PendingWrap = false;
    return;
  }
  const bool double_width = CursorRowIsDouble(t);
  WriteChar(sc, ch);
  if (double_width) WriteChar(sc, ' ');
  st.PendingWrap = false;
}

void PrinterStep(TerminalContext& t) {
  PrintBufferState& b = t.state().PrintBuffer;
  if (t.current == kEsc) {
    // With the display off, sequences are carried out here. The character
    // they end on went to the printer with them, so the next one received
    // is printed again.
    ProcessEscape(t);
    if (b.Count == 0) b.Count = 1;
    return;
  }
  if (b.Count == 0) {
    b.Count = 1;  // the end of a sequence that went to the printer already
    return;
  }
  t.s.platform.printer.Print(t.current);
}

void HandleChar(TerminalContext& t, std::uint8_t c) {
  TerminalState& st = t.state();
  t.current = c & 0x7F;
  if (st.DisplayOn) {
    if (t.current < 32)
      ControlCharacter(t);
    else if (t.current != kDel)
      ShowPrintable(t);
  }
  if (st.PrintMode) PrinterStep(t);
}

// A run of plain text at the front of the block into the cells of the
// cursor row, up to column 79, as the handler would write it one by one;
// false when the handler has to see the next character itself.
bool WritePlainRun(TerminalContext& t) {
  const TerminalState& st = t.state();
  if (!st.DisplayOn || st.PrintMode || st.AplMode) return false;
  const int column = CursorColumn(t.s);
  if (column >= kTerminalColumns || CursorRowIsDouble(t)) return false;
  const std::size_t room = static_cast<std::size_t>(kTerminalColumns - column);
  const std::size_t limit = std::min(room, t.rest.size());
  const CharacterMap& map = SetMap(ActiveSet(st));
  std::array<std::uint8_t, kTerminalColumns> shown;
  std::size_t n = 0;
  for (; n < limit; ++n) {
    const std::uint8_t c = t.rest[n] & 0x7F;
    if (c < 32 || c == kDel) break;
    shown[n] = map[c];
  }
  if (n == 0) return false;
  n = WriteRun(t.s.screen, shown.data(), n);
  t.rest = t.rest.subspan(n);
  t.state().PendingWrap = false;
  return n > 0;
}

}  // namespace

void InitTerminal(Session& s) {
  TerminalState& st = s.terminal;
  TerminalState fresh;
  fresh.FirstConnect = false;
  fresh.Hooks = std::move(st.Hooks);
  fresh.AplOverstrikes = st.AplOverstrikes;
  st = std::move(fresh);
  s.pages.TopMargin = 1;
  s.pages.BottomMargin = kTerminalRows;
}

void EnterTerminal(Session& s) {
  if (s.terminal.FirstConnect) InitTerminal(s);
  // Empty, and no sequence's end pending: in print mode the first character
  // of this visit goes to the printer.
  s.terminal.PrintBuffer = PrintBufferState{};
  s.terminal.PrintBuffer.Count = 1;
  s.terminal.LastAplChar = ' ';
}

void HandleTerminalChar(Session& s, std::uint8_t c) {
  TerminalContext t{s, {}};
  HandleChar(t, c);
}

void HandleReceived(Session& s, std::span<const std::uint8_t> bytes) {
  TerminalContext t{s, bytes};
  while (!t.rest.empty()) {
    if (WritePlainRun(t)) continue;
    const std::uint8_t c = t.rest.front();
    t.rest = t.rest.subspan(1);
    HandleChar(t, c);
  }
}
