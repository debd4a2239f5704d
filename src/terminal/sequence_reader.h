// Reading what the host sends, apart from carrying it out: the characters
// of a sequence come from the rest of the block being handled and, once
// that is used up, from the line (WaitChar, about five seconds each). Here
// are the current character they are read into, the printer controller's
// copy of the sequence (PrintBuffer), ReadNumber and the collection of a
// control sequence's parameters and final.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "interp/session.h"

// One call of the character handler: the session, the bytes of the block
// not handled yet, and the current character, which the readers below
// replace and which a time-out leaves as it was.
struct TerminalContext {
  Session& s;
  std::span<const std::uint8_t> rest;
  std::uint8_t current = 0;

  TerminalState& state() { return s.terminal; }
};

// The next line character into current, bit 7 cleared as GetChar clears
// it; false on a time-out. ReadSequenceChar also appends it to the
// PrintBuffer.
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

// Numbers saturate here; no parameter means anything larger.
inline constexpr int kMaxNumber = 32767;

// Digits from the current character on; a BS removes the last digit and the
// character after it is read without going to the PrintBuffer. The first
// other character ends the number and stays current. A time-out ends it
// too: ok is then false and current keeps the character before.
int ReadNumber(TerminalContext& t, bool& ok);

// A control sequence as read after ESC [.
struct ControlSequence {
  std::array<int, kMaxParameters> Params{};
  int Given = 0;            // parameters stored, at most kMaxParameters
  bool FinalFirst = false;  // the final came first, before any parameter
  bool TimedOut = false;    // a time-out ended it; Final is then the character before
  std::uint8_t Final = 0;

  // Parameter n, from 1: the one after the last given is 1 (the default
  // second parameter of H and f), those beyond it 0.
  int P(int n) const { return n <= Given ? Params[n - 1] : n == Given + 1 ? 1 : 0; }
  void Store(int value) {
    if (Given < kMaxParameters) Params[Given++] = value;
  }
};

// Reads parameters and final after ESC [. The first character decides:
// a final there comes with one parameter 0 and FinalFirst; ';' begins with
// a parameter 0; '?' is skipped, as it is after every ';'.
ControlSequence ReadControlSequence(TerminalContext& t);

// ReadLineChar and ReadSequenceChar for the common case, here so that it is inlined: the
// block still holds characters and the PrintBuffer has room.
inline bool ReadLineCharFast(TerminalContext& t) {
  if (t.rest.empty()) return ReadLineChar(t);
  t.current = t.rest.front() & 0x7F;
  t.rest = t.rest.subspan(1);
  return true;
}
inline bool ReadSequenceCharFast(TerminalContext& t) {
  PrintBufferState& b = t.s.terminal.PrintBuffer;
  if (t.rest.empty() || b.Count >= kPrintBufferSize) return ReadSequenceChar(t);
  t.current = t.rest.front() & 0x7F;
  t.rest = t.rest.subspan(1);
  b.Chars[static_cast<std::size_t>(b.Count++)] = t.current;
  return true;
}
