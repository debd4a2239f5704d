// Bytes typed on a host terminal (or piped in) become PC keys: character
// and scan code. xterm / VT220 sequences of cursor, function and keypad keys
// are decoded, and Esc followed by a letter or digit is Alt with it; a lone
// Esc is told from a sequence by the caller's short wait.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/console.h"

class KeyDecoder {
 public:
  void Feed(std::uint8_t byte) { pending_.push_back(byte); }
  // The next complete key. With more_may_follow, bytes that could still be
  // the start of a sequence are held back. Sequences of keys the PC does
  // not have are dropped.
  std::optional<Key> Next(bool more_may_follow);
  bool Empty() const { return pending_.empty(); }

 private:
  enum class Status { Complete, Dropped, Incomplete };
  struct Decoded {
    Status status;
    std::size_t length = 0;  // bytes the sequence takes
    Key key{};
  };
  Decoded DecodeEscape() const;
  Decoded DecodeCsi() const;
  std::deque<std::uint8_t> pending_;
};
