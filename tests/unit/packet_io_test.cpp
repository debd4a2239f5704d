/*
 * Checks how a single packet is written to the line and read from it, down to the byte and the
 * millisecond. Sending cases stage OutPacket, call SendPacket and compare the output with
 * wire::Packet, which frames the same content independently. Receiving cases queue bytes and keys
 * at virtual times, call ReceivePacket or one of the waits, and look at InPacket, the clock and
 * KeyInterrupt. The session is shared state: CheckType, PeerTimeout, Parity and the type of the
 * last packet received steer the outcome, so a case sets them before its call.
 */
#include "kermit/packet_io.h"

#include <gtest/gtest.h>

#include <string>

#include "kermit/line_wait.h"
#include "kermit/packet_frame.h"
#include "packet_session.h"

namespace {

// Gives exactly n bytes, cutting the last unit short where needed: Repeat("abc", 91) is thirty
// times "abc" and one 'a'. The unit must not be empty when n is above 0, or the loop would not
// end.
std::string Repeat(std::string_view unit, std::size_t n) {
  std::string s;
  while (s.size() < n) s += unit;
  s.resize(n);
  return s;
}

// --- Framing ---

TEST(SendPacket, EmptyAckIsFiveCharactersAndTheTerminator) {
  ProtocolSession t;
  t.SetOut('Y', 0, "");
  SendPacket(t.session);
  EXPECT_EQ(t.fake.serial.sent, "\x01# Y>\r");
  // Len counts what follows LEN: SEQ, TYPE and one check character, so 3, sent as 32 + 3 = '#'.
  // The check folds '#' + ' ' + 'Y' = 156 into 158 & 63 = 30, sent as 62, which is '>'.
  EXPECT_EQ(t.ws().OutPacket.Len, 3);
}

struct FrameCase {
  const char* what;
  char type;
  int seq;
  std::string data;
  char check_type;
  int k;          // the check length the packet must carry
  bool extended;  // the extended header must be used
};

TEST(SendPacket, FramesMatchAnIndependentWriter) {
  const std::string sum_past_32767 = Repeat("}~", 4000);  // 4000 x ~125: sum far past 32767
  // LEN holds at most 94 and counts SEQ, TYPE, data and check. With one check character that
  // leaves 94 - 2 - 1 = 91 for data, with a CRC 94 - 2 - 3 = 89; one more character needs the
  // extended header. The S, I, R and G rows keep one check character whatever CheckType says,
  // because such packets open an exchange before a check has been agreed.
  const FrameCase cases[] = {
      {"D with a 1-character check", 'D', 5, "Hello", '1', 1, false},
      {"2-character check", 'D', 6, "Hello", '2', 2, false},
      {"CRC covers LEN, SEQ and TYPE", 'D', 63, "Hello, #M#J", '3', 3, false},
      {"91 characters still fit LEN", 'D', 1, Repeat("abc", 91), '1', 1, false},
      {"92 characters need the extended header", 'D', 1, Repeat("abc", 92), '1', 1, true},
      {"89 with a CRC fit", 'D', 1, Repeat("xyz", 89), '3', 3, false},
      {"90 with a CRC do not", 'D', 1, Repeat("xyz", 90), '3', 3, true},
      {"2-character check of a long field", 'D', 2, sum_past_32767, '2', 2, true},
      {"CRC of the whole field", 'D', 3, Repeat("0123456789", kDataFieldSize), '3', 3, true},
      {"Send-Init keeps a 1-character check", 'S', 0, "~* @-#Y3~", '3', 1, false},
      {"I packet too", 'I', 0, "~* @-#Y3~", '3', 1, false},
      {"a receive request too", 'R', 0, "notes.txt", '3', 1, false},
      {"a server's request too", 'G', 0, "C$/tmp", '2', 1, false},
  };
  for (const auto& c : cases) {
    ProtocolSession t;
    t.st().CheckType = c.check_type;
    t.SetOut(c.type, c.seq, c.data);
    SendPacket(t.session);
    EXPECT_EQ(t.fake.serial.sent, wire::Packet(c.seq, c.type, c.data, c.k)) << c.what;
    // The packet leaves in a single write. Waiting for the echo of the mark, tested further down,
    // is what splits it into two.
    EXPECT_EQ(t.fake.serial.writes, 1) << c.what;
    // A LEN of 0 is what marks the extended header; the real length then stands in LENX1 and
    // LENX2.
    EXPECT_EQ(t.ws().OutPacket.Len == 0, c.extended) << c.what;
  }
}

TEST(SendPacket, ExtendedHeaderOf92Characters) {
  ProtocolSession t;
  t.SetOut('D', 1, Repeat("a", 92));
  SendPacket(t.session);
  const std::string& s = t.fake.serial.sent;
  ASSERT_GE(s.size(), 7u);
  EXPECT_EQ(s.substr(1, 5), std::string(" !D }"));  // LEN space, SEQ 1, D, LENX1 space, LENX2 tochar(93)
  EXPECT_EQ(t.ws().LenX1, 0);
  EXPECT_EQ(t.ws().LenX2, 93);
  // The header check covers LEN through LENX2. The sum is 32 + 33 + 68 + 32 + 125 = 290, its bits
  // 6 and 7 are clear, and 290 & 63 = 34, so the character is 66, 'B'.
  EXPECT_EQ(s[6], 32 + ((' ' + '!' + 'D' + ' ' + '}' + ((' ' + '!' + 'D' + ' ' + '}') & 192) / 64) & 63));
}

// CheckType is '3' throughout, yet the packets sent while the last received type is R or S carry
// one check character, since the peer cannot count on the new check until it has read the
// acknowledgement. The three sends share one session, so the change of InPacket.Type before each
// matters.
TEST(SendPacket, CheckAfterReceivingAnSOrRIsOneCharacterThenNegotiated) {
  ProtocolSession t;
  t.st().CheckType = '3';
  t.ws().InPacket.Type = 'R';  // answering a receive request
  t.SetOut('S', 0, "~");
  SendPacket(t.session);
  t.ws().InPacket.Type = 'S';  // acknowledging a Send-Init
  t.SetOut('Y', 0, "~");
  SendPacket(t.session);
  t.ws().InPacket.Type = 'F';  // the first packet after that
  t.SetOut('Y', 1, "");
  SendPacket(t.session);
  EXPECT_EQ(t.fake.serial.sent, wire::Packet(0, 'S', "~", 1) + wire::Packet(0, 'Y', "~", 1) + wire::Packet(1, 'Y', "", 3));
}

TEST(SendPacket, FlushesThePausesAndPadsAfterTheTerminator) {
  ProtocolSession t;
  t.fake.serial.Arrive("stale\r");
  t.ws().PeerEolChar = 10;
  t.ws().PeerNumPad = 3;
  t.ws().PeerPadChar = 0;
  t.st().StartChar = 2;
  t.SetOut('Y', 0, "");
  SendPacket(t.session);
  // The configured mark 2 and terminator "\n" frame the packet, and the three pad characters
  // follow the terminator. The "stale" input is gone from the ring, and the clock shows the 50 ms
  // pause.
  EXPECT_EQ(t.fake.serial.sent, wire::Packet(0, 'Y', "", 1, 2, "\n") + std::string(3, '\0'));
  EXPECT_EQ(t.fake.ring.Count(), 0);
  EXPECT_EQ(t.fake.clock.NowMs(), 50);
}

TEST(SendPacket, OutgoingLengthBeyondTheFieldIsCut) {
  ProtocolSession t;
  t.SetOut('D', 1, "");
  // The length is set by hand to more than the field can hold. SendPacket must store the cut
  // length back and frame by it: one mark, six header characters through HCHECK, the full field,
  // one check and one terminator.
  t.ws().OutPacket.DataLength = 9000;
  SendPacket(t.session);
  EXPECT_EQ(t.ws().OutPacket.DataLength, kDataFieldSize);
  EXPECT_EQ(t.fake.serial.sent.size(), 1 + 6 + static_cast<std::size_t>(kDataFieldSize) + 1 + 1);
}

// --- The waits of SendPacket ---

TEST(SendPacket, WaitsForTheEchoOfTheMarkAndSendsAnywayAfterTheTimeOut) {
  for (bool echoing : {true, false}) {
    ProtocolSession t;
    // With NoEcho at 0 the mark goes out alone, and the rest follows only when the mark has come
    // back or the time-out has passed.
    t.st().NoEcho = 0;
    t.ws().PeerTimeout = 5;
    std::int64_t mark_at = -1, len_at = -1;
    t.fake.serial.responder = [&](std::uint8_t b) {
      // The first mark is timed and, if the line echoes, comes back 300 ms later. The next byte to
      // go out is LEN, so its time shows how long the sender held back.
      if (b == 1 && mark_at < 0) {
        mark_at = t.fake.clock.NowMs();
        if (echoing) t.fake.serial.Arrive("\x01", mark_at + 300);
      } else if (len_at < 0) {
        len_at = t.fake.clock.NowMs();
      }
    };
    t.SetOut('Y', 0, "");
    SendPacket(t.session);
    EXPECT_EQ(t.fake.serial.sent, wire::Packet(0, 'Y', "", 1)) << echoing;
    EXPECT_EQ(t.fake.serial.writes, 2) << "the mark, then the rest in one";
    if (echoing)
      EXPECT_EQ(len_at - mark_at, 300);
    else
      EXPECT_EQ(len_at - mark_at, 4950);  // the mark left at 50 ms; the fifth change is at 5 s
  }
}

TEST(SendPacket, IbmXonWaitsForXonBeforeTheFlushAndStaysArmed) {
  ProtocolSession t;
  t.st().IbmXon = 1;
  t.ws().AwaitXon = 1;
  // The XON, 0x11, sits in the middle of the input. What precedes it is read while waiting, and
  // what follows it must fall to the flush that comes after the wait.
  t.fake.serial.Arrive("junk\x11more", 2000);
  std::int64_t first = -1;
  t.fake.serial.responder = [&](std::uint8_t) {
    if (first < 0) first = t.fake.clock.NowMs();
  };
  t.SetOut('Y', 0, "");
  SendPacket(t.session);
  EXPECT_EQ(first, 2050);  // the XON, then the pause
  EXPECT_EQ(t.ws().AwaitXon, 1);
  EXPECT_EQ(t.fake.ring.Count(), 0);  // "more" went with the flush
  // AwaitXon is still 1 from the first send, so this send waits once more although IbmXon is now
  // off. Afterwards AwaitXon is 0, because it stays armed only while IbmXon is set.
  t.st().IbmXon = 0;
  SendPacket(t.session);  // no XON comes: the wait ends with the time-out
  EXPECT_EQ(t.ws().AwaitXon, 0);
  EXPECT_EQ(t.PacketsSent(), 2);
}

// --- Receiving ---

struct ReceiveCase {
  const char* what;
  std::string line;
  char check_type;
  bool ok;
  char type;
  int seq;
  std::string data;
};

std::string WithByte(std::string s, std::size_t at, char c) {
  s[at] = c;
  return s;
}

// An extended header with its own check, LEN through HCHECK, as sent.
std::string ExtendedHeader(int seq, char type, int length) {
  // The length counts data plus block check and is split in base 95. For 101 that is 1 and 6, sent
  // as '!' and '&'.
  std::string h = {' ', wire::tochar(seq), type, wire::tochar(length / 95), wire::tochar(length % 95)};
  return h + wire::Check(h, 1);
}

TEST(ReceivePacket, Cases) {
  const std::string long_data = Repeat("}~", 3000);
  const std::string field = Repeat("0123456789", kDataFieldSize);
  // A wrong HCHECK with a block check that is right for the bytes sent.
  std::string bad_header = WithByte(ExtendedHeader(1, 'D', 101), 5, '!') + Repeat("q", 100);
  // Index 5 above is HCHECK, which should be '/' for this header. The block check is worked out
  // over the altered bytes before the mark is put in front, so only the header check can cause the
  // refusal.
  bad_header = "\x01" + bad_header + wire::Check(bad_header, 1) + "\r";
  // One more character than the field holds, with a correct HCHECK.
  std::string too_long = "\x01" + ExtendedHeader(1, 'D', kDataFieldSize + 2) + "x\r";
  // Two rows turn on positions. In "abc" with one check character, index 7 is the check, after
  // four header bytes and three of data. Where a CRC is expected, the same packet has LEN 6, and 6
  // - 2 - 3 leaves one data character, so "a" is the data and "bc" is taken into the check. The
  // NAK rows pass under any CheckType, since a NAK has no data and its LEN of 3, 4 or 5 shows the
  // length of its own check.
  const ReceiveCase cases[] = {
      {"plain", wire::Packet(7, 'D', "abc"), '1', true, 'D', 7, "abc"},
      {"noise before the mark", "\r\nlogin: " + wire::Packet(2, 'Y', ""), '1', true, 'Y', 2, ""},
      {"CRC from a nibble-wise writer", wire::Packet(9, 'D', "#M#Jhello", 3), '3', true, 'D', 9, "#M#Jhello"},
      {"2-character check of a long field", wire::Packet(3, 'D', long_data, 2), '2', true, 'D', 3, long_data},
      {"the whole field", wire::Packet(4, 'D', field, 3), '3', true, 'D', 4, field},
      {"a mark inside is an ordinary character", wire::Packet(1, 'D', "a\x01" "b"), '1', true, 'D', 1, "a\x01" "b"},
      {"S is always checked with 1 character", wire::Packet(0, 'S', "~* @-#Y3~"), '3', true, 'S', 0, "~* @-#Y3~"},
      {"wrong block check", WithByte(wire::Packet(7, 'D', "abc"), 7, '!'), '1', false, 'D', 7, "abc"},
      {"check length differs from CheckType", wire::Packet(7, 'D', "abc", 1), '3', false, 'D', 7, "a"},
      {"a NAK with one character where a CRC is agreed", wire::Packet(0, 'N', "", 1), '3', true, 'N', 0, ""},
      {"a NAK with two where a CRC is agreed", wire::Packet(5, 'N', "", 2), '3', true, 'N', 5, ""},
      {"a NAK with a CRC where one character is agreed", wire::Packet(6, 'N', "", 3), '1', true, 'N', 6, ""},
      {"a NAK's check is still checked", WithByte(wire::Packet(0, 'N', "", 1), 4, '!'), '3', false, 'N', 0, ""},
      {"a server's request with one character", wire::Packet(1, 'G', "C$/tmp", 1), '3', true, 'G', 1, "C$/tmp"},
      {"wrong header check", bad_header, '1', false, 'D', 1, ""},
      {"extended length beyond the field", too_long, '1', false, 'D', 1, ""},
  };
  for (const auto& c : cases) {
    ProtocolSession t;
    t.st().CheckType = c.check_type;
    t.fake.serial.Arrive(c.line);
    EXPECT_EQ(ReceivePacket(t.session), c.ok) << c.what;
    const Packet& in = t.ws().InPacket;
    EXPECT_EQ(in.Type, c.type) << c.what;
    EXPECT_EQ(in.Seq, c.seq) << c.what;
    EXPECT_LE(in.DataLength, kDataFieldSize) << c.what;
    if (c.ok || !c.data.empty()) {
      EXPECT_EQ(ProtocolSession::DataOf(in), c.data) << c.what;
    }
  }
}

TEST(ReceivePacket, RejectedExtendedHeaderStopsReadingSoTheNextPacketIsFound) {
  ProtocolSession t;
  // The header check is right but the length of 9000 is more than the field holds. If the receiver
  // went on reading that many characters, it would swallow the good packet that follows at once.
  t.fake.serial.Arrive("\x01" + ExtendedHeader(1, 'D', 9000) + wire::Packet(2, 'Y', "ok"));
  EXPECT_FALSE(ReceivePacket(t.session));
  ASSERT_TRUE(ReceivePacket(t.session));
  EXPECT_EQ(t.ws().InPacket.Seq, 2);
  EXPECT_EQ(ProtocolSession::DataOf(t.ws().InPacket), "ok");
}

TEST(ReceivePacket, LenBelowTwoPlusCheckReadsNoDataAndTakesTheNextAsCheck) {
  // Both values of LEN leave less than SEQ, TYPE and one check character, so the data length would
  // come out negative. It has to be held at 0, and the check is then found directly after TYPE.
  for (char len : {'!', '\x10'}) {  // tochar(1), and a control character
    ProtocolSession t;
    std::string covered = {len, ' ', 'Y'};
    t.fake.serial.Arrive("\x01" + covered + wire::Check(covered, 1) + "\r");
    EXPECT_TRUE(ReceivePacket(t.session)) << int(len);
    EXPECT_EQ(t.ws().InPacket.DataLength, 0);
  }
}

TEST(ReceivePacket, StartSeenBeginsWithLen) {
  ProtocolSession t;
  // The flag says that the mark has already been read, so the line starts with LEN here. It must
  // be cleared by the call, or the next packet's mark would be taken for its LEN.
  t.ws().StartSeen = 1;
  std::string p = wire::Packet(0, 'S', "~* @-#Y1~");
  t.fake.serial.Arrive(p.substr(1));
  EXPECT_TRUE(ReceivePacket(t.session));
  EXPECT_EQ(t.ws().StartSeen, 0);
  EXPECT_EQ(t.ws().InPacket.Type, 'S');
}

TEST(ReceivePacket, TimeOutWhileTheCheckIsAwaited) {
  ProtocolSession t;
  t.ws().PeerTimeout = 3;
  std::string p = wire::Packet(1, 'D', "abc");
  t.fake.serial.Arrive(p.substr(0, p.size() - 2));  // without check and terminator
  t.fake.serial.Arrive(p.substr(p.size() - 2), 10000);  // too late
  EXPECT_FALSE(ReceivePacket(t.session));
  // The wait for the check ends at 3 s, long before the rest arrives at 10 s.
  EXPECT_EQ(t.fake.clock.NowMs(), 3000);
}

// Keys that are no interrupt key, typed before the mark or between the
// characters of a packet: read and dropped, and the packet arrives whole.
TEST(ReceivePacket, OtherKeysNeverEndTheWait) {
  const Key keys[] = {{'q', 16}, {28, 43} /* Ctrl-\\ */, {13, 28}, {27, 1}, {0, 59} /* F1 */, {' ', 57}};
  const std::string packet = wire::Packet(4, 'D', "abcdef");
  for (const Key& k : keys) {
    // The packet comes in two parts, at 1000 and 2500 ms, so a key at 300 falls into the hunt for
    // the mark and one at 1300 between two characters of the packet.
    for (std::int64_t key_at : {300, 1300}) {
      ProtocolSession t;
      t.fake.console.line_mode = false;
      t.ws().PeerTimeout = 5;
      t.fake.console.PushKey(k, key_at);
      t.fake.console.PushKey(k, key_at + 10);
      t.fake.serial.Arrive(packet.substr(0, 4), 1000);  // the mark and part of the header
      t.fake.serial.Arrive(packet.substr(4), 2500);
      ASSERT_TRUE(ReceivePacket(t.session)) << int{k.ch} << " at " << key_at;
      EXPECT_EQ(ProtocolSession::DataOf(t.ws().InPacket), "abcdef");
      EXPECT_EQ(t.fake.clock.NowMs(), 2500);
      EXPECT_EQ(t.ws().KeyInterrupt, InterruptNone);
      EXPECT_TRUE(t.fake.console.keys.empty()) << "the keys were read";
    }
  }
}

TEST(ReceivePacket, InterruptKeyEndsTheWaitAtOnce) {
  ProtocolSession t;
  t.fake.console.line_mode = false;
  // The first key is no interrupt key and is dropped; the wait goes on until Ctrl-E at 1234 ms,
  // before the packet arrives. Here the key is also recorded in KeyInterrupt, which WaitLineChar
  // by itself leaves alone.
  t.fake.console.PushKey({'q', 16}, 500);
  t.fake.console.PushKey({5, 18}, 1234);
  t.fake.serial.Arrive(wire::Packet(4, 'D', "abcdef"), 2000);
  EXPECT_FALSE(ReceivePacket(t.session));
  EXPECT_EQ(t.fake.clock.NowMs(), 1234);
  EXPECT_EQ(t.ws().KeyInterrupt, InterruptError);
}

// Eight-bit data are kept only with no parity and with Bit8Quote blank, meaning that no 8th-bit
// prefix is in use. On refused rows the data are not compared.
struct EightBitCase {
  const char* what;
  std::uint8_t parity;
  char bit8;
  std::string line;
  bool ok;
  std::string data;
  char check_type = '1';
};

TEST(ReceivePacket, EightBitLineWithoutParityOrPrefix) {
  // Each top bit that is stripped lowers the sum by 128. Three take away 384, which changes the
  // low eight bits the check is folded from; two would take away 256 and go unnoticed.
  const std::string eight = "\xC1\xE9\xFF";  // an odd count of top bits, which a 1-character check sees
  std::string high_type = wire::Packet(2, 'D', "abc");
  high_type[3] = static_cast<char>('D' | 0x80);
  // The check is worked out again over LEN, SEQ, TYPE and the three data characters with the
  // altered TYPE in place, so the row does not fail merely because of an outdated check.
  high_type = high_type.substr(0, high_type.size() - 2) + wire::Check(high_type.substr(1, 3 + 3), 1) + "\r";
  const EightBitCase cases[] = {
      {"data keep their top bit, checked as they came", kParityNone, ' ', wire::Packet(2, 'D', eight), true, eight},
      {"with a CRC", kParityNone, ' ', wire::Packet(2, 'D', eight, 3), true, eight, '3'},
      {"other packets are seven-bit", kParityNone, ' ', wire::Packet(1, 'F', "N\xC1ME"), true, "NAME"},
      {"a top bit outside the data is damage", kParityNone, ' ', high_type, false, ""},
      {"only the mark itself starts a packet", kParityNone, ' ', "\x81" + wire::Packet(2, 'D', "ab"), true, "ab"},
      {"with the 8th-bit prefix the line is seven-bit", kParityNone, '&', wire::Packet(2, 'D', eight), false, ""},
      {"with parity likewise", kParityEven, ' ', wire::Packet(2, 'D', eight), false, ""},
      {"seven bits: a top-bit mark is a mark", kParityEven, ' ', "\x81" + wire::Packet(2, 'D', "ab"), false, ""},
  };
  for (const auto& c : cases) {
    ProtocolSession t;
    t.st().Parity = c.parity;
    t.st().Bit8Quote = c.bit8;
    t.st().CheckType = c.check_type;
    t.ws().PeerTimeout = 2;
    t.fake.serial.Arrive(c.line);
    EXPECT_EQ(ReceivePacket(t.session), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(ProtocolSession::DataOf(t.ws().InPacket), c.data) << c.what;
    }
  }
}

struct HuntCase {
  const char* what;
  int timeout;
  std::int64_t start_ms;
  int flood_ms;  // printable characters without a mark, one each 50 ms, for so long
  std::int64_t ends_at;
};

// The limit runs from the start of the hunt and not from the last character. Otherwise a line that
// keeps sending noise would hold the receiver for as long as it liked.
TEST(ReceivePacket, HuntForTheMarkEndsAfterTheTimeOutFromItsStart) {
  const HuntCase cases[] = {
      // Each wait sleeps to the fifth change of the whole seconds after the
      // hunt's start, so the hunt ends at that change, flood or silence.
      {"a flood that goes on", 5, 0, 600000, 5000},
      {"from the middle of a second", 5, 500, 600000, 5000},
      {"a flood that stops: the silence ends it at the same change", 5, 0, 2000, 5000},
      {"a time-out of 1", 1, 0, 600000, 1000},
  };
  for (const auto& c : cases) {
    ProtocolSession t;
    t.fake.clock.now_ms = c.start_ms;
    t.ws().PeerTimeout = static_cast<std::uint8_t>(c.timeout);
    for (int at = 0; at < c.flood_ms; at += 50)
      t.fake.serial.Arrive(std::string(1, static_cast<char>('a' + at / 50 % 26)), c.start_ms + 5 + at);
    EXPECT_FALSE(ReceivePacket(t.session)) << c.what;
    EXPECT_EQ(t.fake.clock.NowMs(), c.ends_at) << c.what;
  }
}

TEST(ReceivePacket, MarkWithinTheTimeOutAfterNoise) {
  ProtocolSession t;
  t.ws().PeerTimeout = 5;
  // The noise goes on until 3955 ms and the packet comes at 4100 ms, still inside the 5 seconds,
  // so noise alone must not end the hunt early.
  for (int at = 5; at < 4000; at += 50) t.fake.serial.Arrive("x", at);
  t.fake.serial.Arrive(wire::Packet(3, 'Y', ""), 4100);
  ASSERT_TRUE(ReceivePacket(t.session));
  EXPECT_EQ(t.ws().InPacket.Seq, 3);
}

// --- WaitLineChar and WaitChar ---

TEST(WaitLineChar, PipedInputIsNoKeyPress) {
  ProtocolSession t;  // a line-mode console: what waits there is the next command
  t.ws().PeerTimeout = 3;
  // The code 3 would be Ctrl-C if it were read as a key. In line mode it must stay in the queue
  // for whoever reads the next command.
  t.fake.console.PushKey({3, 0}, 100);
  t.fake.serial.Arrive("A", 1500);
  const LineWait got = WaitLineChar(t.session);
  EXPECT_TRUE(got.arrived);
  EXPECT_EQ(got.ch, 'A');
  EXPECT_EQ(got.key, InterruptNone);
  EXPECT_EQ(t.fake.console.keys.size(), 1u);
}

struct TimeoutCase {
  int timeout;
  std::int64_t start_ms;
  std::int64_t ends_at;
};

TEST(WaitLineChar, TimeOutCountsChangesOfTheSeconds) {
  const TimeoutCase cases[] = {
      {5, 0, 5000},    // five changes: five seconds from a boundary
      {5, 500, 5000},  // four and a half from the middle of one
      {5, 990, 5000},
      {1, 200, 1000},
      {0, 700, 700},  // the first empty poll ends it
      {60, 0, 60000},
  };
  for (const auto& c : cases) {
    ProtocolSession t;
    t.fake.clock.now_ms = c.start_ms;
    t.ws().PeerTimeout = static_cast<std::uint8_t>(c.timeout);
    const LineWait got = WaitLineChar(t.session);
    EXPECT_FALSE(got.arrived);
    EXPECT_EQ(got.key, InterruptNone);
    EXPECT_EQ(t.fake.clock.NowMs(), c.ends_at) << c.timeout << " from " << c.start_ms;
    // A wait of 60 seconds may idle at most 62 times, so each idle has to sleep for about a
    // second.
    EXPECT_LE(t.fake.clock.idles, c.timeout + 2) << "idles, not a busy loop";
  }
}

TEST(WaitLineChar, DeliversTheCharacterThatArrives) {
  ProtocolSession t;
  t.fake.serial.Arrive("\xC1", 2500);
  const LineWait got = WaitLineChar(t.session);
  ASSERT_TRUE(got.arrived);
  // The wait hands over seven bits: 0xC1 without its top bit is 0x41, 'A'.
  EXPECT_EQ(got.ch, 'A');
  EXPECT_EQ(t.fake.clock.NowMs(), 2500);
}

TEST(WaitLineChar, InterruptKeys) {
  const std::pair<std::uint8_t, InterruptKey> cases[] = {
      {24, InterruptFile}, {26, InterruptBatch}, {3, InterruptQuit}, {5, InterruptError},
  };
  for (const auto& [key, want] : cases) {
    ProtocolSession t;
    t.fake.console.line_mode = false;
    // A value is set beforehand so that a write by the wait would show with any key but Ctrl-Z,
    // whose own value it is. Recording the key is left to the caller.
    t.ws().KeyInterrupt = InterruptBatch;
    t.fake.console.PushKey({key, 0}, 700);
    const LineWait got = WaitLineChar(t.session);
    EXPECT_FALSE(got.arrived);
    EXPECT_EQ(got.ch, key);
    EXPECT_EQ(got.key, want) << int(key);
    EXPECT_EQ(t.ws().KeyInterrupt, InterruptBatch) << "the wait records nothing";
    EXPECT_EQ(t.fake.clock.NowMs(), 700);
  }
}

// Any other key is dropped: the wait goes on to its limit or its character,
// and what was recorded stays.
TEST(WaitLineChar, OtherKeysAreDroppedAndTheWaitGoesOn) {
  for (bool arrives : {false, true}) {
    for (std::uint8_t key : {std::uint8_t{'x'}, std::uint8_t{13}, std::uint8_t{28}, std::uint8_t{0}}) {
      ProtocolSession t;
      t.fake.console.line_mode = false;
      t.ws().PeerTimeout = 3;
      t.ws().KeyInterrupt = InterruptBatch;
      t.fake.console.PushKey({key, 0}, 700);
      if (arrives) t.fake.serial.Arrive("A", 1500);
      const LineWait got = WaitLineChar(t.session);
      EXPECT_EQ(got.arrived, arrives) << int{key};
      EXPECT_EQ(got.key, InterruptNone) << int{key};
      // The key at 700 ms neither shortens nor restarts the wait: it ends with the character at
      // 1500 ms or at the third change of the second.
      EXPECT_EQ(t.fake.clock.NowMs(), arrives ? 1500 : 3000) << int{key};
      if (arrives) {
        EXPECT_EQ(got.ch, 'A');
      }
      EXPECT_EQ(t.ws().KeyInterrupt, InterruptBatch) << int{key};
      EXPECT_TRUE(t.fake.console.keys.empty());
    }
  }
}

// The echo wait of a raw upload still ends on any key.
TEST(WaitEchoChar, AnyKeyEndsIt) {
  ProtocolSession t;
  t.fake.console.line_mode = false;
  t.ws().PeerTimeout = 3;
  t.fake.console.PushKey({'x', 45}, 700);
  // Here 'x' ends the wait and is returned in ch with arrived false. Because it is no interrupt
  // key, the key field stays InterruptNone, so a caller cannot tell from that field alone that a
  // key ended the wait.
  const LineWait got = WaitEchoChar(t.session);
  EXPECT_FALSE(got.arrived);
  EXPECT_EQ(got.ch, 'x');
  EXPECT_EQ(t.fake.clock.NowMs(), 700);
  EXPECT_EQ(got.key, InterruptNone);
  EXPECT_EQ(t.ws().KeyInterrupt, InterruptNone);
}

}  // namespace
