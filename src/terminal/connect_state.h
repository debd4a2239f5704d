// What CONNECT mode keeps for the whole run: the key table read at start-up
// (what each key without a character sends) and the one flag of the keys
// typed, and the packet handler the terminal's host hands the line to. The
// terminal's own state is TerminalState.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "base/text.h"

// Scan codes 1 to 136: the keyboard's own, and 133-136 for the shifted
// lock-key events.
inline constexpr int kKeyTableSize = 136;

// ESC and k1 are sent when k1 is not a space, then k2 when it is not one.
struct KeyPair {
  std::uint8_t k1 = ' ', k2 = ' ';
  friend bool operator==(const KeyPair&, const KeyPair&) = default;
};

struct ConnectState {
  std::array<KeyPair, kKeyTableSize> KeyTable{};  // by scan code - 1; two spaces send nothing
  BasicText<14> KeyTableFile = "KEYTABLE.DAT";
  bool LastKeyWasEscape = false;  // the last key character sent was ESC; false at every entry
  // The packet start character arrived: the run's packet handler takes the
  // line. Empty: the character is ignored.
  std::function<void()> IncomingPacket;
};
