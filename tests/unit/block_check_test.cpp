/*
 * Tests the Kermit block checks against known values: the one- and two-character sums and the
 * three-character CRC. CrcUpdate carries its register from byte to byte, and BlockCheck then turns
 * the finished sum or register into printable characters and a numeric value.
 */
#include "kermit/block_check.h"

#include <gtest/gtest.h>

#include <string>

#include "kermit_wire.h"

namespace {

std::uint16_t Crc(std::string_view text) {
  std::uint16_t crc = 0;
  for (char c : text) CrcUpdate(crc, static_cast<std::uint8_t>(c));
  return crc;
}

TEST(CrcUpdate, PublishedCheckValue) { EXPECT_EQ(Crc("123456789"), 0x2189); }

TEST(CrcUpdate, AgreesWithTheNibbleWiseFormOnEveryByte) {
  std::string all;
  for (int c = 0; c < 256; ++c) {
    std::string one(1, static_cast<char>(c));
    EXPECT_EQ(Crc(one), wire::NibbleCrc(one)) << c;
    all += one;
  }
  // The single bytes each start from a register of 0; the joined string also tests the register
  // carried over from earlier bytes.
  EXPECT_EQ(Crc(all), wire::NibbleCrc(all));
}

struct SumCase {
  std::uint32_t sum;
  int k;
  std::string chars;
  std::int16_t value;
};

TEST(BlockCheck, SumChecks) {
  const SumCase cases[] = {
      {0, 1, " ", 0},
      {156, 1, ">", 30},     // an empty Y: "# Y"
      {192, 1, "#", 3},      // the two top bits of the low byte fold in
      {255, 1, "\"", 2},
      {256 + 44, 1, "L", 44},  // only the low byte counts
      {0, 2, "  ", 0},
      {4095, 2, "__", 4095},
      {40000, 2, "Q ", 40000 & 4095},  // past 32767: the low 12 bits
      {65, 2, "!!", 65},
  };
  for (const auto& c : cases) {
    CheckGroup g = BlockCheck(c.k, c.sum, 0);
    EXPECT_EQ(std::string(g.chars.begin(), g.chars.begin() + g.length), c.chars) << c.sum << "/" << c.k;
    EXPECT_EQ(g.value, c.value) << c.sum << "/" << c.k;
  }
}

// 0x2189 splits into 2, 6 and 9, which become '"', '&' and ')' once 32 is added.
TEST(BlockCheck, CrcCharactersTakeFourSixAndSixBits) {
  CheckGroup g = BlockCheck(3, 0, 0x2189);
  ASSERT_EQ(g.length, 3);
  EXPECT_EQ(g.chars[0], 32 + 0x2);
  EXPECT_EQ(g.chars[1], 32 + ((0x2189 >> 6) & 63));
  EXPECT_EQ(g.chars[2], 32 + (0x2189 & 63));
  EXPECT_EQ(g.value, 0x2189);
}

}  // namespace
