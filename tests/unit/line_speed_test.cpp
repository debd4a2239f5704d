#include "machine/line_speed.h"

#include <gtest/gtest.h>

TEST(SpeedDivisor, MatchesTheTableForEverySelectableSpeed) {
  struct Case {
    int baud, divisor;
  };
  const Case cases[] = {{300, 384}, {600, 192}, {1200, 96}, {2400, 48},
                        {4800, 24}, {9600, 12}, {19200, 6}};
  for (const Case& c : cases) EXPECT_EQ(SpeedDivisor(c.baud), c.divisor) << c.baud;
}

TEST(SpeedDivisor, RoundsHalvesAwayFromZero) {
  // 115187.5 / 46075 = 2.5 exactly.
  EXPECT_EQ(SpeedDivisor(46075), 3);
  // Just above the constant still rounds to 1; far above it rounds to 0.
  EXPECT_EQ(SpeedDivisor(115188), 1);
  EXPECT_EQ(SpeedDivisor(300000), 0);
}
