/*
 * Folds characters into a running CRC, and turns a finished sum or CRC into the check characters
 * of a packet.
 */
#include "kermit/block_check.h"

#include "kermit/packet.h"

void CrcUpdate(std::uint16_t& crc, std::uint8_t ch) {
  for (int bit = 0; bit < 8; ++bit) {
    bool odd = ((ch ^ crc) & 1) != 0;
    crc = static_cast<std::uint16_t>(crc >> 1);
    if (odd) crc ^= 0x8408;
    ch = static_cast<std::uint8_t>(ch >> 1);
  }
}

std::uint8_t Check1(std::uint32_t sum) {
  // Bits 6 and 7 are added back into the low six: 200 gives 203 & 63 = 11.
  return static_cast<std::uint8_t>((sum + ((sum & 192) / 64)) & 63);
}

CheckGroup BlockCheck(int k, std::uint32_t sum, std::uint16_t crc) {
  CheckGroup g;
  g.length = k;
  if (k == 2) {
    std::uint32_t low = sum & 4095;
    g.value = static_cast<std::int16_t>(low);
    g.chars[0] = ToChar(static_cast<int>((low / 64) & 63));
    g.chars[1] = ToChar(static_cast<int>(low & 63));
  } else if (k == 3) {
    g.value = static_cast<std::int16_t>(crc);
    // Sixteen bits split as 4, 6 and 6.
    g.chars[0] = ToChar((crc >> 12) & 15);
    g.chars[1] = ToChar((crc >> 6) & 63);
    g.chars[2] = ToChar(crc & 63);
  } else {
    // Any k but 2 or 3 ends here, so length is reset.
    g.length = 1;
    g.value = Check1(sum);
    g.chars[0] = ToChar(g.value);
  }
  return g;
}
