// The text screen's cell: a code page 437 character and a PC attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
#pragma once

#include <array>
#include <cstdint>

struct ScreenCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
using CellArray = std::array<ScreenCell, kScreenColumns * kScreenRows>;
