// When the foreground looks at the line in a transfer, on given times: a
// packet, its answer and the pause before the next one in one wait.
#include "platform/posix/packet_pacing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr double kUsPerChar = 100;          // the line's pace in these tests
constexpr std::int64_t kPauseUs = 50000;    // the pause before each packet
constexpr std::int64_t kPeerDelayUs = 300;  // the peer's time to answer
constexpr int kPacket = 500, kAnswer = 7;

class PacketPacingTest : public ::testing::Test {
 protected:
  // A packet written at now whose answer wakes the line's watch when it
  // begins and is whole a gather later; when it is whole.
  std::int64_t WatchedExchange(std::int64_t now, std::int64_t delay = kPeerDelayUs) {
    pacing_.Foresee(now, kPacket, kAnswer, kPauseUs);
    EXPECT_EQ(pacing_.DueUs(now), -1) << "watched, not slept through";
    const std::int64_t begins = now + kPacket * 100 + delay;
    pacing_.Read(begins, 1, true);
    const std::int64_t whole = begins + (kAnswer - 1) * 100;
    EXPECT_EQ(pacing_.DueUs(begins), whole - begins) << "the rest of the answer is gathered";
    pacing_.Read(whole, kAnswer - 1, false);
    pacing_.ExpectRest(whole, 0, 0);
    EXPECT_EQ(pacing_.DueUs(whole), -1);
    return whole;
  }

  PacketPacing pacing_{kUsPerChar};
};

TEST_F(PacketPacingTest, OnceThePeerIsKnownAPacketItsAnswerAndThePauseTakeOneWait) {
  std::int64_t t = WatchedExchange(0);
  EXPECT_EQ(pacing_.PauseLeft(t, kPauseUs), kPauseUs) << "a watched answer is paused after in full";
  t = WatchedExchange(t + kPauseUs);
  EXPECT_EQ(pacing_.AnswerDelayUs(), kPeerDelayUs);
  t += kPauseUs;

  pacing_.Foresee(t, kPacket, kAnswer, kPauseUs);
  // The packet, the peer's delay, the answer after its first character, the
  // time a wake-up takes, and the pause.
  const std::int64_t wake = t + kPacket * 100 + kPeerDelayUs + (kAnswer - 1) * 100 + 200 + kPauseUs;
  EXPECT_EQ(pacing_.DueUs(t), wake - t);
  EXPECT_FALSE(pacing_.WorthALook(wake - PacketPacing::kEarlyUs - 1));
  EXPECT_TRUE(pacing_.WorthALook(wake - PacketPacing::kEarlyUs)) << "a wake-up a little early";
  pacing_.Read(wake, kAnswer, false);
  EXPECT_EQ(pacing_.DueUs(wake), -1);
  // The answer was whole a pause ago: the next packet goes at once, and the
  // pause after the next answer is whole again unless it is slept through too.
  EXPECT_EQ(pacing_.PauseLeft(wake + 200, kPauseUs), 0);
  EXPECT_EQ(pacing_.PauseLeft(wake + 200, kPauseUs), kPauseUs);
}

TEST_F(PacketPacingTest, ALateAnswerIsWatchedForAndOnlyASecondOneLengthensTheWaits) {
  std::int64_t t = WatchedExchange(WatchedExchange(0) + kPauseUs) + kPauseUs;
  pacing_.Foresee(t, kPacket, kAnswer, kPauseUs);
  const std::int64_t wake = t + pacing_.DueUs(t);
  pacing_.Read(wake, 0, false);
  EXPECT_TRUE(pacing_.WorthALook(wake)) << "nothing came: the line is watched";
  EXPECT_EQ(pacing_.DueUs(wake), -1);
  // It begins 20 ms after the pause; the watch wakes when it is whole.
  const std::int64_t late = kPauseUs + 20000;
  std::int64_t whole = t + kPacket * 100 + kPeerDelayUs + late + (kAnswer - 1) * 100;
  pacing_.Read(whole, kAnswer, true);
  pacing_.ExpectRest(whole, 0, 0);
  EXPECT_EQ(pacing_.PauseLeft(whole, kPauseUs), kPauseUs) << "paused in full after it";
  EXPECT_EQ(pacing_.AnswerDelayUs(), kPeerDelayUs) << "the shorter of the last two delays";
  // The forecast did not hold: the next answers are watched for until two do.
  t = whole + kPauseUs;
  pacing_.Foresee(t, kPacket, kAnswer, kPauseUs);
  EXPECT_EQ(pacing_.DueUs(t), -1);
  whole = t + kPacket * 100 + kPeerDelayUs + late + (kAnswer - 1) * 100;
  pacing_.Read(whole, kAnswer, true);
  pacing_.ExpectRest(whole, 0, 0);
  EXPECT_EQ(pacing_.AnswerDelayUs(), kPeerDelayUs + late) << "a second slow answer: the peer became slower";
  t = WatchedExchange(whole + kPauseUs, kPeerDelayUs + late) + kPauseUs;
  t = WatchedExchange(t, kPeerDelayUs + late) + kPauseUs;
  pacing_.Foresee(t, kPacket, kAnswer, kPauseUs);
  EXPECT_EQ(pacing_.DueUs(t), kPacket * 100 + kPeerDelayUs + late + (kAnswer - 1) * 100 + 200 + kPauseUs);
}

