#include "terminal/process_escape.h"

#include <algorithm>
#include <array>

#include "terminal/attributes.h"
#include "terminal/cursor_erase.h"
#include "terminal/modes.h"
#include "terminal/replies.h"

namespace {

using Action = void (*)(TerminalContext& t);
using FinalAction = void (*)(TerminalContext& t, const ControlSequence& cs);

// Repeats of a cursor step beyond a screen's width change nothing more.
int Repeats(int count) { return std::clamp(count, 1, kTerminalColumns); }

void ClearPendingWrap(TerminalContext& t) { t.state.PendingWrap = false; }

// --- Escape sequences -------------------------------------------------------

void SaveCursor(TerminalContext& t) {
  const TerminalState& st = t.state;
  SavedCursorState& sv = t.state.SavedCursor;
  sv.has_position = true;
  sv.column = CursorColumn(t.screen);
  sv.row = CursorRow(t.screen);
  sv.background = st.background;
  sv.foreground = st.foreground;
  sv.bold = st.bold;
  sv.blink = st.blink;
  sv.TopMargin = t.state.TopMargin;
  sv.BottomMargin = t.state.BottomMargin;
  sv.OriginMode = st.OriginMode;
}

void RestoreCursor(TerminalContext& t) {
  TerminalState& st = t.state;
  const SavedCursorState sv = st.SavedCursor;
  st.bold = sv.bold;
  st.blink = sv.blink;
  SetColors(t, sv.background, sv.foreground);
  SetMargins(t, sv.TopMargin, sv.BottomMargin);
  st.OriginMode = sv.OriginMode;
  if (sv.has_position) MoveCursor(t, sv.column, sv.row);
}

void NextLine(TerminalContext& t) {
  WriteChar(t.screen, 13);
  LineFeed(t);
}

// The screen's text stays, but nothing the host set is left to hide or
// spread what comes next: the display is on and every row single width.
void ResetTerminal(TerminalContext& t) {
  PlainAttributes(t);
  t.state.OriginMode = false;
  SetMargins(t, 1, kTerminalRows);
  t.state.DisplayOn = true;
  for (int row = 1; row <= kTerminalRows; ++row) SetRowWidth(t, row, false);
}

// ESC Y row column, each plus 31. A time-out leaves the character before
// as the one read: without a column the row's character gives it too.
void Vt52Address(TerminalContext& t) {
  ReadSequenceChar(t);
  // Taken before the second read replaces current. ESC Y '%' '*' is 37 and 42, so row 6 and column
  // 11; a code below 32 gives a position outside the window, and MoveCursor then does nothing.
  const int row = t.current - 31;
  ReadSequenceChar(t);
  MoveCursor(t, t.current - 31, row);
}

// ESC # and its final.
void LineWidthOrAlignment(TerminalContext& t) {
  switch (t.current) {
    case '3': case '4': case '6': SetLineWidth(t, true); break;
    case '5': SetLineWidth(t, false); break;
    case '8': FillScreenWithE(t); break;
    default: break;
  }
}

// The escape sequences with one intermediate that this terminal knows, by
// it; the final is current. Others (ESC * and ESC + designate G2 and G3)
// are read whole and do nothing.
void WithIntermediate(TerminalContext& t, std::uint8_t intermediate) {
  switch (intermediate) {
    case '(': t.state.G0Set = t.current; break;
    case ')': t.state.G1Set = t.current; break;
    case '#': LineWidthOrAlignment(t); break;
    default: break;
  }
}

struct EscapeRow {
  std::uint8_t ch;
  Action ansi;  // nullptr: nothing
  Action vt52;
};

constexpr std::array<EscapeRow, 18> kEscapeSequences = {{
    {'7', SaveCursor, SaveCursor},
    {'8', RestoreCursor, RestoreCursor},
    {'A', nullptr, [](TerminalContext& t) { CursorUp(t); }},
    {'B', nullptr, [](TerminalContext& t) { CursorDown(t); }},
    {'C', nullptr, [](TerminalContext& t) { CursorRight(t); }},
    {'D', [](TerminalContext& t) { CursorDown(t); }, [](TerminalContext& t) { CursorLeft(t); }},
    {'E', NextLine, NextLine},
    {'H', SetTabStop, [](TerminalContext& t) { MoveCursor(t, 1, 1); }},
    {'I', nullptr, [](TerminalContext& t) { CursorUp(t); }},
    {'J', nullptr, EraseToScreenEnd},
    {'K', nullptr, ClearToLineEnd},
    {'M', ReverseLineFeed, ReverseLineFeed},
    {'Y', nullptr, Vt52Address},
    {'Z', SendDeviceAttributes, SendVt52Identity},
    {'c', ResetTerminal, ResetTerminal},
    {'=', [](TerminalContext& t) { t.state.NumericKeypad = false; },
          [](TerminalContext& t) { t.state.NumericKeypad = false; }},
    {'>', [](TerminalContext& t) { t.state.NumericKeypad = true; },
          [](TerminalContext& t) { t.state.NumericKeypad = true; }},
    {'<', nullptr, [](TerminalContext& t) { t.state.AnsiMode = true; }},
}};

// ESC, intermediates, final: read whole, whatever it is. With the display
// off only ESC c is carried out, which turns it on again.
SequenceRead EscapeSequence(TerminalContext& t) {
  std::uint8_t intermediate = 0;
  int intermediates = 0;
  while (IsIntermediate(t.current)) {
    if (intermediates++ == 0) intermediate = t.current;
    if (SequenceRead read = NextSequenceChar(t, false); read != SequenceRead::Got) return read;
  }
  if (!t.state.DisplayOn && (intermediates > 0 || t.current != 'c')) return SequenceRead::Got;
  if (intermediates == 1) WithIntermediate(t, intermediate);
  if (intermediates > 0) return SequenceRead::Got;
  for (const EscapeRow& row : kEscapeSequences) {
    if (row.ch != t.current) continue;
    if (Action a = t.state.AnsiMode ? row.ansi : row.vt52) a(t);
    break;
  }
  return SequenceRead::Got;
}

// --- Control sequences ------------------------------------------------------

// Cursor up or down p1 times (once for 0), never past the margins.
template <void (*Step)(TerminalContext&)>
void RepeatVertical(TerminalContext& t, const ControlSequence& cs) {
  for (int i = Repeats(cs.P(1)); i > 0; --i) {
    Step(t);
    ClearPendingWrap(t);
  }
}

// Also where the cursor cannot move, a step cancels the wrap held at column 80.
template <void (*Step)(TerminalContext&)>
void RepeatHorizontal(TerminalContext& t, const ControlSequence& cs) {
  for (int i = Repeats(cs.P(1)); i > 0; --i) Step(t);
  ClearPendingWrap(t);
}

void CursorAddress(TerminalContext& t, const ControlSequence& cs) { AddressCursor(t, cs.P(1), cs.P(2)); }

void EraseInScreen(TerminalContext& t, const ControlSequence& cs) {
  // Cases 0 and 1 write blanks of attribute 7 and leave the cursor alone; case 2 goes through the
  // text output, so it uses the current colours and homes the cursor.
  switch (cs.P(1)) {
    case 0: EraseToScreenEnd(t); break;
    case 1: EraseFromScreenStart(t); break;
    case 2: ClearTerminalRows(t); break;
    default: break;
  }
}

void EraseInLine(TerminalContext& t, const ControlSequence& cs) {
  // Case 0 erases in the current colours, cases 1 and 2 in attribute 7.
  switch (cs.P(1)) {
    case 0: ClearToLineEnd(t); break;
    case 1: EraseFromLineStart(t); break;
    case 2: EraseLine(t); break;
    default: break;
  }
}

void TabClear(TerminalContext& t, const ControlSequence& cs) {
  if (cs.P(1) == 3)
    ClearAllTabStops(t);
  else
    ClearTabStop(t);
}

template <bool Set>
void Modes(TerminalContext& t, const ControlSequence& cs) {
  for (int i = 1; i <= cs.given; ++i) SetMode(t, cs.P(i), Set);
}

void PrinterModes(TerminalContext& t, const ControlSequence& cs) {
  for (int i = 1; i <= cs.given; ++i) SetPrinterMode(t, cs.P(i));
  EmptyPrintBuffer(t.state);
}

void Attributes(TerminalContext& t, const ControlSequence& cs) {
  SelectAttributes(t, cs.params.data(), cs.given);
}

void ScrollingRegion(TerminalContext& t, const ControlSequence& cs) {
  int top = cs.P(1), bottom = cs.given < 2 ? kTerminalRows : cs.P(2);
  if (top == 0) top = 1;
  if (!(0 < top && top < bottom && bottom <= kTerminalRows)) return;
  SetMargins(t, top, bottom);
  HomeCursor(t);
}

struct FinalRow {
  std::uint8_t final;
  FinalAction action;  // nullptr: accepted, nothing happens
  // Gives both row types the same way to name their character, so that ByCharacter can build a
  // table from either.
  constexpr std::size_t key() const { return final; }
};

constexpr std::array<FinalRow, 23> kFinals = {{
    {'A', RepeatVertical<CursorUp>},
    {'B', RepeatVertical<CursorDown>},
    {'C', RepeatHorizontal<CursorRight>},
    {'D', RepeatHorizontal<CursorLeft>},
    {'H', CursorAddress},
    {'f', CursorAddress},
    {'J', EraseInScreen},
    {'K', EraseInLine},
    {'L', [](TerminalContext& t, const ControlSequence& cs) { InsertLines(t, cs.P(1)); }},
    {'M', [](TerminalContext& t, const ControlSequence& cs) { DeleteLines(t, cs.P(1)); }},
    {'@', nullptr},
    {'P', nullptr},
    {'c', [](TerminalContext& t, const ControlSequence&) { SendDeviceAttributes(t); }},
    {'g', TabClear},
    {'h', Modes<true>},
    {'l', Modes<false>},
    {'i', PrinterModes},
    {'m', Attributes},
    {'}', Attributes},
    {'n', [](TerminalContext& t, const ControlSequence& cs) { SendStatusReport(t, cs.P(1)); }},
    {'q', [](TerminalContext& t, const ControlSequence& cs) { t.host.CursorShape(cs.P(1) == 1); }},
    {'r', ScrollingRegion},
    {'x', [](TerminalContext& t, const ControlSequence& cs) {
       if (cs.P(1) <= 1) SendTerminalParameters(t, cs.P(1));
     }},
}};

struct ShortcutRow {
  std::uint8_t first;
  Action action;  // nullptr: as the final with one parameter 0
  constexpr std::size_t key() const { return first; }
};

// Finals that act at once, without parameters, when they come first.
constexpr std::array<ShortcutRow, 17> kShortcuts = {{
    {'A', [](TerminalContext& t) { CursorUp(t); ClearPendingWrap(t); }},
    {'B', [](TerminalContext& t) { CursorDown(t); ClearPendingWrap(t); }},
    {'C', [](TerminalContext& t) { CursorRight(t); ClearPendingWrap(t); }},
    {'D', [](TerminalContext& t) { CursorLeft(t); ClearPendingWrap(t); }},
    {'J', EraseToScreenEnd},
    {'K', ClearToLineEnd},
    {'H', HomeCursor},
    {'f', HomeCursor},
    {'g', ClearTabStop},
    {'m', PlainAttributes},  // whether the screen is reversed or not
    {'}', PlainAttributes},
    {'r', [](TerminalContext& t) { SetMargins(t, 1, kTerminalRows); MoveCursor(t, 1, 1); }},
    {'c', nullptr},
    {'h', nullptr},
    {'l', nullptr},
    {'n', nullptr},
    {'x', nullptr},
}};

// The tables above by character, for a lookup without a search; a row's
// nullptr and a character without a row mean the same.
template <typename Row, std::size_t N>
constexpr auto ByCharacter(const std::array<Row, N>& rows) {
  // The braces start every entry as nullptr, so characters without a row need no special case. The
  // tables are built at compile time, where a key of 128 or more would not compile; of two rows
  // with one key, the later would win.
  std::array<decltype(Row{}.action), 128> by{};
  for (const Row& row : rows) by[row.key()] = row.action;
  return by;
}
constexpr auto kShortcutByFirst = ByCharacter(kShortcuts);
constexpr auto kFinalByCharacter = ByCharacter(kFinals);

SequenceRead ControlSequenceAction(TerminalContext& t, const ControlSequence& cs) {
  // One that ended before its final, or that this terminal does not know, does nothing.
  if (cs.end != SequenceRead::Got || cs.unknown) return cs.end;
  const std::size_t final = cs.final & 0x7F;
  if (cs.final_first) {
    if (Action a = kShortcutByFirst[final]) {
      a(t);
      return cs.end;
    }
  }
  if (FinalAction a = kFinalByCharacter[final]) a(t, cs);
  return cs.end;
}

}  // namespace

