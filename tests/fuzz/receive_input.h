// The input format of the RECEIVE fuzz target, which the seed writer
// shares: two bytes of options, then the peer's answers.
#pragma once

#include <cstdint>

// Between two answers of the peer.
inline constexpr char kAnswerEnd = '\xFF';

// The command text after RECEIVE: the first byte, modulo their number.
inline constexpr const char* kCommandTexts[] = {
    "",
    "FOO.TXT",
    "*.TXT AS *.DOC",
    "*.* AS NEW.*",
    "A?C.* AS X?Z.* R",
    "HOST:*.* AS OUT\\*.*",
    "FOO.TXT AS",
    "*.* REPLACE STATUS",
    "*.* AS NOWHERE\\*.*",
    "*A*A*A*A*A*A*A*A*A* AS ?*?*?*?*?*?*?*?*?*?*",
};

// The settings: bits of the second byte.
inline constexpr std::uint8_t kOptionParityNone = 1 << 0;
inline constexpr std::uint8_t kOptionPrinter = 1 << 1;
inline constexpr std::uint8_t kOptionPrinterFails = 1 << 2;
inline constexpr std::uint8_t kOptionIbmXon = 1 << 3;
inline constexpr std::uint8_t kOptionLongPackets = 1 << 4;
// As CONNECT mode starts it: the first packet is read before RECEIVE, which
// then runs with no command text when that packet is a Send-Init.
inline constexpr std::uint8_t kOptionFromConnect = 1 << 5;
