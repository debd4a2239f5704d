// Counting what a transcript holds.
#pragma once

#include <string>

// How often needle occurs in hay, overlaps included.
inline int Occurrences(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}