TEST_F(PacketPacingTest, OneAnswerInThirtyTwoIsWatchedToSeeWhetherThePeerGotQuicker) {
  std::int64_t t = WatchedExchange(WatchedExchange(0) + kPauseUs) + kPauseUs;
  int watched = 0;
  for (int i = 0; i < 64; ++i) {
    pacing_.Foresee(t, kPacket, kAnswer, kPauseUs);
    const std::int64_t due = pacing_.DueUs(t);
    if (due < 0) {
      ++watched;
      t += kPacket * 100 + (kAnswer - 1) * 100;  // a peer that now answers at once
      pacing_.Read(t, kAnswer, true);
    } else {
      t += due;
      pacing_.Read(t, kAnswer, false);
    }
    pacing_.ExpectRest(t, 0, 0);
    t += pacing_.PauseLeft(t, kPauseUs);
  }
  EXPECT_EQ(watched, 2);
  EXPECT_EQ(pacing_.AnswerDelayUs(), 0) << "both watches saw it answer at once";
}

// A line that hands a character over as it starts brings the answer's first
// one before our last could have crossed: the delay below 0 is kept, so the
// forecast is not a character late.
TEST_F(PacketPacingTest, AnAnswerBeforeOurLastCharacterCrossedKeepsItsDelay) {
  const std::int64_t t = WatchedExchange(WatchedExchange(0, -100) + kPauseUs, -100) + kPauseUs;
  EXPECT_EQ(pacing_.AnswerDelayUs(), -100);
  pacing_.Foresee(t, kPacket, kAnswer, kPauseUs);
  EXPECT_EQ(pacing_.DueUs(t), kPacket * 100 - 100 + (kAnswer - 1) * 100 + 200 + kPauseUs);
}

TEST_F(PacketPacingTest, TheRestOfAPacketIsGatheredAtThePaceTheLineShows) {
  pacing_.Read(1000, 1, true);  // a mark, no packet of ours before it
  EXPECT_EQ(pacing_.DueUs(1000), -1);
  // The header says 60 more, 10 of them in the ring already.
  pacing_.ExpectRest(1000, 60, 10);
  EXPECT_EQ(pacing_.DueUs(1000), 5000);
  // Only 20 had come, the 21st not: the line is no faster than the 5 ms,
  // less what its buffers may still have held, over 21 characters.
  pacing_.Read(6000, 20, false);
  const double no_faster = (5000.0 - PacketPacing::kHandOverUs) / 21;
  EXPECT_DOUBLE_EQ(pacing_.UsPerChar(), no_faster);
  EXPECT_EQ(pacing_.DueUs(6000), static_cast<std::int64_t>(30 * no_faster));
  // A gather that finds all it waited for leaves the pace a little faster.
  const std::int64_t end = 6000 + pacing_.DueUs(6000);
  pacing_.Read(end, 30, false);
  EXPECT_LT(pacing_.UsPerChar(), no_faster);
  EXPECT_GT(pacing_.UsPerChar(), 0.99 * no_faster);
  EXPECT_EQ(pacing_.DueUs(end), -1) << "the packet is whole";
}

// The pace a line starts with is its fastest: a gather that finds all it
// waited for sooner (bytes that had waited in a buffer) does not make it faster.
TEST_F(PacketPacingTest, ThePaceNeverGoesBelowTheLinesSpeed) {
  pacing_.Read(1000, 1, true);
  pacing_.ExpectRest(1000, 40, 0);
  pacing_.Read(2000, 40, false);
  EXPECT_DOUBLE_EQ(pacing_.UsPerChar(), kUsPerChar);
}

// A long answer may be shorter than the last (the end of a file): it is
// always watched for, never slept through at the length of the last one.
TEST_F(PacketPacingTest, ALongAnswerIsWatchedFor) {
  std::int64_t t = WatchedExchange(WatchedExchange(0) + kPauseUs) + kPauseUs;
  pacing_.Foresee(t, kPacket, 600, kPauseUs);
  EXPECT_EQ(pacing_.DueUs(t), -1) << "600 characters at 100 us take more than the longest likely gather";
  pacing_.Foresee(t, kPacket, kAnswer, kPauseUs);
  EXPECT_GT(pacing_.DueUs(t), 0);
}

TEST_F(PacketPacingTest, APacketShorterThanTheLastLeavesThePaceAlone) {
  pacing_.Foresee(0, 10, 400, 0);
  pacing_.Read(2000, 4, true);
  // The rest is only likely: gathered at most 50 ms, a long gather aiming short.
  const std::int64_t due = pacing_.DueUs(2000);
  EXPECT_EQ(due, 396 * 100 * 97 / 100);
  pacing_.Read(2000 + due, 2, false);
  EXPECT_DOUBLE_EQ(pacing_.UsPerChar(), kUsPerChar);
}

TEST_F(PacketPacingTest, WhatIsForgottenLeavesNoPlanAndAWholePause) {
  std::int64_t t = WatchedExchange(WatchedExchange(0) + kPauseUs) + kPauseUs;
  pacing_.Foresee(t, kPacket, kAnswer, kPauseUs);
  ASSERT_GT(pacing_.DueUs(t), 0);
  pacing_.Forget();
  EXPECT_EQ(pacing_.DueUs(t), -1);
  EXPECT_EQ(pacing_.PauseLeft(t, kPauseUs), kPauseUs);
  EXPECT_EQ(pacing_.AnswerDelayUs(), kPeerDelayUs) << "what the line and the peer showed is kept";
}

}  // namespace
