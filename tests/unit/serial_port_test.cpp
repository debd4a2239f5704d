#include "machine/serial_port.h"

#include <gtest/gtest.h>

#include "fake_session.h"
#include "kermit/line_wait.h"
#include "terminal/line_host.h"
#include "text_search.h"

namespace {

TEST(ReceiveRing, WrapsFromTheLastCellToTheFirst) {
  ReceiveRing ring;
  // Cells are numbered from 1 to 32759, and Head is the cell the next byte goes into. Starting at
  // 32758, a and b fill the last two cells and c lands in cell 1, which leaves Head at 2, where
  // Tail must also end.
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
  // A full ring holds 32758 bytes in 32759 cells. The spare cell matters because equal indices
  // mean empty: one more byte would make Head meet Tail and the whole content would seem gone.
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

// Blocks in and out from cells on both sides of the wrap: the bytes come out
// in order, a stop ends the block with it, and a full ring takes no more.
TEST(ReceiveRing, BlocksGoAcrossTheWrapInOrder) {
  for (int start : {1, 100, 32700, 32758, 32759}) {
    ReceiveRing ring;
    ring.SetIndicesForTest(static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(start));
    std::string in(200, '\0');
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<char>('A' + i % 50);
    // The stop sits at index 150. A first take of 100 ends before it, the second brings indices
    // 100 to 150, which is 51 bytes, and the third the remaining 49.
    in[150] = '\x04';
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.data());
    ASSERT_EQ(ring.PutMany(bytes, 120), 120u) << start;
    ASSERT_EQ(ring.PutMany(bytes + 120, 80), 80u) << start;
    EXPECT_EQ(ring.Count(), 200) << start;
    std::uint8_t out[256];
    const auto stop = [](std::uint8_t& c) { return c == 4; };
    std::string got;
    std::size_t n = ring.TakeUntil(out, 100, stop);
    ASSERT_EQ(n, 100u) << start;
    got.append(reinterpret_cast<char*>(out), n);
    n = ring.TakeUntil(out, sizeof out, stop);
    ASSERT_EQ(n, 51u) << start;  // up to and with the stop
    got.append(reinterpret_cast<char*>(out), n);
    n = ring.TakeUntil(out, sizeof out, stop);
    ASSERT_EQ(n, 49u) << start;
    got.append(reinterpret_cast<char*>(out), n);
    EXPECT_EQ(got, in) << start;
    EXPECT_EQ(ring.Count(), 0) << start;
    EXPECT_EQ(ring.Tail(), ring.Head()) << start;
    // The modulo works on cell numbers shifted to start at 0. From 32700, 60 bytes fill the cells
    // up to 32759 and 140 more go into cells 1 to 140, so Head ends at 141.
    EXPECT_EQ(ring.Head(), static_cast<std::uint16_t>((start - 1 + 200) % ReceiveRing::kLastCell + 1)) << start;

    // Filled to the last cell it may hold, then refused until a take makes room.
    std::string lots(ReceiveRing::kCapacity + 5, 'x');
    const auto* many = reinterpret_cast<const std::uint8_t*>(lots.data());
    // PutMany stores what fits and returns that count, so the caller has to keep the rest. Five
    // bytes too many are offered here, and further down three of five are taken after a take of
    // three.
    EXPECT_EQ(ring.PutMany(many, lots.size()), static_cast<std::size_t>(ReceiveRing::kCapacity)) << start;
    EXPECT_TRUE(ring.Full()) << start;
    EXPECT_EQ(ring.PutMany(many, 1), 0u) << start;
    EXPECT_EQ(ring.TakeUntil(out, 3, stop), 3u) << start;
    EXPECT_EQ(ring.PutMany(many, 5), 3u) << start;
    EXPECT_TRUE(ring.Full()) << start;
  }
}

TEST(GetChar, MasksToSevenBitsAndLeavesCharacterAloneWhenEmpty) {
  FakeSession t;
  StartUp(t.session);
  std::uint8_t ch = 'z';
  EXPECT_FALSE(GetChar(t.session, ch));
  EXPECT_EQ(ch, 'z');
  t.fake.serial.Arrive("\xC1\x41");
  ASSERT_TRUE(GetChar(t.session, ch));
  // 0xC1 loses its top bit and becomes 0x41, so both bytes read as the same letter.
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
  // The log gets 0x41 and 0x69 for the 0xC1 and 0xE9 that the caller received.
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
  // A failed write turns logging off and prints a message, but the character being read is still
  // delivered, and the next read no longer tries the log.
  EXPECT_EQ(t.session.settings.Logging, 0);
  EXPECT_NE(t.Output().find(" Disk is Full - logging teminated\n"), std::string::npos);
  ASSERT_TRUE(GetChar(t.session, ch));
  EXPECT_EQ(ch, '?');
  EXPECT_EQ(t.dir.Read("session.log"), "hi");
}

TEST(SerialPort, OpenFailureIsReportedOnceUntilTheOutcomeChanges) {
  FakeSession t;
  // Set before StartUp so that the opening at start-up already fails. The two calls that follow
  // meet the same outcome and must add nothing to the output.
  t.fake.serial.open_failure = "Port fake:one: No such file or directory";
  StartUp(t.session);
  OpenSerialPort(t.session);
  OpenSerialPort(t.session);
  const std::string msg = "Port fake:one: No such file or directory\nPort One: fake:one at 9600 baud, closed\n";
  EXPECT_EQ(Occurrences(t.Output(), msg), 1) << t.Output();
  t.fake.serial.open_failure.clear();
  OpenSerialPort(t.session);
  EXPECT_TRUE(t.fake.serial.IsOpen());
  EXPECT_EQ(Occurrences(t.Output(), "Port One: fake:one at 9600 baud, open\n"), 1) << t.Output();
  SendChar(t.session, 0xC1);
  EXPECT_EQ(t.fake.serial.sent, "A");
}

TEST(SerialPort, OpenMessageNamesTheLineAsGivenAndTheSpeedItRunsAt) {
  FakeSession t;
  t.fake.platform.port_specs = {"/dev/ttyUSB0@115200", "tcp:127.0.0.1:7000"};
  // The second SET chooses the port and changes the speed in one line. The port is announced at
  // 1200, the speed still in force when TWO is handled, and 2400 afterwards prints nothing.
  t.Type({"SET 1200 EVEN", "SET TWO 2400", "QUIT"});
  t.Run();
  const std::string& out = t.Output();
  // Once at start-up, above the banner; a new speed alone is no news.
  EXPECT_EQ(out.find("Port One: /dev/ttyUSB0@115200 at 115200 baud, open\n"), 0u) << out;
  EXPECT_EQ(Occurrences(out, "Port One: "), 1) << out;
  // The other port runs at the speed SET gave when it was chosen.
  EXPECT_EQ(Occurrences(out, "Port Two: tcp:127.0.0.1:7000 at 1200 baud, open\n"), 1) << out;
  EXPECT_EQ(Occurrences(out, "Port Two: "), 1) << out;
}

// The fake's line ends when the program sends its first byte, as a host
// that has already gone finds out.
void EndLineOnFirstSend(FakeSession& t) {
  t.fake.serial.responder = [&t](std::uint8_t) {
    // Once the state has left Open, further bytes change nothing, so one opening of the line sets
    // the notices once.
    if (t.fake.serial.state != LineState::Open) return;
    t.fake.serial.state = LineState::Ended;
    t.fake.serial.notices = {"Port fake:one has ended with exit status 3", "  oops"};
  };
}

TEST(LineGone, WaitsEndAtOnceOnceWhatCameIsRead) {
  FakeSession t;
  StartUp(t.session);
  t.fake.serial.Arrive("ab");
  t.fake.serial.state = LineState::Ended;
  std::int64_t before = t.fake.clock.NowMs();
  const LineWait first = WaitLineChar(t.session);
  ASSERT_TRUE(first.arrived);
  EXPECT_EQ(first.ch, 'a');
  // The terminal's wait on the line, as CONNECT mode's host makes it.
  LineHost terminal_host(t.session);
  std::uint8_t ch = 0;
  ASSERT_TRUE(terminal_host.NextChar(5, ch));
  EXPECT_EQ(ch, 'b');
  EXPECT_FALSE(WaitLineChar(t.session).arrived);
  EXPECT_FALSE(terminal_host.NextChar(5, ch));
  EXPECT_EQ(t.fake.clock.NowMs(), before);
}

TEST(LineGone, TransferGivesUpAndTheLineSaysWhyAfterItsOwnMessage) {
  FakeSession t;
  t.dir.Write("x.txt", "some text");
  EndLineOnFirstSend(t);
  t.Type({"SEND X.TXT", "RECEIVE", "QUIT"});
  t.Run();
  const std::string& out = t.Output();
  // Both give up in far less than one time-out of the peer.
  EXPECT_LT(t.fake.clock.NowMs(), 60000);
  const std::string why = "Port fake:one has ended with exit status 3\n  oops\n";
  std::size_t sent = out.find("SENDing files ABORTED");
  std::size_t first = out.find(why);
  std::size_t received = out.find("RECEIVEing file(s)   ABORTED");
  std::size_t second = out.find(why, first + 1);
  ASSERT_NE(sent, std::string::npos) << out;
  ASSERT_NE(received, std::string::npos) << out;
  EXPECT_LT(sent, first) << out;
  EXPECT_LT(first, received) << out;
  EXPECT_EQ(second, std::string::npos) << out;  // the line has not changed since
}

// Every command that finds the line ended gives up at once, but the line's
// end is told once, at the prompt after the command that found it; when the
// line is started again and ends again, that is told once more.
TEST(LineGone, AnEndedLineIsToldOncePerChange) {
  FakeSession t;
  t.dir.Write("x.txt", "some text");
  int ends = 0;
  t.fake.serial.responder = [&](std::uint8_t) {
    if (t.fake.serial.state != LineState::Open) return;
    t.fake.serial.state = LineState::Ended;
    t.fake.serial.notices = {"Port fake:one has ended with exit status " + std::to_string(++ends), "  oops"};
  };
  // The first command that sends finds out; the others find it ended.
  const std::vector<std::string> commands = {"REMOTE DIR", "INPUT 5 login:", "REMOTE DIR", "SEND X.TXT",
                                             "RECEIVE", "INPUT 5 x", "REMOTE QUERY"};
  for (const std::string& c : commands) t.Type({c});
  t.Type({"SET EVEN"});  // starts it again
  for (const std::string& c : commands) t.Type({c});
  t.Type({"QUIT"});
  t.Run();
  const std::string& out = t.Output();
  EXPECT_EQ(ends, 2);
  EXPECT_LT(t.fake.clock.NowMs(), 60000) << "every command gave up at once";
  const std::string first = "Port fake:one has ended with exit status 1\n  oops\nZV-Kermit>INPUT 5 login:";
  const std::string second = "Port fake:one has ended with exit status 2\n  oops\nZV-Kermit>INPUT 5 login:";
  EXPECT_EQ(Occurrences(out, "has ended"), 2) << out;
  EXPECT_EQ(Occurrences(out, first), 1) << out;
  EXPECT_EQ(Occurrences(out, second), 1) << out;
  EXPECT_LT(out.find("ZV-Kermit>SET EVEN"), out.find(second)) << out;
  EXPECT_EQ(Occurrences(out, "Timed Out\n"), 4) << out;
  EXPECT_EQ(Occurrences(out, "REMOTE command ABORTED\n"), 6) << out;
}

TEST(LineGone, ConnectStartsAnEndedLineAgainAndLeavesAnOpenOneAlone) {
  FakeSession t;
  StartUp(t.session);
  // Counted after StartUp, so that the opening done there does not count towards the CONNECTs
  // below.
  int opens = t.fake.serial.opens;
  for (int i = 0; i < 3; ++i) t.fake.console.PushKey({28, 43});  // Ctrl-\ leaves each CONNECT
  t.RunLine("CONNECT");
  t.fake.serial.state = LineState::Waiting;  // a lost device comes back by itself
  t.RunLine("CONNECT");
  EXPECT_EQ(t.fake.serial.opens, opens);
  t.fake.serial.state = LineState::Ended;
  t.RunLine("CONNECT");
  EXPECT_EQ(t.fake.serial.opens, opens + 1);
  EXPECT_TRUE(t.fake.serial.IsOpen());
  // Started again: news, though the outcome is the one of start-up.
  EXPECT_EQ(Occurrences(t.Output(), "Port One: fake:one at 9600 baud, open\n"), 2) << t.Output();
  t.fake.serial.state = LineState::Ended;
  // SET also starts an ended line again, even when it changes only the parity.
  t.RunLine("SET EVEN");
  EXPECT_EQ(t.fake.serial.opens, opens + 2);
  EXPECT_EQ(t.Row(15).substr(0, 45), "Line       = fake:one at 9600 baud, open     ");
}

TEST(SerialPort, EightBitSendKeepsTheTopBitOnlyWithoutParity) {
  FakeSession t;
  StartUp(t.session);
  // The parity is still the one from start-up, under which 0xC1 goes out as A. The same byte keeps
  // its top bit after the change to kParityNone.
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
  // The x is there at once and must not end the wait; the space comes 1500 ms later on the fake
  // clock.
  t.fake.console.PushKey({' ', 57}, 1500);
  ModemConnect(t.session);
  EXPECT_TRUE(t.session.serial.Connected);
  EXPECT_FALSE(t.session.serial.WaitForModem);
  const std::string wait = "  Please connect your modem \n";
  std::size_t n = 0;
  for (std::size_t at = t.Output().find(wait); at != std::string::npos; at = t.Output().find(wait, at + 1)) ++n;
  EXPECT_EQ(n, 2u);
  EXPECT_NE(t.Output().find("  Connection completed \n"), std::string::npos);
  // Marks the end of the output so far, so that the search after the second call sees only what
  // that call printed.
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
  // Escape arrives after 2500 ms. The counter shows whole seconds, so it has reached 2, and the
  // clock must stand at exactly 2500 because the key ends the wait at once.
  t.fake.console.PushKey({27, 1}, 2500);
  EXPECT_FALSE(WaitForCaller(t.session));
  EXPECT_EQ(t.Row(10).substr(43, 1), "2");
  EXPECT_NE(t.Output().find("  Waiting abandoned "), std::string::npos);
  EXPECT_EQ(t.fake.clock.NowMs(), 2500);
}

TEST(WaitForCaller, EndOfTheKeyboardAbandons) {
  FakeSession t;
  StartUp(t.session);
  t.fake.serial.modem.dcd = false;
  // With no carrier and no key left, the wait could never end by itself. It gives up while the
  // counter still shows 0.
  EXPECT_FALSE(WaitForCaller(t.session));  // no key will ever come
  EXPECT_NE(t.Output().find(" Waiting for someone to connect  0\n  Waiting abandoned \n"), std::string::npos)
      << t.Output();
  EXPECT_TRUE(t.fake.serial.rts);
}

}  // namespace

