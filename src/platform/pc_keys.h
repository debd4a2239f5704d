// The codes of a PC keyboard: the scan code of a key with a character, and
// for the keys that have none of their own (function, cursor and keypad
// keys) the (character, scan code) pair each gives with a modifier held.
// The byte decoder and the full-screen console both name keys this way, so
// the PC codes live here only.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/console.h"

enum class PcKeyName : std::uint8_t {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del, BackTab,
  Kp0, Kp1, Kp2, Kp3, Kp4, Kp5, Kp6, Kp7, Kp8, Kp9,
  KpDot, KpPlus, KpMinus, KpStar, KpSlash, KpComma, KpEnter,
};

enum class PcModifier : std::uint8_t { None, Shift, Ctrl, Alt };

// Shift-PgUp and Shift-PgDn, which page back through the rows that scrolled
// off the terminal: codes past the PC's, so no key table entry sends them.
inline constexpr std::uint8_t kScanShiftPgUp = 137;
inline constexpr std::uint8_t kScanShiftPgDn = 138;

// The keypad's Enter as an enhanced PC keyboard reports it: character 13, as
// Enter's, with this scan code in place of Enter's 28.
inline constexpr std::uint8_t kScanKeypadEnter = 0xE0;

// The PC scan code of a key that has a character (US layout).
std::uint8_t ScanCodeOf(std::uint8_t ch);

// With a modifier for which the PC has no code of that key, the key as if
// pressed alone (a PC reports Shift-Home as Home too); Shift-PgUp and
// Shift-PgDn are the exceptions above.
Key PcKey(PcKeyName name, PcModifier mod = PcModifier::None);

// F1..F12 by number.
inline PcKeyName FunctionKey(int n) { return static_cast<PcKeyName>(n - 1); }

// Alt with a letter (either case) or a digit: character 0 and the PC's Alt
// scan code; nullopt for other characters.
std::optional<Key> AltKey(std::uint8_t ch);

// xterm's modifier parameter (2 Shift, 3 Alt, 5 Ctrl, sums for several)
// as the one modifier the PC codes know; Ctrl wins over Alt over Shift.
PcModifier ModifierFromParameter(int param);
