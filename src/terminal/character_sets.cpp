/*
 * Each set is a 128-entry map built at compile time from the identity map, so showing a character
 * is a single lookup once SetMap has picked the map by designator.
 */
#include "terminal/character_sets.h"

namespace {

// DecGraphics, 'a' to 'z'.
constexpr std::array<std::uint8_t, 26> kDecGraphics = {
    0xDB, '?',  '?',  '?',  '?',  '?',  '?',  '?',  '?',  0xD9, 0xBF, 0xDA, 0xC0,  // a-m
    0xC5, 0xC4, 0xC4, 0xC4, 0xC4, '_',  0xC3, 0xB4, 0xC1, 0xC2, 0xB3, 0xF3, 0xF2,  // n-z
};

constexpr CharacterMap Unchanged() {
  CharacterMap m{};
  for (int c = 0; c < 128; ++c) m[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
  return m;
}

constexpr CharacterMap kUsSet = Unchanged();

constexpr CharacterMap kUkSet = [] {
  CharacterMap m = Unchanged();
  m['#'] = 0x9C;  // the pound sign
  return m;
}();

constexpr CharacterMap kSpecialGraphics = [] {
  CharacterMap m = Unchanged();
  // The letter's distance from 'a' is the index: 'q' is entry 16 and becomes 0xC4.
  for (int c = 'a'; c <= 'z'; ++c) m[static_cast<std::size_t>(c)] = kDecGraphics[static_cast<std::size_t>(c - 'a')];
  return m;
}();

}  // namespace

const CharacterMap& SetMap(std::uint8_t designator) {
  switch (designator) {
    case 'A': return kUkSet;
    case '0': return kSpecialGraphics;
    default: return kUsSet;  // 'B', '1', '2' and any other designator
  }
}

// Compares addresses, not contents, so SetMap must keep returning kUsSet itself for unchanged
// sets.
bool SetShowsAsReceived(std::uint8_t designator) { return &SetMap(designator) == &kUsSet; }

std::uint8_t DecGraphics(std::uint8_t ch) {
  // The range test keeps the index within 0 to 25.
  return ch >= 'a' && ch <= 'z' ? kDecGraphics[static_cast<std::size_t>(ch - 'a')] : ch;
}
