/*
 * Turns characters and named keys into PC scan codes by table lookup. A character is found by its
 * column in a keyboard row, and Alt with a letter reuses that lookup. Named keys index the tables
 * by their place in PcKeyName, so enum and tables must change together.
 */
#include "platform/pc_keys.h"

#include <array>
#include <string_view>

namespace {

// Rows of the PC keyboard and the scan code of their first key.
struct KeyRow {
  // Both strings list the same keys in the same order, since a column in either gives the same
  // offset.
  std::string_view plain, shifted;
  std::uint8_t first_scan;
};
// The scan code is first_scan plus the column: 'e' is column 2 of the second row, so 16 + 2 = 18.
constexpr KeyRow kRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 2},
    {"qwertyuiop[]", "QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
};

// Scan codes by modifier (None, Shift, Ctrl, Alt); 0 where the PC has none.
struct KeyCodes {
  std::uint8_t ch;
  std::array<std::uint8_t, 4> scan;
};

// F1..F10 run in steps of one from these.
constexpr std::array<std::uint8_t, 4> kF1Scans = {59, 84, 94, 104};

constexpr KeyCodes kOtherKeys[] = {
    // F11, F12
    {0, {133, 135, 0, 0}},
    {0, {134, 136, 0, 0}},
    // Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del, BackTab
    {0, {71, 0, 119, 0}},
    {0, {72, 0, 0, 0}},
    {0, {73, kScanShiftPgUp, 132, 0}},
    {0, {75, 0, 115, 0}},
    {0, {77, 0, 116, 0}},
    {0, {79, 0, 117, 0}},
    {0, {80, 0, 0, 0}},
    {0, {81, kScanShiftPgDn, 118, 0}},
    {0, {82, 0, 0, 0}},
    {0, {83, 0, 0, 0}},
    {0, {15, 0, 0, 0}},
    // The keypad: 0..9 . + - * / , Enter
    {'0', {82, 0, 0, 0}},
    {'1', {79, 0, 0, 0}},
    {'2', {80, 0, 0, 0}},
    {'3', {81, 0, 0, 0}},
    {'4', {75, 0, 0, 0}},
    {'5', {76, 0, 0, 0}},
    {'6', {77, 0, 0, 0}},
    {'7', {71, 0, 0, 0}},
    {'8', {72, 0, 0, 0}},
    {'9', {73, 0, 0, 0}},
    {'.', {83, 0, 0, 0}},
    {'+', {78, 0, 0, 0}},
    {'-', {74, 0, 0, 0}},
    {'*', {55, 0, 0, 0}},
    {'/', {53, 0, 0, 0}},
    {',', {51, 0, 0, 0}},
    {13, {kScanKeypadEnter, 0, 0, 0}},
};

constexpr int kFunctionRow = 10;  // F1..F10 come before kOtherKeys
// Catches a missing or extra row, but not two rows swapped.
static_assert(std::size(kOtherKeys) ==
              static_cast<std::size_t>(PcKeyName::KpEnter) + 1 - kFunctionRow);

}  // namespace

std::uint8_t ScanCodeOf(std::uint8_t ch) {
  switch (ch) {
    case 27: return 1;
    case 8: case 127: return 14;
    case 9: return 15;
    case 13: case 10: return 28;
    case ' ': return 57;
    default: break;
  }
  // Ctrl with a letter: 3 becomes 'c', scan code 46. The switch has already taken 8, 9, 10 and 13,
  // which give Backspace, Tab and Enter.
  if (ch >= 1 && ch <= 26) return ScanCodeOf(static_cast<std::uint8_t>('a' + ch - 1));
  for (const KeyRow& row : kRows) {
    std::size_t at = row.plain.find(static_cast<char>(ch));
    if (at == std::string_view::npos) at = row.shifted.find(static_cast<char>(ch));
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.first_scan + at);
  }
  return 0;
}

Key PcKey(PcKeyName name, PcModifier mod) {
  int n = static_cast<int>(name);
  int m = static_cast<int>(mod);
  // Alt-F3 has n = 2 and m = 3, so 104 + 2 = 106.
  if (n < kFunctionRow) return Key{0, static_cast<std::uint8_t>(kF1Scans[m] + n)};
  const KeyCodes& k = kOtherKeys[n - kFunctionRow];
  // A 0 falls back to the unmodified code: Ctrl-Up gives 72, as Up does.
  std::uint8_t scan = k.scan[m] ? k.scan[m] : k.scan[0];
  return Key{k.ch, scan};
}

std::optional<Key> AltKey(std::uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<std::uint8_t>(ch - 'A' + 'a');
  if (ch >= 'a' && ch <= 'z') return Key{0, ScanCodeOf(ch)};
  // Alt-1..Alt-9, Alt-0: 120..129 in keyboard order
  if (ch >= '1' && ch <= '9') return Key{0, static_cast<std::uint8_t>(120 + ch - '1')};
  // '0' sits after '9' on the keyboard, hence one past Alt-9's 128.
  if (ch == '0') return Key{0, 129};
  return std::nullopt;
}

PcModifier ModifierFromParameter(int param) {
  // Parameter 6 leaves bits 5, Ctrl with Shift, and the Ctrl test comes first.
  int bits = param - 1;
  if (bits & 4) return PcModifier::Ctrl;
  if (bits & 2) return PcModifier::Alt;
  if (bits & 1) return PcModifier::Shift;
  return PcModifier::None;
}
