/*
 * Takes a sequence's characters from the block, then from the host, copying them to the
 * PrintBuffer on the way. ReadControlSequence first tries to parse the whole sequence inside the
 * block; failing that, it goes character by character, with ReadNumber collecting digits and
 * SettleSequenceChar dealing with controls in between. The readers share current, so each starts
 * from the character the one before it left there. A result other than Got stops the parse.
 */
#include "terminal/sequence_reader.h"

#include <algorithm>
#include <array>

#include "terminal/character_handler.h"

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kBs = 8;
constexpr std::uint8_t kCan = 24, kSub = 26;
constexpr std::uint8_t kDel = 127;

bool IsDigit(std::uint8_t ch) { return ch >= '0' && ch <= '9'; }

int AddDigit(int value, std::uint8_t digit) {
  // Tested before multiplying, so the int cannot overflow. The limit is 3275: a 9 after it gives
  // 32759, while any digit after 3276 gives 32767.
  return value > (kMaxNumber - 9) / 10 ? kMaxNumber : value * 10 + (digit - '0');
}

}  // namespace

namespace {

// ReadControlSequence for a sequence that lies whole in the block and fits
// in the PrintBuffer; false, with nothing read, for any other.
bool ReadWholeControlSequence(TerminalContext& t, ControlSequence& cs) {
  PrintBufferState& b = t.state.PrintBuffer;
  const std::uint8_t* const p = t.rest.data();
  // The parser copies as it goes, so its window must not exceed the room left in the PrintBuffer.
  const std::size_t n = std::min(t.rest.size(), static_cast<std::size_t>(kPrintBufferSize - b.count));
  const std::size_t i = ParseWholeControlSequence(p, n, cs, b.chars.data() + b.count);
  // Characters copied by a failed parse lie beyond count and so do not belong to the buffer.
  if (i == 0) return false;
  b.count += static_cast<int>(i);
  t.current = cs.final;
  t.rest = t.rest.subspan(i);
  return true;
}

void Print(TerminalContext& t, const PrintBufferState& b) {
  // A failing printer loses the copy; the terminal goes on.
  for (int i = 0; i < b.count; ++i) t.host.Print(b.chars[static_cast<std::size_t>(i)]);
}

}  // namespace

bool ReadLineChar(TerminalContext& t) {
  if (!t.rest.empty()) {
    t.current = t.rest.front() & 0x7F;
    t.rest = t.rest.subspan(1);
    return true;
  }
  std::uint8_t ch = 0;
  if (!t.host.NextChar(kSequenceWaitSeconds, ch)) return false;
  t.current = ch;
  return true;
}

bool ReadSequenceChar(TerminalContext& t) {
  if (!ReadLineChar(t)) return false;
  AppendPrintBuffer(t, t.current);
  return true;
}

void RestartPrintBuffer(TerminalContext& t) {
  PrintBufferState& b = t.state.PrintBuffer;
  b.chars[0] = kEsc;
  b.chars[1] = t.current;
  b.count = 2;
  b.spilled = false;
}

void AppendPrintBuffer(TerminalContext& t, std::uint8_t ch) {
  PrintBufferState& b = t.state.PrintBuffer;
  if (b.count == kPrintBufferSize) {
    if (!t.state.PrintMode) return;
    Print(t, b);
    b.count = 0;
    // Remembered so that FlushPrintBuffer prints the tail even when it is a single character.
    b.spilled = true;
  }
  b.chars[static_cast<std::size_t>(b.count++)] = ch;
}

void FlushPrintBuffer(TerminalContext& t) {
  PrintBufferState& b = t.state.PrintBuffer;
  if (!t.state.PrintMode || !(b.count > 1 || (b.spilled && b.count > 0))) return;
  Print(t, b);
  EmptyPrintBuffer(t.state);
}

void EmptyPrintBuffer(TerminalState& st) {
  st.PrintBuffer.count = 0;
  st.PrintBuffer.spilled = false;
}

