/*
 * Reads keys without blocking, from a one-key store first and then from the console; keeping a
 * second key replaces the first.
 */
#include "machine/keyboard.h"

std::optional<Key> NextKey(Machine& s) {
  if (s.kept_key) {
    std::optional<Key> k = s.kept_key;
    s.kept_key.reset();
    return k;
  }
  return s.platform.console.PollKey();
}

void KeepKey(Machine& s, Key key) { s.kept_key = key; }

bool GetKey(Machine& s, std::uint8_t& ch, std::uint8_t& scan) {
  std::optional<Key> k = NextKey(s);
  // Without a key, ch and scan stay untouched.
  if (!k) return false;
  ch = k->ch;
  scan = k->scan;
  return true;
}

bool TakeCtrlC(Machine& s) { return s.platform.console.TakeInterrupt(); }
