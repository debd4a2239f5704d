#include "terminal/sequence_reader.h"

#include "kermit/line_wait.h"

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kBs = 8;

bool IsDigit(std::uint8_t ch) { return ch >= '0' && ch <= '9'; }

void Print(TerminalContext& t, const PrintBufferState& b) {
  // A failing printer loses the copy; the terminal goes on.
  for (int i = 0; i < b.Count; ++i) t.s.platform.printer.Print(b.Chars[static_cast<std::size_t>(i)]);
}

}  // namespace

bool ReadLineChar(TerminalContext& t) {
  if (!t.rest.empty()) {
    t.current = t.rest.front() & 0x7F;
    t.rest = t.rest.subspan(1);
    return true;
  }
  std::uint8_t ch = 0;
  if (!WaitChar(t.s, ch)) return false;
  t.current = ch;
  return true;
}

bool ReadSequenceChar(TerminalContext& t) {
  if (!ReadLineChar(t)) return false;
  AppendPrintBuffer(t, t.current);
  return true;
}

void RestartPrintBuffer(TerminalContext& t) {
  PrintBufferState& b = t.state().PrintBuffer;
  b.Count = 0;
  b.Spilled = false;
  AppendPrintBuffer(t, kEsc);
  AppendPrintBuffer(t, t.current);
}

void AppendPrintBuffer(TerminalContext& t, std::uint8_t ch) {
  PrintBufferState& b = t.state().PrintBuffer;
  if (b.Count == kPrintBufferSize) {
    if (!t.state().PrintMode) return;
    Print(t, b);
    b.Count = 0;
    b.Spilled = true;
  }
  b.Chars[static_cast<std::size_t>(b.Count++)] = ch;
}

void FlushPrintBuffer(TerminalContext& t) {
  PrintBufferState& b = t.state().PrintBuffer;
  if (!t.state().PrintMode || !(b.Count > 1 || (b.Spilled && b.Count > 0))) return;
  Print(t, b);
  EmptyPrintBuffer(t.state());
}

void EmptyPrintBuffer(TerminalState& st) {
  st.PrintBuffer.Count = 0;
  st.PrintBuffer.Spilled = false;
}

int ReadNumber(TerminalContext& t, bool& ok) {
  int value = 0;
  for (;;) {
    if (IsDigit(t.current)) {
      value = value > (kMaxNumber - 9) / 10 ? kMaxNumber : value * 10 + (t.current - '0');
      ok = ReadSequenceChar(t);
    } else if (t.current == kBs) {
      value /= 10;
      ok = ReadLineChar(t);
    } else {
      return value;
    }
    // A time-out inside the number ends the sequence; the digit is not repeated.
    if (!ok) return value;
  }
}

ControlSequence ReadControlSequence(TerminalContext& t) {
  ControlSequence cs;
  bool ok = ReadSequenceChar(t);
  const std::uint8_t first = t.current;
  if (ok && !IsDigit(first) && first != kBs && first != ';' && first != '?') {
    cs.FinalFirst = true;
    cs.Store(0);
    cs.Final = first;
    return cs;
  }
  if (ok && first == ';') {
    cs.Store(0);
  } else {
    if (ok && first == '?') ok = ReadSequenceChar(t);
    cs.Store(ok ? ReadNumber(t, ok) : 0);
  }
  while (ok && t.current == ';') {
    ok = ReadSequenceChar(t);
    if (ok && t.current == '?') ok = ReadSequenceChar(t);
    cs.Store(ok ? ReadNumber(t, ok) : 0);
  }
  cs.Final = t.current;
  cs.TimedOut = !ok;
  return cs;
}
