#include "terminal/utf8_decoder.h"

namespace {

// How a first byte begins a character: the continuation bytes it needs, the
// bits it gives, and the range of the second byte that keeps the form short
// and the value a character.
struct Lead {
  int missing;
  char32_t bits;
  std::uint8_t low, high;
};

bool LeadOf(std::uint8_t b, Lead& lead) {
  if (b >= 0xC2 && b <= 0xDF) lead = {1, char32_t{b} & 0x1Fu, 0x80, 0xBF};
  else if (b == 0xE0) lead = {2, 0, 0xA0, 0xBF};              // no overlong three-byte form
  else if (b == 0xED) lead = {2, 0x0D, 0x80, 0x9F};           // no surrogates
  else if (b >= 0xE1 && b <= 0xEF) lead = {2, char32_t{b} & 0x0Fu, 0x80, 0xBF};
  else if (b == 0xF0) lead = {3, 0, 0x90, 0xBF};              // no overlong four-byte form
  else if (b >= 0xF1 && b <= 0xF3) lead = {3, char32_t{b} & 0x07u, 0x80, 0xBF};
  else if (b == 0xF4) lead = {3, 0x04, 0x80, 0x8F};           // nothing above U+10FFFF
  else return false;
  return true;
}

}  // namespace

Utf8Step FeedUtf8(Utf8Decoder& d, std::uint8_t byte) {
  if (d.count == 0) {
    Lead lead{};
    if (!LeadOf(byte, lead)) return Utf8Step::Pass;
    d.held[0] = byte;
    d.count = 1;
    d.missing = lead.missing;
    d.value = lead.bits;
    d.low = lead.low;
    d.high = lead.high;
    return Utf8Step::Held;
  }
  if (byte < d.low || byte > d.high) return Utf8Step::Broken;
  d.value = (d.value << 6) | (byte & 0x3Fu);
  d.low = 0x80;
  d.high = 0xBF;
  if (--d.missing > 0) {
    d.held[static_cast<std::size_t>(d.count++)] = byte;
    return Utf8Step::Held;
  }
  d.count = 0;
  return Utf8Step::Done;
}
