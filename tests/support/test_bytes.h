// File contents for transfer tests: letters, every byte value, pseudo-random bytes.
#pragma once

#include <cstddef>
#include <string>

// n letters A..Z, each step letters after the one before.
inline std::string LetterRun(std::size_t n, std::size_t step = 1) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('A' + (i * step) % 26);
  return s;
}

// The 256 byte values in order, times over.
inline std::string EveryByte(int times) {
  std::string s;
  for (int t = 0; t < times; ++t)
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

// n bytes from a small linear congruential generator: the same for a seed everywhere.
inline std::string LcgBytes(std::size_t n, unsigned seed) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s += static_cast<char>((seed >> 16) & 0xFF);
  }
  return s;
}
