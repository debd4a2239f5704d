/*
 * Turns a keyword's text match into its slot number.
 */
#include "interp/keywords.h"

int KeywordIndex(std::string_view table, int slot_width, std::string_view key) {
  std::size_t at = table.find(key);
  if (at == std::string_view::npos) return 0;
  // The leading space sits in the previous slot, hence + 1.
  return static_cast<int>((at + 1) / static_cast<std::size_t>(slot_width));
}
