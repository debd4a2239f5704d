/*
 * Checks how Send-Init parameters are built, read and settled between two sides. Each test fills
 * the Settings and PacketWorkspace of a fresh ProtocolSession, makes the calls under test and
 * compares the packet data or the stored results. Building and reading are coupled through
 * Bit8Quote, RepChar and CheckType: reading the peer's data overwrites them, and the next build
 * announces what was stored. The last test runs the whole sequence over a fake serial line, up to
 * the bytes of the first data packet.
 */
#include "kermit/send_init.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kermit/data_encoding.h"
#include "kermit/packet_exchange.h"
#include "kermit/packet_io.h"
#include "packet_session.h"

namespace {

TEST(SetProtocolDefaults, StartValues) {
  ProtocolSession t;
  t.st() = Settings{};
  // These fields start with values other than the expected ones, so one that SetProtocolDefaults
  // leaves alone fails its check.
  t.st().PacketSize = 2000;
  t.st().RepChar = ' ';
  t.ws() = PacketWorkspace{};
  t.ws().PeerTimeout = 3;
  t.ws().PeerCntrlQuote = '!';
  SetProtocolDefaults(t.session);
  const Settings& st = t.st();
  EXPECT_EQ(st.StartChar, 1);
  EXPECT_EQ(st.PacketSize, 94);
  EXPECT_EQ(st.RemotePacketSize, 94);
  EXPECT_EQ(st.Timeout, 60);
  EXPECT_EQ(st.EolChar, 13);
  EXPECT_EQ(st.CntrlQuote, '#');
  EXPECT_EQ(st.Bit8Quote, '&');
  EXPECT_EQ(st.CheckType, '1');
  EXPECT_EQ(st.RepChar, '~');
  EXPECT_EQ(t.ws().PeerTimeout, 60);
  EXPECT_EQ(t.ws().PeerCntrlQuote, '#');
  EXPECT_EQ(t.ws().PeerEolChar, 13);
  EXPECT_EQ(t.ws().Capabilities, 2);
  EXPECT_EQ(t.ws().AnnouncedMaxLength, 94);
}

struct BuildCase {
  const char* what;
  std::function<void(Settings&)> set;
  // Expected data, one character per parameter. Numbers travel as the value plus 32: 94 is '~', 13
  // is '-'. The pad character is XORed with 64 instead, so 0 becomes '@' and 0x7F becomes '?'.
  std::string data;
};

TEST(BuildSendInit, Parameters) {
  // A PacketSize above 94 adds capabilities 2, window 0 and the size as two base-95 digits: 1000 =
  // 10 * 95 + 50 gives '*' and 'R'. Fields are known by position, so a blank REPT can be dropped
  // at the end but must stay when these follow it.
  const BuildCase cases[] = {
      {"start values", [](Settings&) {}, "~\\ @-#&1~"},
      {"long packets", [](Settings& s) { s.PacketSize = 1000; }, "~\\ @-#&1~\" *R"},
      {"94 is not long", [](Settings& s) { s.PacketSize = 94; }, "~\\ @-#&1~"},
      {"no repeat prefix", [](Settings& s) { s.RepChar = ' '; }, "~\\ @-#&1"},
      {"long packets keep a blank REPT", [](Settings& s) { s.RepChar = ' '; s.PacketSize = 95; },
       "~\\ @-#&1 \" ! "},
      {"blank prefix and check type", [](Settings& s) { s.Bit8Quote = ' '; s.CheckType = ' '; }, "~\\ @-#Y1~"},
      {"pads, terminator, check 3", [](Settings& s) { s.NumPad = 2; s.PadChar = 0x7F; s.EolChar = 10; s.CheckType = '3'; s.Timeout = 5; },
       "~%\"?*#&3~"},
      {"a time-out past 94 stays printable", [](Settings& s) { s.Timeout = 200; s.NumPad = 255; }, "~~~@-#&1~"},
  };
  for (const auto& c : cases) {
    ProtocolSession t;
    c.set(t.st());
    // A stale number, to show that the build sets it back to 0.
    t.ws().OutPacket.Seq = 17;
    BuildSendInit(t.session);
    EXPECT_EQ(ProtocolSession::DataOf(t.ws().OutPacket), c.data) << c.what;
    EXPECT_EQ(t.ws().OutPacket.Seq, 0) << c.what;
  }
}

struct PeerCase {
  const char* what;
  std::string data;
  // For the row with 2000, the digits '5' and '%' are 21 and 5, and 21 * 95 + 5 = 2000.
  // Capabilities 2 without size digits gives 500; without that bit the digits are ignored and MAXL
  // counts. Results below 8 are raised to 8.
  std::int16_t remote_size;
  // A missing TIME gives 60, while a TIME of 0 gives the local Timeout, 25 here.
  int timeout, npad, padc, eol;
  // A blank qbin or rept means that no such prefix is in force; a refused character gives a blank
  // too, not the earlier value.
  char qctl, qbin, chkt, rept;
  int capas, window;
};

TEST(ReadPeerParameters, Outcomes) {
  // Before each case: Bit8Quote 'x', RepChar '%', CheckType '2', Timeout 25,
  // and the peer values below.
  const PeerCase cases[] = {
      {"nine", "~* @-#Y3~", 94, 10, 0, 0, 13, '#', '&', '3', '~', 0, 0},
      {"five leave QCTL", "_$!A/", 63, 4, 1, 1, 15, '!', ' ', '1', ' ', 0, 0},
      {"nothing at all", "", 94, 60, 0, 0, 13, '!', ' ', '1', ' ', 0, 0},
      {"QBIN N", "~* @-#N1~", 94, 10, 0, 0, 13, '#', ' ', '1', '~', 0, 0},
      {"QBIN blank", "~* @-# 1~", 94, 10, 0, 0, 13, '#', ' ', '1', '~', 0, 0},
      {"QBIN a prefix", "~* @-#`2 ", 94, 10, 0, 0, 13, '#', '`', '2', ' ', 0, 0},
      {"QBIN out of range", "~* @-#@5@", 94, 10, 0, 0, 13, '#', ' ', '1', ' ', 0, 0},
      // Behind the control prefix "?" is DEL: as a prefix it would make "?" bytes DEL.
      {"QBIN and REPT question mark", "~* @-#?1?", 94, 10, 0, 0, 13, '#', ' ', '1', ' ', 0, 0},
      {"QBIN and REPT right below it", "~* @-#>1=", 94, 10, 0, 0, 13, '#', '>', '1', '=', 0, 0},
      {"long, but too few", "~* @-#Y1~\"", 500, 10, 0, 0, 13, '#', '&', '1', '~', 2, 0},
      {"long with size", "~* @-#Y1~\"!5%", 2000, 10, 0, 0, 13, '#', '&', '1', '~', 2, 1},
      {"size without the bit", "~* @-#Y1~! 5S", 94, 10, 0, 0, 13, '#', '&', '1', '~', 1, 0},
      {"MAXL too small is raised", "%* @-#Y1~", 8, 10, 0, 0, 13, '#', '&', '1', '~', 0, 0},
      {"MAXL blank is raised", " * @-#Y1~", 8, 10, 0, 0, 13, '#', '&', '1', '~', 0, 0},
      {"long size too small is raised", "~* @-#Y1~\"  %", 8, 10, 0, 0, 13, '#', '&', '1', '~', 2, 0},
      {"MAXL 8 stays", "(* @-#Y1~", 8, 10, 0, 0, 13, '#', '&', '1', '~', 0, 0},
      // A peer that asks for no time-out gets this side's own.
      {"TIME 0", "~  @-#Y1~", 94, 25, 0, 0, 13, '#', '&', '1', '~', 0, 0},
      {"TIME 1", "~! @-#Y1~", 94, 1, 0, 0, 13, '#', '&', '1', '~', 0, 0},
  };
  for (const auto& c : cases) {
    ProtocolSession t;
    t.st().Bit8Quote = 'x';
    t.st().RepChar = '%';
    t.st().CheckType = '2';
    // Rows with fewer than six fields expect this '!' back, since a missing QCTL keeps the old
    // prefix.
    t.ws().PeerCntrlQuote = '!';
    // Left over from an earlier exchange: rows without these fields expect both to become 0.
    t.ws().PeerCapabilities = 2;
    t.ws().WindowSize = 7;
    t.st().Timeout = 25;
    t.SetIn(c.data);
    ReadPeerParameters(t.session);
    EXPECT_EQ(t.st().RemotePacketSize, c.remote_size) << c.what;
    EXPECT_EQ(t.ws().PeerTimeout, c.timeout) << c.what;
    EXPECT_EQ(t.ws().PeerNumPad, c.npad) << c.what;
    EXPECT_EQ(t.ws().PeerPadChar, c.padc) << c.what;
    EXPECT_EQ(t.ws().PeerEolChar, c.eol) << c.what;
    EXPECT_EQ(t.ws().PeerCntrlQuote, c.qctl) << c.what;
    EXPECT_EQ(t.st().Bit8Quote, c.qbin) << c.what;
    EXPECT_EQ(t.st().CheckType, c.chkt) << c.what;
    EXPECT_EQ(t.st().RepChar, c.rept) << c.what;
    EXPECT_EQ(t.ws().PeerCapabilities, c.capas) << c.what;
    EXPECT_EQ(t.ws().WindowSize, c.window) << c.what;
  }
}

struct QbinCase {
  char out_type;   // the packet this side sent last
  char announced;  // the QBIN it carried
  char peer;       // the peer's QBIN
  char bit8;       // the prefix in force afterwards
};

// This side's offer is read from the QBIN of the packet still held in OutPacket when that is an S
// or I, so OutPacket must not be reused before the peer's answer is read. After a Y or D the same
// announced 'Y' does not count.
TEST(ReadPeerParameters, YesToOurYesMeansNoPrefix) {
  const QbinCase cases[] = {
      {'S', '&', 'Y', '&'},  // we asked, the peer agrees
      {'S', 'Y', 'Y', ' '},  // both only agree: nobody asked
      {'I', 'Y', 'Y', ' '},
      {'S', 'Y', '&', '&'},  // the peer asks
      {'S', 'Y', 'N', ' '},
      {'S', 'N', 'Y', ' '},  // we refused: the peer's yes asks for nothing
      {'S', 'N', '&', ' '},
      {'I', 'N', 'Y', ' '},
      {'Y', 'Y', 'Y', '&'},  // the peer's own S: our acknowledgement will ask for "&"
      {'D', 'Y', 'Y', '&'},
  };
  for (const auto& c : cases) {
    ProtocolSession t;
    // The announced character lands at index 6, behind MAXL, TIME, NPAD, PADC, EOL and QCTL.
    t.SetOut(c.out_type, 0, std::string("~\\ @-#") + c.announced + "1~");
    t.SetIn(std::string("~* @-#") + c.peer + "1~");
    ReadPeerParameters(t.session);
    EXPECT_EQ(t.st().Bit8Quote, c.bit8) << c.out_type << c.announced << c.peer;
  }
}

TEST(ReadPeerParameters, OurNTurnsDownTheYOfThePeersOwnSendInit) {
  struct Case {
    char ours, peer;
    std::uint8_t parity;
    char bit8, acknowledged;
  };
  const Case cases[] = {
      {'N', 'Y', kParityNone, ' ', 'Y'},  // a yes meets a no: nobody prefixes
      {'N', 'Y', kParityEven, '&', '&'},  // the line cannot carry the top bit: asked for all the same
      {'N', '&', kParityNone, '&', '&'},  // a peer that asks for the prefix gets it
      {'N', 'N', kParityNone, ' ', 'Y'},
      {'&', 'Y', kParityNone, '&', '&'},
      {'Y', 'Y', kParityNone, '&', '&'},
  };
  for (const auto& c : cases) {
    ProtocolSession t;
    t.st().Parity = c.parity;
    // With no offer sent yet, the local Bit8Quote is what the peer's QBIN is weighed against.
    t.st().Bit8Quote = c.ours;
    t.ws().OutPacket.Type = 'R';  // the request before the peer's Send-Init
    t.SetIn(std::string("~* @-#") + c.peer + "1~");
    ReadPeerParameters(t.session);
    // The cast prints the parity as a number; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(t.st().Bit8Quote, c.bit8) << c.ours << c.peer << int(c.parity);
    t.ws().OutPacket.Type = 'Y';
    // Built after reading, because QBIN comes from the Bit8Quote just stored: a blank goes out as
    // 'Y', '&' as itself.
    BuildSendInit(t.session);
    EXPECT_EQ(t.ws().OutPacket.Data[6], c.acknowledged) << c.ours << c.peer << int(c.parity);
  }
}

TEST(ReadPeerParameters, AcknowledgementEchoesWhatWasTaken) {
  ProtocolSession t;
  t.SetIn("~* @-#N1 ");  // no 8th-bit prefix, no repeats
  ReadPeerParameters(t.session);
  t.ws().OutPacket.Type = 'Y';
  BuildSendInit(t.session);
  // The time-out stays this side's 60 (the backslash), not the peer's 10. The blank REPT at the
  // end is dropped.
  EXPECT_EQ(ProtocolSession::DataOf(t.ws().OutPacket), "~\\ @-#Y1");
}

// The whole exchange with a scripted peer: our S, its Y, then a D packet of
// bytes with the top bit set.
struct EightBitCase {
  const char* what;
  std::uint8_t parity;
  std::string peer_params;
  // Without parity 0x81 becomes '#' and 0xC1: its low seven bits are a control character, so bit
  // 0x40 is flipped and the top bit kept. With parity the top bit goes first, leaving "#A"; with
  // prefixing agreed it is "&#A".
  std::string wire_data;  // the D packet's data on the line
  char our_bit8 = '&';    // before the exchange
};

TEST(Negotiation, PeerRefusingEighthBitPrefixing) {
  // Covers a control, a letter, DEL, '#' and '~' with the top bit set, plus a plain 'A' and '~'.
  // The literal is split because a hex escape would take the following 'A' as another digit.
  const std::string file = "\x81" "A\xE9\xFF\xA3\xFE~";
  const EightBitCase cases[] = {
      {"no parity: 8 bits travel, control prefix on the low seven", kParityNone, "~* @-#N1~",
       "#\xC1" "A\xE9#\xBF#\xA3#\xFE#~"},
      {"blank QBIN likewise", kParityNone, "~* @-# 1~", "#\xC1" "A\xE9#\xBF#\xA3#\xFE#~"},
      {"even parity: the top bit is dropped", kParityEven, "~* @-#N1~", "#AAi#?###~#~"},
      {"mark parity likewise", kParityMark, "~* @-#N1~", "#AAi#?###~#~"},
      {"no parity, prefixing agreed", kParityNone, "~* @-#Y1~", "&#AA&i&#?&##&#~#~"},
      {"we offer Y, the peer only agrees", kParityNone, "~* @-#Y1~", "#\xC1" "A\xE9#\xBF#\xA3#\xFE#~", ' '},
  };
  for (const auto& c : cases) {
    ProtocolSession t;
    t.st().Parity = c.parity;
    t.st().Bit8Quote = c.our_bit8;
    std::string peer_reply = wire::Packet(0, 'Y', c.peer_params);
    t.fake.serial.responder = [&](std::uint8_t b) {
      // The carriage return ends a packet, so the peer answers then. Emptying the reply makes it
      // answer once; the D packet's carriage return brings nothing.
      if (b == '\r' && !peer_reply.empty()) {
        t.fake.serial.Arrive(peer_reply, t.fake.clock.NowMs() + 10);
        peer_reply.clear();
      }
    };
    t.ws().OutPacket.Type = 'S';
    BuildSendInit(t.session);
    SendPacket(t.session);
    ASSERT_TRUE(ReceivePacket(t.session)) << c.what;
    ASSERT_EQ(t.ws().InPacket.Type, 'Y');
    EXPECT_EQ(ReplyStopRequest(t.ws()), 0);
    ReadPeerParameters(t.session);
    // Drops the S packet's bytes, so the last check sees the D packet alone.
    t.fake.serial.sent.clear();

    // The D packet is expected as number 1, counted on from this 0.
    t.ws().OutPacket.Seq = 0;
    EncoderState e;
    e.file_size = static_cast<std::int32_t>(file.size());
    std::size_t at = 0;
    // Hands out the file piece by piece. The offset cannot pass the file's size, where
    // std::string::copy would throw; at the end it copies nothing and 0 is returned.
    FillDataPacket(t.session, e, [&](std::uint8_t* data, std::size_t count) {
      const std::size_t n = file.copy(reinterpret_cast<char*>(data), count, at);
      at += n;
      return n;
    });
    SendPacket(t.session);
    EXPECT_EQ(t.fake.serial.sent, wire::Packet(1, 'D', c.wire_data)) << c.what;
  }
}

}  // namespace