void CarryOutControlSequence(TerminalContext& t, const ControlSequence& cs) { ControlSequenceAction(t, cs); }

bool ProcessWholeControlSequence(TerminalContext& t) {
  constexpr std::size_t kIntroducer = 2;  // ESC [
  const std::size_t n = std::min(t.rest.size(), static_cast<std::size_t>(kPrintBufferSize));
  if (n <= kIntroducer || (t.rest[1] & 0x7F) != '[') return false;
  // The PrintBuffer as the general reader leaves it; what the parse copied
  // there beyond count when it gave up does not count.
  PrintBufferState& b = t.state.PrintBuffer;
  ControlSequence cs;
  const std::size_t used =
      ParseWholeControlSequence(t.rest.data() + kIntroducer, n - kIntroducer, cs, b.chars.data() + kIntroducer);
  if (used == 0) return false;
  const std::size_t total = kIntroducer + used;
  b.chars[0] = 27;
  b.chars[1] = '[';
  b.count = static_cast<int>(total);
  b.spilled = false;
  t.current = cs.final;
  t.rest = t.rest.subspan(total);
  ControlSequenceAction(t, cs);
  if (t.state.PrintMode) FlushPrintBuffer(t);
  return true;
}

void ProcessEscape(TerminalContext& t) {
  constexpr std::uint8_t kEsc = 27;
  for (;;) {
    if (!ReadLineCharFast(t)) break;  // a lone ESC: nothing
    if (t.current == kEsc) {
      // The first ESC was alone; the printer still gets it.
      if (t.state.PrintMode) t.host.Print(kEsc);
      continue;
    }
    RestartPrintBuffer(t);
    SequenceRead read = SettleSequenceChar(t, false);
    if (read == SequenceRead::Got)
      read = t.current == '[' ? ControlSequenceAction(t, ReadControlSequence(t)) : EscapeSequence(t);
    if (read != SequenceRead::NewSequence) break;
    // An ESC inside ends this sequence and begins the next.
    if (t.state.PrintMode) FlushPrintBuffer(t);
  }
  if (t.state.PrintMode) FlushPrintBuffer(t);
}
