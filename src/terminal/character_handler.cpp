#include "terminal/character_handler.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/cp437.h"
#include "terminal/apl_display.h"
#include "terminal/attributes.h"
#include "terminal/character_sets.h"
#include "terminal/cursor_erase.h"
#include "terminal/process_escape.h"
#include "terminal/utf8_decoder.h"

namespace {

using Action = void (*)(TerminalContext& t);

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kDel = 127;
// What a UTF-8 character without a glyph of code page 437 shows as.
constexpr std::uint8_t kNoGlyph = 0xFE;

void Write(TerminalContext& t) { WriteChar(t.screen, t.current); }

void Tek(TerminalContext& t) {
  if (t.state.hooks.TekGraphics) t.state.hooks.TekGraphics(t);
}

// BS in APL mode strikes the next character over the last one shown. With
// nothing after it in time it is a plain BS and the last character stays.
void AplOverstrike(TerminalContext& t) {
  TerminalState& st = t.state;
  if (!ReadLineChar(t)) {
    WriteChar(t.screen, 8);
    return;
  }
  const AplComposed c = AplCompose(st.AplOverstrikes, st.LastAplChar, t.current);
  st.LastAplChar = c.last;
  WriteChar(t.screen, 8);
  WriteChar(t.screen, c.shown);
  t.current = c.shown;  // what the printer sees
}

void Backspace(TerminalContext& t) {
  if (t.state.AplMode)
    AplOverstrike(t);
  else
    WriteChar(t.screen, 8);
}

void AplShow(TerminalContext& t) {
  WriteChar(t.screen, AplShown(t.current));
  t.state.LastAplChar = t.current;
}

// The control characters, by code; nullptr: ignored. The packet start is
// tested before them.
constexpr std::array<Action, 32> kControlCharacters = [] {
  std::array<Action, 32> a{};
  a[4] = [](TerminalContext& t) { t.host.LineEnded(); };  // EOT
  a[7] = Write;                                                     // BEL
  a[8] = Backspace;
  a[9] = HorizontalTab;
  a[10] = LineFeed;
  a[11] = LineFeed;
  a[12] = LineFeed;
  a[13] = Write;  // CR
  a[14] = [](TerminalContext& t) { t.state.G0Selected = false; };  // SO
  a[15] = [](TerminalContext& t) { t.state.G0Selected = true; };   // SI
  a[27] = ProcessEscape;
  a[28] = Tek;
  a[29] = Tek;
  a[30] = Tek;
  a[31] = Tek;
  return a;
}();

// A wrap held at the last column is cancelled by whatever moves the cursor.
void CancelWrapIfMoved(TerminalContext& t, Action a) {
  const int column = CursorColumn(t.screen), row = CursorRow(t.screen);
  a(t);
  if (CursorColumn(t.screen) != column || CursorRow(t.screen) != row) t.state.PendingWrap = false;
}

void ControlCharacter(TerminalContext& t) {
  if (t.current == t.settings.StartChar) {
    t.host.PacketStart();
    return;
  }
  if (Action a = kControlCharacters[t.current]) a(t);
}

// The last column of a row (79 on a double-width one, where each
// character takes two cells) is overwritten while auto wrap is off; with
// it on, the character after the one put there starts the next row. ch is
// the glyph shown, whatever its code.
void ShowGlyph(TerminalContext& t, std::uint8_t ch) {
  TerminalState& st = t.state;
  Screen& sc = t.screen;
  bool double_width = CursorRowIsDouble(t);
  if (CursorColumn(t.screen) >= kTerminalColumns - (double_width ? 1 : 0)) {
    if (!st.PendingWrap) {
      const int column = CursorColumn(t.screen), row = CursorRow(t.screen);
      const std::uint8_t attr = CellAttribute(st);
      PutCell(sc, column, row, ScreenCell{ch, attr});
      if (column < kTerminalColumns) PutCell(sc, column + 1, row, ScreenCell{' ', attr});
      st.PendingWrap = st.AutoWrap;
      return;
    }
    WriteChar(sc, 13);
    LineFeed(t);
    double_width = CursorRowIsDouble(t);
  }
  WriteGlyph(sc, ch);
  if (double_width) WriteChar(sc, ' ');
  st.PendingWrap = false;
}

void ShowPrintable(TerminalContext& t) { ShowGlyph(t, ShownChar(t.state, t.current)); }

// A character of the upper half of code page 437, or of its control-code
// glyphs, from a line of eight bits: no character set applies to it, and in
// APL mode it shows as it is.
void ShowHigh(TerminalContext& t, std::uint8_t glyph) {
  TerminalState& st = t.state;
  if (!st.AplMode) {
    ShowGlyph(t, glyph);
    return;
  }
  WriteGlyph(t.screen, glyph);
  st.LastAplChar = glyph;
}

// The current byte through the UTF-8 decoder; false when it is no part of
// a UTF-8 character and the handler takes it as it is. The bytes of a
// broken character show as themselves before the byte that broke it is
// handled, an ESC or a control included.
bool TakeUtf8(TerminalContext& t) {
  Utf8Decoder& d = t.state.utf8;
  for (;;) {
    switch (FeedUtf8(d, t.current)) {
      case Utf8Step::Pass: return false;
      case Utf8Step::Held: return true;
      case Utf8Step::Done: ShowHigh(t, UnicodeToCp437(d.value).value_or(kNoGlyph)); return true;
      case Utf8Step::Broken: {
        const Utf8Decoder broken = d;
        EmptyUtf8(d);
        for (int i = 0; i < broken.count; ++i) ShowHigh(t, broken.held[static_cast<std::size_t>(i)]);
        break;
      }
    }
  }
}

void PrinterStep(TerminalContext& t) {
  PrintBufferState& b = t.state.PrintBuffer;
  if (t.current == kEsc) {
    // With the display off, sequences are carried out here. The character
    // they end on went to the printer with them, so the next one received
    // is printed again.
    CancelWrapIfMoved(t, ProcessEscape);
    if (b.count == 0) b.count = 1;
    return;
  }
  if (b.count == 0) {
    b.count = 1;  // the end of a sequence that went to the printer already
    return;
  }
  t.host.Print(t.current);
}

void HandleChar(TerminalContext& t, std::uint8_t c) {
  TerminalState& st = t.state;
  const bool eight_bit = EightBitTerminal(t.settings);
  t.current = eight_bit ? c : c & 0x7F;
  if (st.DisplayOn) {
    if (eight_bit && t.settings.host_utf8 && TakeUtf8(t)) {
      // held, or shown as its character
    } else if (t.current < 32) {
      CancelWrapIfMoved(t, ControlCharacter);
    } else if (t.current > kDel) {
      ShowHigh(t, t.current);  // never a control, however its low seven bits read
    } else if (t.current != kDel) {
      st.AplMode ? AplShow(t) : ShowPrintable(t);
    }
  } else if (t.current == kEsc && !st.PrintMode) {
    // Sequences are still read, so that the display can come back.
    CancelWrapIfMoved(t, ProcessEscape);
  }
  if (st.PrintMode) PrinterStep(t);
}

// A run of plain text at the front of the block into the cells of the
// cursor row, up to column 79, as the handler would write it one by one;
// false when the handler has to see the next character itself.
bool WritePlainRun(TerminalContext& t) {
  const TerminalState& st = t.state;
  if (!st.DisplayOn || st.PrintMode || st.AplMode || st.utf8.count > 0) return false;
  const int column = CursorColumn(t.screen);
  if (column >= kTerminalColumns || CursorRowIsDouble(t)) return false;
  const std::size_t room = static_cast<std::size_t>(kTerminalColumns - column);
  const std::size_t limit = std::min(room, t.rest.size());
  const CharacterMap& map = SetMap(ActiveSet(st));
  const std::uint8_t mask = EightBitTerminal(t.settings) ? 0xFF : 0x7F;
  std::array<std::uint8_t, kTerminalColumns> shown;
  std::size_t n = 0;
  for (; n < limit; ++n) {
    const std::uint8_t c = t.rest[n] & mask;
    if (c < 32 || c >= kDel) break;
    shown[n] = map[c];
  }
  if (n == 0) return false;
  n = WriteRun(t.screen, shown.data(), n);
  t.rest = t.rest.subspan(n);
  t.state.PendingWrap = false;
  return n > 0;
}

// HandleChar for an ESC at the front of the block that begins a whole
// control sequence there, without its general reading; false, with
// nothing read, when the sequence is not one for the shortcut.
bool WholeControlSequence(TerminalContext& t) {
  TerminalState& st = t.state;
  if (!st.DisplayOn || t.settings.StartChar == kEsc) return false;
  const int column = CursorColumn(t.screen), row = CursorRow(t.screen);
  if (!ProcessWholeControlSequence(t)) return false;
  if (CursorColumn(t.screen) != column || CursorRow(t.screen) != row) st.PendingWrap = false;
  if (st.PrintMode) PrinterStep(t);
  return true;
}

// The rest of WholeControlSequence for a sequence parsed already. Kept out
// of FastRun's loop, where it is rare.
[[gnu::noinline]] void AnyControlSequence(TerminalContext& t, const ControlSequence& cs) {
  TerminalState& st = t.state;
  t.current = cs.final;
  const int column = CursorColumn(t.screen), row = CursorRow(t.screen);
  CarryOutControlSequence(t, cs);
  if (st.PrintMode) FlushPrintBuffer(t);
  if (CursorColumn(t.screen) != column || CursorRow(t.screen) != row) st.PendingWrap = false;
  if (st.PrintMode) PrinterStep(t);  // ESC [ 5 i: its final is not printed again
}

// While the display is on and neither print mode, APL mode, a UTF-8
// character begun nor a double-width row asks for the handler's care, the
// block's text and its whole control sequences go through FastRun.
bool FastRunApplies(const TerminalContext& t) {
  const TerminalState& st = t.state;
  if (!st.DisplayOn || st.PrintMode || st.AplMode || st.utf8.count > 0 || t.settings.StartChar == kEsc)
    return false;
  return std::none_of(st.DoubleWidth.begin(), st.DoubleWidth.end(), [](bool d) { return d; });
}

// What WritePlainRun and WholeControlSequence do, one after the other, from
// the front of the block, in one loop that keeps the block's place in a
// register and carries out CR, LF, the addressing, the attributes and the
// erasure to the line's end itself. It stops in front of anything else it does not
// take (false), or after a sequence that might change the state it relies
// on (true). No sequence it carries out itself changes that state.
bool FastRun(TerminalContext& t, std::uint8_t mask) {
  TerminalState& st = t.state;
  Screen& sc = t.screen;
  PrintBufferState& b = st.PrintBuffer;
  const CharacterMap& map = SetMap(ActiveSet(st));
  const bool as_received = SetShowsAsReceived(ActiveSet(st));
  const std::uint8_t* p = t.rest.data();
  const std::uint8_t* const end = p + t.rest.size();
  ControlSequence cs;
  bool changed = false;
  while (p != end) {
    const std::uint8_t front = *p & mask;
    if (front >= 32 && front < kDel) {
      const int column = WhereX(sc);
      if (column >= kTerminalColumns) break;
      const std::size_t limit =
          std::min(static_cast<std::size_t>(kTerminalColumns - column), static_cast<std::size_t>(end - p));
      std::size_t n = 0;
      if (as_received) {
        // Straight from the block, as far as no top bit is set.
        while (n < limit && static_cast<unsigned>(p[n] - 32) < kDel - 32) ++n;
        if (n > 0) n = WriteRun(sc, p, n);
      }
      if (n == 0) {
        std::array<std::uint8_t, kTerminalColumns> shown;
        for (; n < limit; ++n) {
          const std::uint8_t c = p[n] & mask;
          if (c < 32 || c >= kDel) break;
          shown[n] = map[c];
        }
        n = WriteRun(sc, shown.data(), n);
      }
      if (n == 0) break;
      st.PendingWrap = false;
      p += n;
      continue;
    }
    if ((front == 13 || front == 10) && front != t.settings.StartChar) {
      const int column = WhereX(sc), row = WhereY(sc);
      if (front == 13)
        WriteChar(sc, 13);
      else
        LineFeed(t);
      if (WhereX(sc) != column || WhereY(sc) != row) st.PendingWrap = false;
      ++p;
      continue;
    }
    constexpr std::size_t kIntroducer = 2;  // ESC [
    const std::size_t window = std::min(static_cast<std::size_t>(end - p), static_cast<std::size_t>(kPrintBufferSize));
    if (front != kEsc || window <= kIntroducer || (p[1] & 0x7F) != '[') break;
    cs.final_first = false;
    const std::size_t used =
        ParseWholeControlSequence(p + kIntroducer, window - kIntroducer, cs, b.chars.data() + kIntroducer);
    if (used == 0) break;
    b.chars[0] = kEsc;
    b.chars[1] = '[';
    b.count = static_cast<int>(kIntroducer + used);
    b.spilled = false;
    p += kIntroducer + used;
    if ((cs.final == 'H' || cs.final == 'f') && !cs.final_first) {
      AddressCursor(t, cs.params[0], cs.given >= 2 ? cs.params[1] : 1);
    } else if (cs.final == 'm' && !cs.final_first) {
      SelectAttributes(t, cs.params.data(), cs.given);
    } else if (cs.final == 'K' && cs.params[0] == 0) {
      ClearToEndOfLine(sc);
    } else {
      t.rest = std::span<const std::uint8_t>(p, end);
      AnyControlSequence(t, cs);
      changed = true;
      break;
    }
  }
  t.rest = std::span<const std::uint8_t>(p, end);
  return changed;
}

}  // namespace

