/*
 * Runs the send-and-wait loop, the reply senders and the recognition of stop requests against a
 * simulated serial line, console and clock. A case stages the outgoing packet and its number with
 * SetOut, arranges what the peer will answer or which key will come, and makes the call. It then
 * compares the raw bytes sent, RetryCount and, where text is expected, the screen. Timeouts pass
 * on the virtual clock, so times can be checked as exact bounds without real waiting.
 */
#include "kermit/packet_exchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kermit/packet_io.h"
#include "kermit/transfer_screen.h"
#include "packet_session.h"

namespace {

// A peer that answers the nth packet it gets with replies[n] ("" for silence).
void Answer(ProtocolSession& t, std::vector<std::string> replies) {
  // The responder runs after Answer has returned, so the count is shared through a pointer that
  // the lambda owns. The pointer also lets the lambda advance the count although its captures are
  // const.
  auto count = std::make_shared<std::size_t>(0);
  t.fake.serial.responder = [&t, replies, count](std::uint8_t b) {
    // The carriage return ends a packet on this line, so counting that byte counts whole packets.
    if (b != '\r') return;
    std::size_t n = (*count)++;
    if (n < replies.size() && !replies[n].empty()) t.fake.serial.Arrive(replies[n], t.fake.clock.NowMs() + 20);
  };
}

TEST(SendWithRetries, SilentPeerTenSendsElevenCountsThenExhausted) {
  ProtocolSession t;
  TransferScreen screen(t.session);
  t.ws().PeerTimeout = 2;
  t.ws().RetryCount = 4;
  t.SetOut('D', 3, "data");
  EXPECT_FALSE(SendWithRetries(t.session, screen, 10));
  EXPECT_EQ(t.PacketsSent(), 10);
  // The count goes on from the 4 set above: ten sends plus the eleventh count that finds the
  // budget spent give 4 + 11 = 15.
  EXPECT_EQ(t.ws().RetryCount, 15);
  EXPECT_EQ(t.Row(5).substr(9, 48), " Number of Retries      = 15  retries exhausted ");
  EXPECT_EQ(t.fake.serial.sent, [] {
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += wire::Packet(3, 'D', "data");
    return ten;
  }());
  // One round costs at most the 2 second time-out plus the 50 ms pause before a packet goes out.
  EXPECT_LE(t.fake.clock.NowMs(), 10 * 2050);  // each wait is virtual time only
}

struct RetryCase {
  const char* what;
  std::vector<std::string> replies;
  int sends;
  bool answered;
  std::string shown;  // expected on the screen, if anything
};

TEST(SendWithRetries, Replies) {
  std::string damaged = wire::Packet(3, 'Y', "");
  // In a packet without data, index 4 is the block check, after mark, LEN, SEQ and TYPE. The right
  // character for Y number 3 is 'A', so '!' makes the packet fail.
  damaged[4] = '!';
  const RetryCase cases[] = {
      {"Y at once", {wire::Packet(3, 'Y', "")}, 1, true, ""},
      {"Y of this number, with data", {wire::Packet(3, 'Y', "X")}, 1, true, ""},
      {"Y of another number is no acknowledgement", {wire::Packet(40, 'Y', "X"), wire::Packet(3, 'Y', "")}, 2,
       true, ""},
      {"a late Y of the one before, the right Y behind it", {wire::Packet(2, 'Y', "") + wire::Packet(3, 'Y', "")}, 1,
       true, ""},
      {"only ever the Y of the one before", std::vector<std::string>(10, wire::Packet(2, 'Y', "")), 10,
       false, "retries exhausted "},
      {"N, N, then Y", {wire::Packet(3, 'N', ""), wire::Packet(3, 'N', ""), wire::Packet(3, 'Y', "")}, 3,
       true, ""},
      {"damaged, silence, other type, then Y", {damaged, "", wire::Packet(3, 'D', "zz"), wire::Packet(3, 'Y', "")}, 4,
       true, ""},
      {"E ends it", {wire::Packet(3, 'E', "Disk full #M")}, 1, false,
       " \n Error Packet >>>> Disk full #M\n"},
      {"E text with control characters", {wire::Packet(3, 'E', "Disk\tfull\x7f")}, 1, false,
       " \n Error Packet >>>> Disk^Ifull^?\n"},
  };
  for (const auto& c : cases) {
    ProtocolSession t;
    TransferScreen screen(t.session);
    t.ws().PeerTimeout = 2;
    t.SetOut('D', 3, "data");
    Answer(t, c.replies);
    EXPECT_EQ(SendWithRetries(t.session, screen, 10), c.answered) << c.what;
    EXPECT_EQ(t.PacketsSent(), c.sends) << c.what;
    const int exhausted = c.shown == "retries exhausted " ? 1 : 0;  // the count that finds the budget spent
    EXPECT_EQ(t.ws().RetryCount, c.sends + exhausted) << c.what;
    if (!c.shown.empty()) {
      EXPECT_NE(t.Output().find(c.shown), std::string::npos) << c.what << "\n" << t.Output();
    }
  }
}

TEST(SendWithRetries, NoBudgetSendsNothing) {
  ProtocolSession t;
  TransferScreen screen(t.session);
  EXPECT_FALSE(SendWithRetries(t.session, screen, 0));
  EXPECT_EQ(t.fake.serial.sent, "");
  // The count is raised before the budget is looked at, so it reads 1 although nothing went out.
  EXPECT_EQ(t.ws().RetryCount, 1);
}

TEST(SendWithRetries, CtrlCOrCtrlEEndsTheResendsAtOnce) {
  for (bool already : {true, false}) {  // recorded before the call, or typed during a wait
    for (int k : {3, 5}) {
      const auto key = static_cast<std::uint8_t>(k);
      ProtocolSession t;
      TransferScreen screen(t.session);
      t.fake.console.line_mode = false;
      t.ws().PeerTimeout = 10;
      t.SetOut('D', 3, "data");
      if (already) {
        t.ws().KeyInterrupt = key == 3 ? InterruptQuit : InterruptError;
      } else {
        // With a time-out of 10 s the first wait ends at 10 s and the second would end at 20 s. A
        // key at 15 s therefore finds two packets sent and must end the call before 16 s.
        t.fake.console.PushKey({key, 0}, 15000);  // in the second wait
      }
      const bool answered = SendWithRetries(t.session, screen, 10);
      const std::string what = std::to_string(key) + (already ? " recorded" : " typed");
      EXPECT_FALSE(answered) << what;
      EXPECT_EQ(t.PacketsSent(), already ? 0 : 2) << what;
      EXPECT_EQ(t.ws().RetryCount, already ? 0 : 2) << what;
      EXPECT_LT(t.fake.clock.NowMs(), 16000) << what;
    }
  }
}

TEST(SendReply, AdvancesTheNumberAndCarriesNoData) {
  ProtocolSession t;
  TransferScreen screen(t.session);
  // Numbers run modulo 64, so the replies after 62 carry 63, 0 and 1. The leftover data must not
  // appear in them.
  t.SetOut('D', 62, "leftover");
  SendReply(t.session, 'Y');
  SendReply(t.session, 'N');
  SendReply(t.session, 'Z');
  EXPECT_EQ(t.fake.serial.sent, wire::Packet(63, 'Y', "") + wire::Packet(0, 'N', "") + wire::Packet(1, 'Z', ""));
}

TEST(SendAckWith, OneCharacterUnderTheNextNumber) {
  ProtocolSession t;
  TransferScreen screen(t.session);
  t.SetOut('Y', 63, "");
  SendAckWith(t.session, 'X');
  EXPECT_EQ(t.fake.serial.sent, wire::Packet(0, 'Y', "X"));
  EXPECT_EQ(ProtocolSession::DataOf(t.ws().OutPacket), "X");
}

struct StopCase {
  char out_type, in_type;
  std::string data;
  char want;
};

// The answer depends on both packets: the reply must be a Y whose data begins with X or Z, and the
// packet it answers must not be an S or I. Only the first character counts, so "Zebra" gives Z,
// and 0 means no request.
TEST(ReplyStopRequest, OnlyForRepliesThatAreNotSendInitAcknowledgements) {
  const StopCase cases[] = {
      {'D', 'Y', "X", 'X'},
      {'D', 'Y', "Z", 'Z'},
      {'F', 'Y', "Zebra", 'Z'},
      {'D', 'Y', "", 0},
      {'D', 'Y', "A", 0},
      {'D', 'N', "X", 0},
      {'S', 'Y', "X* @-#Y1~", 0},  // MAXL 56 is no request to stop
      {'S', 'Y', "Z* @-#Y1~", 0},  // nor MAXL 58
      {'I', 'Y', "X", 0},
  };
  for (const auto& c : cases) {
    ProtocolSession t;
    TransferScreen screen(t.session);
    t.ws().OutPacket.Type = c.out_type;
    t.ws().InPacket.Type = c.in_type;
    t.SetIn(c.data);
    EXPECT_EQ(ReplyStopRequest(t.ws()), c.want) << c.out_type << c.in_type << c.data;
  }
}

}  // namespace
