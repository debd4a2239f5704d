// Bytes typed on a host terminal (or piped in) become PC keys: character
// and scan code. Escape sequences of cursor and function keys are decoded;
// a lone Esc is told from a sequence by the caller's short wait.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/console.h"

class KeyDecoder {
 public:
  void Feed(std::uint8_t byte) { pending_.push_back(byte); }
  // The next complete key. With more_may_follow, an Esc that could still
  // begin a sequence is held back.
  std::optional<Key> Next(bool more_may_follow);
  bool Empty() const { return pending_.empty(); }

 private:
  std::optional<Key> DecodeEscape(bool more_may_follow);
  std::deque<std::uint8_t> pending_;
};

// The PC scan code of a key that has a character (US layout).
std::uint8_t ScanCodeOf(std::uint8_t ch);