namespace {

// Started up, and with logging the log file LOG.TXT open; false when it
// could not be made.
bool StartLogging(FakeSession& t, bool logging) {
  StartUp(t.session);
  if (!logging) return true;
  t.session.settings.Logging = 1;
  return t.session.LogFile.Create(t.fake.files, "LOG.TXT") == 0;
}

TEST(GetChars, TakesWhatWaitsSevenBitsUpToAndWithTheFirstStop) {
  for (bool logging : {false, true}) {
    FakeSession t;
    ASSERT_TRUE(StartLogging(t, logging));
    t.fake.serial.Arrive("ab\xC3" "d\x04" "ef\x01" "gh");
    std::uint8_t buf[8];
    ASSERT_EQ(GetChars(t.session, buf, sizeof buf, 4, 1), 5u) << logging;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "abCd\x04");
    ASSERT_EQ(GetChars(t.session, buf, 2, 4, 1), 2u);
    EXPECT_EQ(GetChars(t.session, buf, sizeof buf, 4, 1), 1u);  // the \x01
    EXPECT_EQ(GetChars(t.session, buf, sizeof buf, 4, 1), 2u);
    EXPECT_EQ(GetChars(t.session, buf, sizeof buf, 4, 1), 0u);
    if (logging) {
      t.session.LogFile.Close();
      EXPECT_EQ(t.dir.Read("LOG.TXT"), "abCd\x04" "ef\x01" "gh");
    }
  }
}

