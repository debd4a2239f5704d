// Bytes typed on a host terminal (or piped in) become PC keys: character
// and scan code. xterm / VT220 sequences of cursor, function and keypad keys
// are decoded, and Esc followed by a letter or digit is Alt with it; a lone
// Esc is told from a sequence by the caller's short wait. What the host
// terminal sends in answer to a query is no key: it is kept apart as a reply.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/console.h"

class KeyDecoder {
 public:
  void Feed(std::uint8_t byte) { pending_.push_back(byte); }
  // The next complete key. With more_may_follow, bytes that could still be
  // the start of a sequence are held back. Sequences of keys the PC does
  // not have are dropped; replies go aside for NextReply.
  std::optional<Key> Next(bool more_may_follow);
  bool Empty() const { return pending_.empty(); }

  // The next reply of the host terminal that Next has passed, whole from
  // its ESC: those with a private or intermediate byte (device attributes,
  // ESC [ ? 1 ; 2 c), status reports (ESC [ 0 n) and cursor position
  // reports (ESC [ row ; col R).
  std::optional<std::string> NextReply();
  // A position report of row 1 reads like a modified F3 (ESC [ 1 ; 2 R);
  // after this call the next one is taken as the report.
  void AwaitPositionReport() { ++awaited_position_reports_; }

 private:
  enum class Status { Complete, Dropped, Reply, Incomplete };
  struct Decoded {
    Status status;
    std::size_t length = 0;  // bytes the sequence takes
    Key key{};
  };
  Decoded DecodeEscape() const;
  Decoded DecodeCsi() const;
  std::deque<std::uint8_t> pending_;
  std::deque<std::string> replies_;
  int awaited_position_reports_ = 0;
};
