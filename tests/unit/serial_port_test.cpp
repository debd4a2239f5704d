#include "machine/serial_port.h"

#include <gtest/gtest.h>

#include "fake_session.h"

namespace {

TEST(ReceiveRing, WrapsFromTheLastCellToTheFirst) {
  ReceiveRing ring;
  ring.SetIndicesForTest(32758, 32758);
  ASSERT_TRUE(ring.Put('a'));
  ASSERT_TRUE(ring.Put('b'));
  EXPECT_EQ(ring.Head(), 1);  // 32759 was stored into, then the index wrapped
  ASSERT_TRUE(ring.Put('c'));
  EXPECT_EQ(ring.Count(), 3);
  std::uint8_t c = 0;
  std::string got;
  while (ring.Take(c)) got += static_cast<char>(c);
  EXPECT_EQ(got, "abc");
  EXPECT_EQ(ring.Tail(), 2);
  EXPECT_EQ(ring.Count(), 0);
}

TEST(ReceiveRing, FullRingRefusesInsteadOfLosingEverything) {
  ReceiveRing ring;
  for (int i = 0; i < ReceiveRing::kCapacity; ++i) ASSERT_TRUE(ring.Put(static_cast<std::uint8_t>(i)));
  EXPECT_TRUE(ring.Full());
  EXPECT_FALSE(ring.Put('x'));
  EXPECT_EQ(ring.Count(), 32758);
  std::uint8_t c = 0;
  ASSERT_TRUE(ring.Take(c));
  EXPECT_EQ(c, 0);
  EXPECT_TRUE(ring.Put('x'));
  ring.Flush();
  EXPECT_EQ(ring.Count(), 0);
  EXPECT_FALSE(ring.Take(c));
}

TEST(GetChar, MasksToSevenBitsAndLeavesCharacterAloneWhenEmpty) {
  FakeSession t;
  StartUp(t.session);
  std::uint8_t ch = 'z';
  EXPECT_FALSE(GetChar(t.session, ch));
  EXPECT_EQ(ch, 'z');
  t.fake.serial.Arrive("\xC1\x41");
  ASSERT_TRUE(GetChar(t.session, ch));
  EXPECT_EQ(ch, 0x41);
  ASSERT_TRUE(GetChar(t.session, ch));
  EXPECT_EQ(ch, 0x41);
}

TEST(GetChar8, KeepsTheTopBitWhileTheLogGetsSevenBits) {
  FakeSession t;
  StartUp(t.session);
  ASSERT_EQ(t.session.LogFile.Create(t.fake.files, "eight.log"), 0);
  t.session.settings.Logging = 1;
  std::uint8_t ch = 'z';
  EXPECT_FALSE(GetChar8(t.session, ch));
  EXPECT_EQ(ch, 'z');
  t.fake.serial.Arrive("\xC1\xE9");
  std::string got;
  while (GetChar8(t.session, ch)) got += static_cast<char>(ch);
  t.session.LogFile.Close();
  EXPECT_EQ(got, "\xC1\xE9");
  EXPECT_EQ(t.dir.Read("eight.log"), "Ai");
}

TEST(GetChar, WritesTheLogAndStopsLoggingWhenTheWriteFails) {
  FakeSession t;
  StartUp(t.session);
  ASSERT_EQ(t.session.LogFile.Create(t.fake.files, "session.log"), 0);
  t.session.settings.Logging = 1;
  t.fake.serial.Arrive("\xE8i");
  std::uint8_t ch = 0;
  while (GetChar(t.session, ch)) {
  }
  t.session.LogFile.Close();  // a closed file makes the next write fail
  EXPECT_EQ(t.dir.Read("session.log"), "hi");
  t.fake.serial.Arrive("!?");
  ASSERT_TRUE(GetChar(t.session, ch));
  EXPECT_EQ(ch, '!');
  EXPECT_EQ(t.session.settings.Logging, 0);
  EXPECT_NE(t.Output().find(" Disk is Full - logging teminated\n"), std::string::npos);
  ASSERT_TRUE(GetChar(t.session, ch));
  EXPECT_EQ(ch, '?');
  EXPECT_EQ(t.dir.Read("session.log"), "hi");
}

TEST(SerialPort, OpenFailureIsReportedOnceUntilTheOutcomeChanges) {
  FakeSession t;
  t.fake.serial.open_failure = "Port fake:one: No such file or directory";
  StartUp(t.session);
  OpenSerialPort(t.session);
  OpenSerialPort(t.session);
  const std::string msg = "Port fake:one: No such file or directory - the line is closed\n";
  std::size_t first = t.Output().find(msg);
  ASSERT_NE(first, std::string::npos) << t.Output();
  EXPECT_EQ(t.Output().find(msg, first + 1), std::string::npos);
  t.fake.serial.open_failure.clear();
  OpenSerialPort(t.session);
  EXPECT_TRUE(t.fake.serial.IsOpen());
  SendChar(t.session, 0xC1);
  EXPECT_EQ(t.fake.serial.sent, "A");
}

TEST(SerialPort, EightBitSendKeepsTheTopBitOnlyWithoutParity) {
  FakeSession t;
  StartUp(t.session);
  SendChar8(t.session, 0xC1);
  t.session.settings.Parity = kParityNone;
  SendChar8(t.session, 0xC1);
  EXPECT_EQ(t.fake.serial.sent, "A\xC1");
}

TEST(ModemConnect, OtherKeysAreSwallowedSpaceEndsTheWaitForGood) {
  FakeSession t;
  StartUp(t.session);
  t.fake.serial.modem.dsr = false;
  t.fake.console.PushKey({'x', 45});
  t.fake.console.PushKey({' ', 57}, 1500);
  ModemConnect(t.session);
  EXPECT_TRUE(t.session.serial.Connected);
  EXPECT_FALSE(t.session.serial.WaitForModem);
  const std::string wait = "  Please connect your modem \n";
  std::size_t n = 0;
  for (std::size_t at = t.Output().find(wait); at != std::string::npos; at = t.Output().find(wait, at + 1)) ++n;
  EXPECT_EQ(n, 2u);
  EXPECT_NE(t.Output().find("  Connection completed \n"), std::string::npos);
  std::size_t before = t.Output().size();
  ModemConnect(t.session);  // no longer waits for DSR
  EXPECT_EQ(t.Output().find(wait, before), std::string::npos);
}

TEST(WaitForCaller, CarrierPresentAnswersAtOnceAndKeepsRts) {
  FakeSession t;
  StartUp(t.session);
  EXPECT_TRUE(WaitForCaller(t.session));
  EXPECT_TRUE(t.fake.serial.rts);
  EXPECT_EQ(t.Row(10).substr(9, 33), " Waiting for someone to connect  ");
  EXPECT_NE(t.Output().find(" Waiting for someone to connect    Answer completed \n"), std::string::npos)
      << t.Output();
}

TEST(WaitForCaller, CountsSecondsAndEscapeAbandons) {
  FakeSession t;
  StartUp(t.session);
  t.fake.serial.modem.dcd = false;
  t.fake.console.PushKey({27, 1}, 2500);
  EXPECT_FALSE(WaitForCaller(t.session));
  EXPECT_EQ(t.Row(10).substr(43, 1), "2");
  EXPECT_NE(t.Output().find("  Waiting abandoned "), std::string::npos);
  EXPECT_EQ(t.fake.clock.NowMs(), 2500);
}

}  // namespace
