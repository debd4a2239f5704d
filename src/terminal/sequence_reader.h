// Reading what the host sends, apart from carrying it out: the characters
// of a sequence come from the rest of the block being handled and, once
// that is used up, from the host (about five seconds each). Here
// are the current character they are read into, the printer controller's
// copy of the sequence (PrintBuffer), ReadNumber and the collection of a
// control sequence's parameters and final.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "terminal/terminal.h"

// How long a sequence waits for each of its characters once the block is used up.
inline constexpr int kSequenceWaitSeconds = 5;

// One call of the character handler: the terminal, the bytes of the block
// not handled yet, and the current character, which the readers below
// replace and which a time-out leaves as it was.
struct TerminalContext : Terminal {
  std::span<const std::uint8_t> rest;
  std::uint8_t current = 0;
};

// The next character into current, bit 7 cleared; from the host once the
// block is used up; false on a time-out. ReadSequenceChar also appends it to the
// PrintBuffer, whatever it is.
bool ReadLineChar(TerminalContext& t);
bool ReadSequenceChar(TerminalContext& t);

// The PrintBuffer: a new sequence starts it with ESC and the character after
// it. A full buffer goes to the printer in print mode before the next
// character; otherwise the excess is not kept. FlushPrintBuffer is the end
// of every sequence: in print mode a buffer of more than one character (or
// the rest of one that spilled) goes to the printer and is emptied.
void RestartPrintBuffer(TerminalContext& t);
void AppendPrintBuffer(TerminalContext& t, std::uint8_t ch);
void FlushPrintBuffer(TerminalContext& t);
void EmptyPrintBuffer(TerminalState& st);

// How reading the next character of a sequence went. A control character
// among a sequence's characters is carried out where it stands (the
// character handler's ControlInSequence) and the one after it read; CAN and
// SUB cancel the sequence and ESC ends it to begin a new one, as the
// standard grammar of escape and control sequences has it.
enum class SequenceRead : std::uint8_t { Got, TimedOut, Cancelled, NewSequence };

// Into current, and to the PrintBuffer unless append is false. With keep_bs
// a BS is returned as a character (ReadNumber's rule) instead of being
// carried out. An ESC that begins a new sequence does not go to the buffer.
SequenceRead NextSequenceChar(TerminalContext& t, bool keep_bs, bool append = true);
// The same for a current character already read and appended.
SequenceRead SettleSequenceChar(TerminalContext& t, bool keep_bs);

// Numbers saturate here; no parameter means anything larger.
inline constexpr int kMaxNumber = 32767;

// Digits from the current character on; a BS removes the last digit and the
// character after it is read without going to the PrintBuffer. The first
// other character ends the number and stays current. A time-out ends it
// too (read is then TimedOut and current keeps the character before), and
// so does a cancelled sequence or a new one.
int ReadNumber(TerminalContext& t, SequenceRead& read);

// A control sequence as read after ESC [.
struct ControlSequence {
  std::array<int, kMaxParameters> params{};
  int given = 0;             // parameters stored, at most kMaxParameters
  bool final_first = false;  // the final came first, before any parameter
  // A private marker other than '?', a parameter character other than
  // digits, ';' and the '?' after one, or an intermediate: a sequence this
  // terminal does not know, read to its final and left alone.
  bool unknown = false;
  // Got when it ended on its final. Otherwise it did not end there (final
  // is then the character before) and nothing is carried out.
  SequenceRead end = SequenceRead::Got;
  std::uint8_t final = 0;

  // Parameter n, from 1: the one after the last given is 1 (the default
  // second parameter of H and f), those beyond it 0.
  int P(int n) const { return n <= given ? params[n - 1] : n == given + 1 ? 1 : 0; }
  void Store(int value) {
    if (given < kMaxParameters) params[given++] = value;
  }
};


// Parameters, intermediates and final after ESC [. The first character
// decides: a final there comes with one parameter 0 and final_first; ';'
// begins with a parameter 0; '?' is skipped, as it is after every ';'.
ControlSequence ReadControlSequence(TerminalContext& t);

// Characters 0x20-0x2F come between ESC (or ESC [ and its parameters) and
// the final; finals of escape sequences are 0x30-0x7E, of control
// sequences 0x40-0x7E.
inline bool IsIntermediate(std::uint8_t ch) { return ch >= 0x20 && ch <= 0x2F; }
inline bool IsControlFinal(std::uint8_t ch) { return ch >= 0x40 && ch <= 0x7E; }

// The parameters and final of a control sequence that stands whole in the
// n characters at p (those after ESC [), made only of digits, ';', the '?'
// that is skipped and a final: how many characters it took, or 0 (cs then
// unusable) for any other, which ReadControlSequence reads. The characters
// it took go to copy as well. Inline: nearly every sequence is parsed here.
inline std::size_t ParseWholeControlSequence(const std::uint8_t* p, std::size_t n, ControlSequence& cs,
                                             std::uint8_t* copy) {
  if (n == 0) return 0;
  int given = 0;  // in a register; cs.given is set once at the end
  std::size_t i = 0;
  std::uint8_t c = copy[0] = p[0];
  // The next character into c and its copy; false at the window's end.
  auto advance = [&] {
    if (++i == n) return false;
    c = copy[i] = p[i];
    return true;
  };
  if (IsControlFinal(c)) {
    cs.final_first = true;
    cs.params[0] = 0;
    given = 1;
  } else {
    // A parameter begins at c: after ESC [ or a ';'. Whatever else ends it
    // than a ';' or a final (a control character, DEL, a character with bit
    // 7 set, an intermediate, another parameter character) leaves the
    // sequence to the general reader, and so does the window's end. Every
    // character taken is below 128: the copy needs no bit cleared.
    for (;;) {
      if (c == '?' && !advance()) return 0;
      int value = 0;
      for (unsigned digit; (digit = c - static_cast<unsigned>('0')) < 10;) {
        value = value > (kMaxNumber - 9) / 10 ? kMaxNumber : value * 10 + static_cast<int>(digit);
        if (!advance()) return 0;
      }
      if (given < kMaxParameters) cs.params[static_cast<std::size_t>(given++)] = value;
      if (c != ';') break;
      if (!advance()) return 0;
    }
    if (!IsControlFinal(c)) return 0;
  }
  cs.given = given;
  cs.final = c;
  return i + 1;
}

// ReadLineChar and NextSequenceChar for the common case, here so that it is
// inlined: the block still holds characters, the PrintBuffer has room and
// the character is not a control.
inline bool ReadLineCharFast(TerminalContext& t) {
  if (t.rest.empty()) return ReadLineChar(t);
  t.current = t.rest.front() & 0x7F;
  t.rest = t.rest.subspan(1);
  return true;
}
inline SequenceRead NextSequenceCharFast(TerminalContext& t, bool keep_bs) {
  PrintBufferState& b = t.state.PrintBuffer;
  if (t.rest.empty() || b.count >= kPrintBufferSize) return NextSequenceChar(t, keep_bs);
  const std::uint8_t ch = t.rest.front() & 0x7F;
  if (ch < 32 || ch == 127) return NextSequenceChar(t, keep_bs);
  t.current = ch;
  t.rest = t.rest.subspan(1);
  b.chars[static_cast<std::size_t>(b.count++)] = ch;
  return SequenceRead::Got;
}
