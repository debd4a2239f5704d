// Keyword recognition over tables of equal-width slots: the word is
// upper-cased, a space is put in front, and the first occurrence in the
// table gives the slot. Any beginning of a name selects it; slot 0 holds a
// placeholder no upper-cased word matches, so 0 means not found.
#pragma once

#include <cstddef>
#include <string_view>

// key is the word with its leading space already in front. Usable at compile
// time, so the tables indexed by slot are checked against their keywords.
constexpr int KeywordIndex(std::string_view table, int slot_width, std::string_view key) {
  std::size_t at = table.find(key);
  if (at == std::string_view::npos) return 0;
  return static_cast<int>((at + 1) / static_cast<std::size_t>(slot_width));
}
