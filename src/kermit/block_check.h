// The three block checks of a packet. The sums cover the characters as they
// travel, from LEN through the last data character.
#pragma once

#include <array>
#include <cstdint>

// Folds one character into a running CRC, bit by bit (reflected 0x8408, start 0).
void CrcUpdate(std::uint16_t& crc, std::uint8_t ch);

// The 1-character check of a sum, before tochar: 0..63.
std::uint8_t Check1(std::uint32_t sum);

struct CheckGroup {
  std::array<std::uint8_t, 3> chars{};  // as they travel (after tochar)
  int length = 0;
  std::int16_t value = 0;  // the group before it was split into characters
};

// The check of length k (1, 2 or 3) over the given sum and CRC.
CheckGroup BlockCheck(int k, std::uint32_t sum, std::uint16_t crc);