void InitTerminal(TerminalState& st) {
  TerminalState fresh;
  fresh.FirstConnect = false;
  fresh.hooks = std::move(st.hooks);
  fresh.AplOverstrikes = st.AplOverstrikes;
  fresh.cursor = st.cursor;  // the page's, not part of the state the host sets
  st = std::move(fresh);
}

void EnterTerminal(TerminalState& st) {
  if (st.FirstConnect) InitTerminal(st);
  // Empty, and no sequence's end pending: in print mode the first character
  // of this visit goes to the printer.
  st.PrintBuffer = PrintBufferState{};
  st.PrintBuffer.count = 1;
  st.DisplayOn = true;  // a host that hid it cannot leave the terminal blind
  st.LastAplChar = ' ';
  BuildAplOverstrikes(st.AplOverstrikes);
}

void ControlInSequence(TerminalContext& t) {
  if (!t.state.DisplayOn) return;
  switch (t.current) {
    case 8: WriteChar(t.screen, 8); break;
    case 4: case 27: case 28: case 29: case 30: case 31: break;  // EOT, ESC, graphics: not here
    default:
      if (t.current == t.settings.StartChar) break;
      if (Action a = kControlCharacters[t.current & 31]) a(t);
  }
}

void HandleTerminalChar(const Terminal& term, std::uint8_t c) {
  TerminalContext t{term, {}};
  HandleChar(t, c);
}

void HandleReceived(const Terminal& term, std::span<const std::uint8_t> bytes) {
  TerminalContext t{term, bytes};
  const std::uint8_t mask = EightBitTerminal(term.settings) ? 0xFF : 0x7F;
  while (!t.rest.empty()) {
    if (FastRunApplies(t) && (FastRun(t, mask) || t.rest.empty())) continue;
    const std::uint8_t front = t.rest.front() & mask;
    if (front >= 32 && front < kDel && WritePlainRun(t)) continue;
    if (front == kEsc && WholeControlSequence(t)) continue;
    const std::uint8_t c = t.rest.front();
    t.rest = t.rest.subspan(1);
    HandleChar(t, c);
  }
}
