#include "machine/keyboard.h"

bool GetKey(Session& s, std::uint8_t& ch, std::uint8_t& scan) {
  std::optional<Key> k = s.platform.console.PollKey();
  if (!k) return false;
  ch = k->ch;
  scan = k->scan;
  return true;
}