// Eight bits for CONNECT on a line without parity: 0x84 and 0x81 are no EOT
// or packet start; the log still gets seven bits.
TEST(GetChars, WithEightBitsKeepsTheTopBitAndStopsOnlyAtTheStopsThemselves) {
  for (bool logging : {false, true}) {
    FakeSession t;
    ASSERT_TRUE(StartLogging(t, logging));
    t.fake.serial.Arrive("a\x84\x81\xC3" "d\x04" "e");
    std::uint8_t buf[8];
    ASSERT_EQ(GetChars(t.session, buf, sizeof buf, 4, 1, true), 6u) << logging;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), "a\x84\x81\xC3" "d\x04") << logging;
    ASSERT_EQ(GetChars(t.session, buf, sizeof buf, 4, 1, true), 1u);
    if (logging) {
      t.session.LogFile.Close();
      EXPECT_EQ(t.dir.Read("LOG.TXT"), "a\x04\x01" "Cd\x04" "e");
    }
  }
}

// A reader held up by a full ring goes on as soon as a take makes room,
// whether the foreground takes a block or a character at a time.
TEST(GetChars, TakingFromAFullRingLetsTheHeldBytesIn) {
  for (bool by_block : {true, false}) {
    FakeSession t;
    StartUp(t.session);
    ReceiveRing& ring = t.fake.ring;
    // Twelve bytes more than the ring can hold: they stay in arrivals until a take makes room.
    t.fake.serial.Arrive(std::string(ReceiveRing::kCapacity + 10, 'x') + "yz");
    ASSERT_TRUE(ring.Full());
    ASSERT_EQ(t.fake.serial.arrivals.size(), 12u);
    std::uint8_t buf[4];
    if (by_block) {
      ASSERT_EQ(GetChars(t.session, buf, sizeof buf, 4, 1), 4u);
    } else {
      for (int i = 0; i < 4; ++i) ASSERT_TRUE(GetChar8(t.session, buf[i]));
    }
    EXPECT_TRUE(ring.Full()) << by_block;
    EXPECT_EQ(t.fake.serial.arrivals.size(), 8u) << by_block;
    // A block take tells the line about the room once, after the whole block, while four single
    // takes tell it four times. Both let in four held bytes and leave the ring full again.
    EXPECT_EQ(t.fake.serial.room_notices, by_block ? 1 : 4);
    // A take that leaves the ring one short of full tells the line: eight
    // with a byte to bring, one after them; the takes below that tell nobody.
    const int notices = t.fake.serial.room_notices;
    std::string rest;
    std::uint8_t c = 0;
    while (GetChar8(t.session, c)) rest += static_cast<char>(c);
    // Capacity plus 12 bytes arrived and four were taken above, so capacity plus 8 are left. With
    // yz at the end, none of the held bytes was lost.
    EXPECT_EQ(rest.size(), static_cast<std::size_t>(ReceiveRing::kCapacity) + 8) << by_block;
    EXPECT_EQ(rest.substr(rest.size() - 2), "yz") << by_block;
    EXPECT_EQ(t.fake.serial.room_notices - notices, 9) << by_block;
  }
}

}  // namespace
