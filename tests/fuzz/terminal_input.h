// The input format of the terminal fuzz target, which the seed writer
// shares: one byte of options, then pieces of host output.
#pragma once

#include <cstdint>

// Between two pieces of host output.
inline constexpr char kTerminalPieceEnd = '\xFF';

// The state the terminal starts in: bits of the first byte.
inline constexpr std::uint8_t kTerminalOptionApl = 1 << 0;
inline constexpr std::uint8_t kTerminalOptionNoWrap = 1 << 1;  // auto wrap off (it starts on)
inline constexpr std::uint8_t kTerminalOptionVt52 = 1 << 2;
inline constexpr std::uint8_t kTerminalOptionPrint = 1 << 3;
inline constexpr std::uint8_t kTerminalOptionPrinterFails = 1 << 4;
inline constexpr std::uint8_t kTerminalOptionEightBit = 1 << 5;  // a line without parity
inline constexpr std::uint8_t kTerminalOptionUtf8 = 1 << 6;      // and the host's UTF-8 decoded