SequenceRead SettleSequenceChar(TerminalContext& t, bool keep_bs) {
  for (;;) {
    const std::uint8_t c = t.current;
    if (c >= 32 && c != kDel) return SequenceRead::Got;
    if (c == kEsc) return SequenceRead::NewSequence;
    if (c == kCan || c == kSub) return SequenceRead::Cancelled;
    if (c == kBs && keep_bs) return SequenceRead::Got;
    // DEL is passed over; any other control left here, a BS without keep_bs included, is carried
    // out before reading on.
    if (c != kDel) ControlInSequence(t);
    if (!ReadLineCharFast(t)) return SequenceRead::TimedOut;
    // ESC is left out because RestartPrintBuffer writes its own.
    if (t.current != kEsc) AppendPrintBuffer(t, t.current);
  }
}

SequenceRead NextSequenceChar(TerminalContext& t, bool keep_bs, bool append) {
  if (!ReadLineCharFast(t)) return SequenceRead::TimedOut;
  if (append && t.current != kEsc) AppendPrintBuffer(t, t.current);
  return SettleSequenceChar(t, keep_bs);
}

int ReadNumber(TerminalContext& t, SequenceRead& read) {
  int value = 0;
  for (;;) {
    if (IsDigit(t.current)) {
      value = AddDigit(value, t.current);
      read = NextSequenceCharFast(t, true);
    } else if (t.current == kBs) {
      // 1, 2, BS, 5 gives 12, then 1, then 15.
      value /= 10;
      read = NextSequenceChar(t, true, false);
    } else {
      return value;
    }
    // A time-out inside the number ends the sequence; the digit is not repeated.
    if (read != SequenceRead::Got) return value;
  }
}

ControlSequence ReadControlSequence(TerminalContext& t) {
  ControlSequence cs;
  if (ReadWholeControlSequence(t, cs)) return cs;
  // The failed attempt may already have stored parameters.
  cs = ControlSequence{};
  SequenceRead read = NextSequenceCharFast(t, true);
  const std::uint8_t first = t.current;
  if (read == SequenceRead::Got && IsControlFinal(first)) {
    cs.final_first = true;
    cs.Store(0);
    cs.final = first;
    return cs;
  }
  if (read == SequenceRead::Got) {
    if (first == ';') {
      // The ';' stays current for the loop below: ESC [ ;5H gives 0 and 5.
      cs.Store(0);
    } else if (first == '<' || first == '=' || first == '>') {
      cs.unknown = true;  // a private marker of another terminal; the loop below reads the rest
    } else {
      if (first == '?') read = NextSequenceCharFast(t, true);
      cs.Store(read == SequenceRead::Got ? ReadNumber(t, read) : 0);
    }
  }
  // A missing number counts as 0: in ESC [ 5;H ReadNumber meets H at once, returns 0 and leaves H
  // current as the final.
  while (!cs.unknown && read == SequenceRead::Got && t.current == ';') {
    read = NextSequenceCharFast(t, true);
    if (read == SequenceRead::Got && t.current == '?') read = NextSequenceCharFast(t, true);
    cs.Store(read == SequenceRead::Got ? ReadNumber(t, read) : 0);
  }
  // Whatever else stands before the final: other parameter characters and
  // intermediates, none of which this terminal knows.
  bool intermediate = false;
  while (read == SequenceRead::Got && !IsControlFinal(t.current)) {
    cs.unknown = true;
    intermediate = intermediate || IsIntermediate(t.current);
    // Before an intermediate a BS is handed back and skipped by this loop; after one it is carried
    // out in place.
    read = NextSequenceCharFast(t, !intermediate);
  }
  // After a cancel or a new sequence this is CAN, SUB or ESC, so final counts only when end is
  // Got.
  cs.final = t.current;
  cs.end = read;
  return cs;
}
