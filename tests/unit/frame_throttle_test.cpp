#include "platform/frame_throttle.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameThrottle, DrawsAfterAPauseAtOnceAndHoldsAFloodToItsInterval) {
  FrameThrottle t;
  EXPECT_EQ(t.DueInMs(0), -1);
  ASSERT_TRUE(t.Offer(1000));  // the first frame after a pause
  t.Drawn(1000);
  EXPECT_FALSE(t.pending());
  EXPECT_FALSE(t.Offer(1005));  // too soon: held
  EXPECT_TRUE(t.pending());
  EXPECT_EQ(t.DueInMs(1005), 11);
  EXPECT_FALSE(t.Offer(1010));  // a newer frame replaces it, same turn
  EXPECT_EQ(t.DueInMs(1010), 6);
  EXPECT_EQ(t.DueInMs(1016), 0);
  t.Drawn(1016);
  EXPECT_EQ(t.DueInMs(1017), -1);
  EXPECT_TRUE(t.Offer(1016 + FrameThrottle::kIntervalMs));
}

TEST(FrameThrottle, AFloodIsDrawnAboutSixtyTimesASecond) {
  FrameThrottle t;
  int draws = 0;
  for (std::int64_t now = 0; now < 1000; ++now) {  // a frame every millisecond
    if (t.Offer(now) || t.DueInMs(now) == 0) {
      t.Drawn(now);
      ++draws;
    }
  }
  EXPECT_GE(draws, 55);
  EXPECT_LE(draws, 64);
}

}  // namespace
