/*
 * Plays complete file receptions between ReceiveCommand and a scripted sending peer, with the
 * received files stored in a temporary folder. A script is a list of Steps, made by peer::Batch
 * from files or written by hand; SendingPeer sends them, takes in the replies and notes both in
 * its trace, such as "D2" and then "Y2". Line faults are set on the peer by index in the script
 * before the command starts, and keys are queued with a virtual time. Afterwards a case compares
 * the trace, the stored files, the screen text and RetryCount, so a change to the order of packets
 * usually shows in the trace first.
 */
#include "kermit/receive_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/text_utils.h"
#include "interp/command_loop.h"
#include "kermit/receive_names.h"
#include "kermit/transfer_screen.h"
#include "packet_session.h"
#include "protocol_fixture.h"
#include "sending_peer.h"
#include "test_bytes.h"

namespace {

using peer::File;
using peer::Params;
using peer::SendingPeer;
using peer::Step;

// The step of 7 letters gives A, H, O, V, C and so on, so neighbours always differ and no repeat
// prefix can shorten the text. The letters need no other prefix either, so n bytes take exactly n
// characters of packet data.
std::string Pattern(std::size_t n) {  // bytes without runs, printable
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('A' + (i * 7) % 26);
  return s;
}

std::string AllBytes(int times) { return EveryByte(times); }

// A started session together with the peer at the other end. The peer stays null in cases that
// want a silent line, and rest keeps what ReceiveCommand leaves of the command line for the next
// command.
struct Rx : PacketSession {
  std::unique_ptr<SendingPeer> peer;
  Text rest;

  // The new peer replaces the one before it, so a reference from an earlier call must not be used
  // after this one. The check type given here has to match the one in the script's Send-Init.
  SendingPeer& Peer(std::vector<Step> steps, char chkt = '1') {
    peer = std::make_unique<SendingPeer>(fake, std::move(steps), chkt);
    return *peer;
  }
  SendingPeer& Peer(const std::vector<File>& files, const Params& p = {}) { return Peer(peer::Batch(files, p), p.chkt); }
  // F.TXT, "abcdef" in two data packets: S0 F1 D2 D3 Z4 B5.
  SendingPeer& SixBytePeer() {
    // The limit of 3 characters splits the six bytes into "abc" and "def". Many cases below rely
    // on the indexes this gives, with the second data packet at 3.
    Params small;
    small.data_limit = 3;
    return Peer({{"F.TXT", "abcdef"}}, small);
  }
  void Run(const std::string& line) {
    // The peer has to be started before the command, which does not return until the transfer is
    // over. Without a peer the command meets a silent line.
    if (peer) peer->Start();
    rest = line;
    TransferScreen screen(session);
    ReceiveCommand(session, rest, screen);
  }
  bool Has(const std::string& text) const { return Output().find(text) != std::string::npos; }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(dir / rel); }
  // Gives 0 when the peer has received nothing, so a comparison with a packet type fails cleanly
  // instead of reading an empty list.
  char LastReplyType() const { return peer->replies.empty() ? 0 : peer->replies.back().type; }
  // The peer notes for each reply whether its block check was right, so this covers the receiver's
  // own framing under whichever check was settled.
  void ExpectChecksRight() const {
    for (const auto& r : peer->replies) EXPECT_TRUE(r.check_ok) << r.type << r.seq;
  }
};

// --- whole transfers, one file each ---

struct ContentCase {
  const char* what;
  std::string bytes;
  Params params;
  int data_packets;
  std::uint8_t parity = kParityEven;
};

TEST(ReceiveCommand, FilesArriveByteForByte) {
  Params crc;
  crc.chkt = '3';
  Params two;
  two.chkt = '2';
  Params long_packets;
  long_packets.long_size = 1000;
  long_packets.data_limit = 900;
  long_packets.chkt = '3';
  Params no_repeat;
  no_repeat.rept = ' ';
  Params asks_bit8;
  asks_bit8.qbin = '&';
  Params declines;
  declines.qbin = 'N';
  Params declines_crc = declines;
  declines_crc.chkt = '3';
  Params declines_long = long_packets;
  declines_long.qbin = 'N';
  // The runs are chosen for the repeat prefix, whose count ends at 94: 200 times 'x' needs three
  // groups, 94 + 94 + 12, while the tildes fill one group exactly. The tilde and '#' are also
  // prefix characters and have to be quoted themselves.
  std::string runs = std::string(200, 'x') + std::string(100, '\0') + "ab" + std::string(94, '~') + std::string(3, '#');
  // The packet counts follow from 90 data characters a packet: 90 bytes fill one, 91 need two, and
  // 5000 / 90 = 55.6 makes 56. With prefixes the split depends on the encoding, so most of those
  // rows leave the count at 0.
  const ContentCase cases[] = {
      {"0 bytes", "", {}, 0},
      {"1 byte", "Q", {}, 1},
      {"exactly one packet of data", Pattern(90), {}, 1},
      {"one byte more than a packet", Pattern(91), {}, 2},
      {"many packets", Pattern(5000), {}, 56},
      {"runs of repeated bytes", runs, {}, 1},
      {"runs without the repeat prefix", runs, no_repeat, 0},
      {"every byte value through 8th-bit prefixing", AllBytes(3), {}, 0},
      {"8th-bit prefix asked for by the peer", AllBytes(1), asks_bit8, 0},
      {"2-character check", Pattern(300), two, 4},
      {"CRC", AllBytes(2), crc, 0},
      {"long packets with CRC", AllBytes(8), long_packets, 0},
      {"control and prefix characters", std::string("\r\n\t#&~\x7f\x1b", 8), {}, 1},
      {"every byte value unprefixed, no parity", AllBytes(3), declines, 0, kParityNone},
      {"every byte value unprefixed with CRC", AllBytes(3), declines_crc, 0, kParityNone},
      {"every byte value unprefixed in long packets", AllBytes(8), declines_long, 0, kParityNone},
  };
  for (const auto& c : cases) {
    Rx t;
    t.st().Parity = c.parity;
    // Only the cases in which the peer offers long packets raise this side's packet size as well.
    if (c.params.long_size > 0) t.st().PacketSize = 1000;
    SendingPeer& p = t.Peer({{"DATA.BIN", c.bytes}}, c.params);
    t.Run("");
    EXPECT_TRUE(p.finished) << c.what;
    EXPECT_EQ(t.dir.Read("DATA.BIN"), c.bytes) << c.what;
    EXPECT_TRUE(t.Has("Receiving files completed OK.")) << c.what << t.Output();
    t.ExpectChecksRight();
    if (c.data_packets > 0) {
      // The number stands left-aligned from column 44. Comparing eight characters, blanks
      // included, also finds digits left over from a longer number.
      EXPECT_EQ(t.Row(4).substr(43, 8), std::to_string(c.data_packets) + std::string(8 - std::to_string(c.data_packets).size(), ' ')) << c.what;
    }
    // A clean line must not cause a single NAK, whatever was negotiated.
    EXPECT_EQ(t.ws().RetryCount, 0) << c.what;
  }
}

TEST(ReceiveCommand, BatchTraceAndAcknowledgementNumbers) {
  Rx t;
  SendingPeer& p = t.Peer({{"A.TXT", "one"}, {"B.TXT", ""}, {"C.TXT", "three"}});
  t.Run("");
  // The numbers run on through the whole batch and do not start again with a file. B.TXT is empty,
  // so its end of file, Z5, follows its header F4 with no data packet between them.
  const std::vector<std::string> want = {"S0", "Y0", "F1", "Y1", "D2", "Y2", "Z3", "Y3", "F4", "Y4", "Z5",
                                         "Y5", "F6", "Y6", "D7", "Y7", "Z8", "Y8", "B9", "Y9"};
  EXPECT_EQ(p.trace, want);
  EXPECT_EQ(t.dir.Read("A.TXT"), "one");
  EXPECT_EQ(t.dir.Read("B.TXT"), "");
  EXPECT_EQ(t.dir.Read("C.TXT"), "three");
  EXPECT_EQ(t.fake.serial.sent.substr(0, 1), "\x01");
}

// The protocol alone, without the program's start-up: a packet trace in,
// the replies and the report's events out.
TEST(ReceiveCommand, TraceInRepliesAndReportEventsOut) {
  ProtocolFixture f;
  Params small;
  small.data_limit = 3;
  SendingPeer p(f.fake, peer::Batch({{"F.TXT", "abcdef"}}, small));
  p.Start();
  Text line;
  EXPECT_EQ(ReceiveCommand(f.session, line, f.report), ReceiveState::TransferDone);
  const std::vector<std::string> trace = {"S0", "Y0", "F1", "Y1", "D2", "Y2", "D3", "Y3", "Z4", "Y4", "B5", "Y5"};
  EXPECT_EQ(p.trace, trace);
  EXPECT_EQ(f.dir.Read("F.TXT"), "abcdef");
  // The total reads -1 because nothing in this exchange states the size of the file. "transfer
  // over" comes both before and after the end is reported, so a report has to accept it more than
  // once.
  const std::vector<std::string> events = {
      "receive command ",
      "receive started",
      "receiving F.TXT as F.TXT",
      "file started",
      "received 1 packets, 0 naks, 3 bytes",
      "bytes done 3 of -1",
      "received 2 packets, 0 naks, 6 bytes",
      "bytes done 6 of -1",
      "transfer over",
      "receive ended complete",
      "transfer over",
      "closed",
  };
  EXPECT_EQ(f.report.events, events);
}

// Ctrl-X stops one file and Ctrl-Z the rest of the batch; Ctrl-E aborts
// with an E packet. Told to the report as each happens.
TEST(ReceiveCommand, InterruptKeysInTheReport) {
  struct Case {
    std::uint8_t key;
    std::vector<std::string> trace_tail;  // after D3, which the key's wait NAKs
    std::vector<std::string> events_tail;  // from the file's interruption on
  };
  // With Ctrl-X and Ctrl-Z the receiver still asks for the lost packet with N3 and puts the letter
  // into the acknowledgement of the packet that comes again. Ctrl-E sends no NAK: the E packet
  // goes out at once under the number that was awaited, and the peer has nothing more to send.
  const Case cases[] = {
      {24, {"N3", "D3", "Y3:X", "Z4", "Y4", "B5", "Y5"},
       {"receive interrupted K.TXT as K.TXT", "received 2 packets, 1 naks, 4 bytes", "bytes done 4 of -1",
        "transfer over", "receive ended complete", "transfer over", "closed"}},
      {26, {"N3", "D3", "Y3:Z", "Z4", "Y4", "B5", "Y5"},
       {"receive interrupted K.TXT as K.TXT", "received 2 packets, 1 naks, 4 bytes", "bytes done 4 of -1",
        "transfer over", "receive ended cut", "transfer over", "closed"}},
      {5, {"E3:Receive file abort"}, {"receive aborted ", "transfer over", "close result 0", "transfer over", "closed"}},
  };
  for (const Case& c : cases) {
    ProtocolFixture f;
    Params small;
    small.data_limit = 2;
    SendingPeer p(f.fake, peer::Batch({{"K.TXT", "aabb"}}, small));
    // The index counts steps of the script: S0, F1, D2 "aa", D3 "bb". A lost packet still stands
    // in the trace as sent, which is why the common head below ends with D3.
    p.lost = {3};  // a long wait for the second data packet, in which the key comes
    f.fake.console.line_mode = false;
    f.fake.console.PushKey({c.key, 0}, 1000);
    p.Start();
    Text line;
    const ReceiveState end = ReceiveCommand(f.session, line, f.report);
    // Ctrl-Z also returns TransferDone; that the batch was cut short shows only in the report, as
    // "receive ended cut".
    EXPECT_EQ(end, c.key == 5 ? ReceiveState::TransferAbort : ReceiveState::TransferDone) << int{c.key};
    const std::vector<std::string> head = {"S0", "Y0", "F1", "Y1", "D2", "Y2", "D3"};
    std::vector<std::string> trace = head;
    trace.insert(trace.end(), c.trace_tail.begin(), c.trace_tail.end());
    EXPECT_EQ(p.trace, trace) << int{c.key};
    ASSERT_GE(f.report.events.size(), c.events_tail.size()) << int{c.key};
    const std::vector<std::string> tail(f.report.events.end() - static_cast<std::ptrdiff_t>(c.events_tail.size()),
                                        f.report.events.end());
    EXPECT_EQ(tail, c.events_tail) << int{c.key};
  }
}

TEST(ReceiveCommand, AcknowledgesTheSendInitWithItsOwnParameters) {
  Rx t;
  Params p3;
  p3.chkt = '3';
  SendingPeer& p = t.Peer({{"A", "x"}}, p3);
  t.Run("");
  ASSERT_FALSE(p.replies.empty());
  // The peer's check type and 8th-bit willingness come back settled.
  EXPECT_EQ(p.replies[0].type, 'Y');
  // The fields in order: longest packet '~' = 94, time-out '\\' = 60 seconds, no padding, pad
  // character NUL, terminator '-' = 13, control prefix '#', 8th-bit prefix '&', check type 3 and
  // repeat prefix '~'.
  EXPECT_EQ(p.replies[0].data, std::string({'~', '\\', ' ', '@', '-', '#', '&', '3', '~'}));
  EXPECT_EQ(t.st().CheckType, '3');
}

TEST(ReceiveCommand, ProgressScreenAtTheEndCellByCell) {
  Rx t;
  t.Peer({{"FIRST.TXT", Pattern(100)}, {"SECOND.TXT", Pattern(250)}});
  t.Run("");
  auto row = [](const std::string& text) { return text + std::string(80 - text.size(), ' '); };
  const std::string pad9(9, ' ');
  EXPECT_EQ(t.Row(1), row(""));
  // The 26 blanks after the name are part of what is written; they wipe the end of a longer name
  // that stood on the row before.
  EXPECT_EQ(t.Row(2), row(pad9 + "Receiving file SECOND.TXT as SECOND.TXT" + std::string(26, ' ')));
  // Only the beginning of the row is fixed, since the speed after "at" depends on the timing.
  EXPECT_EQ(t.Row(3).rfind(pad9 + "Transferred 250 Bytes at ", 0), 0u) << t.Row(3);  // no total is known
  // The packets are counted over the batch: 100 bytes take 2 and 250 bytes take 3, together 5. The
  // byte count two rows below belongs to the last file alone.
  EXPECT_EQ(t.Row(4), row(pad9 + "Number of Data Packets Received = 5"));
  EXPECT_EQ(t.Row(5), row(pad9 + "Number of Nak  responses sent   = 0"));
  EXPECT_EQ(t.Row(6), row(pad9 + "Number of Bytes received        = 250"));
  EXPECT_EQ(t.Row(7), row("Receiving files completed OK."));
  EXPECT_EQ(t.Row(8), row(""));
  EXPECT_EQ(t.Row(4).substr(43, 1), "5");  // the counts stand at column 44
}

TEST(ReceiveCommand, FirstLinesBeforeTheScreenIsCleared) {
  Rx t;
  t.Peer({{"A", "x"}});
  t.Run("");
  EXPECT_TRUE(t.Has("ZV-Kermit Project"));  // the banner of the start-up, then the command's line
  EXPECT_TRUE(t.Has(" * \n RECEIVE file command . \n\n"));
  // A plain RECEIVE sends nothing before the peer's Send-Init: its first packet is the acknowledgement.
  ASSERT_FALSE(t.peer->replies.empty());
  EXPECT_EQ(t.peer->trace[0], "S0");
  EXPECT_EQ(t.peer->trace[1], "Y0");
}

// --- faults on the line ---

struct FaultCase {
  const char* what;
  // These are indexes into the script. A lost step never arrives, a damaged one arrives with a
  // fault in it, and for one in ack_ignored the peer acts as if the acknowledgement had not come
  // and sends the step again.
  std::set<std::size_t> lost, damaged, ack_ignored;
  std::vector<std::string> trace;
  int naks;
  std::int64_t min_ms;  // virtual time at least spent waiting
};

TEST(ReceiveCommand, LineFaultsAreRecovered) {
  // Script: S0 F1 D2 D3 Z4 B5 (two data packets of "abc" each).
  const FaultCase cases[] = {
      {"lost data packet: time-out, NAK of its number", {2}, {}, {},
       {"S0", "Y0", "F1", "Y1", "D2", "N2", "D2", "Y2", "D3", "Y3", "Z4", "Y4", "B5", "Y5"}, 1, 4000},
      {"damaged data packet: NAK at once", {}, {3}, {},
       {"S0", "Y0", "F1", "Y1", "D2", "Y2", "D3", "N3", "D3", "Y3", "Z4", "Y4", "B5", "Y5"}, 1, 0},
      {"lost Send-Init", {0}, {}, {}, {"S0", "N0", "S0", "Y0", "F1", "Y1", "D2", "Y2", "D3", "Y3", "Z4", "Y4", "B5", "Y5"},
       1, 59000},  // before the Send-Init the wait is this side's own 60 seconds
      {"repeated data packet: written once, acknowledged twice", {}, {}, {2},
       {"S0", "Y0", "F1", "Y1", "D2", "Y2", "D2", "Y2", "D3", "Y3", "Z4", "Y4", "B5", "Y5"}, 0, 0},
      {"repeated Send-Init acknowledged again", {}, {}, {0},
       {"S0", "Y0", "S0", "Y0", "F1", "Y1", "D2", "Y2", "D3", "Y3", "Z4", "Y4", "B5", "Y5"}, 0, 0},
      {"repeated file header acknowledged again", {}, {}, {1},
       {"S0", "Y0", "F1", "Y1", "F1", "Y1", "D2", "Y2", "D3", "Y3", "Z4", "Y4", "B5", "Y5"}, 0, 0},
      {"repeated end of file: NAK of the next number, which the next packet keeps", {}, {}, {4},
       {"S0", "Y0", "F1", "Y1", "D2", "Y2", "D3", "Y3", "Z4", "Y4", "Z4", "N5", "B5", "Y5"}, 0, 0},
      {"damaged file header", {}, {1}, {},
       {"S0", "Y0", "F1", "N1", "F1", "Y1", "D2", "Y2", "D3", "Y3", "Z4", "Y4", "B5", "Y5"}, 1, 0},
  };
  for (const auto& c : cases) {
    Rx t;
    SendingPeer& p = t.SixBytePeer();
    p.lost = c.lost;
    p.damaged = c.damaged;
    p.ack_ignored = c.ack_ignored;
    t.Run("");
    EXPECT_EQ(p.trace, c.trace) << c.what;
    EXPECT_EQ(t.dir.Read("F.TXT"), "abcdef") << c.what;
    // The N5 that answers a repeated end of file is not counted, so that row expects 0 although
    // its trace shows a NAK. A NAK of number 5 also tells the sender that number 4 has arrived,
    // and so the peer goes on with B5.
    EXPECT_EQ(t.ws().RetryCount, c.naks) << c.what;
    EXPECT_TRUE(t.Has("Receiving files completed OK.")) << c.what;
    EXPECT_GE(t.fake.clock.NowMs(), c.min_ms) << c.what;
    // The upper bound matters as well: for rows with no time-out it shows that a damaged or
    // repeated packet is answered at once and not after a wait.
    EXPECT_LT(t.fake.clock.NowMs(), c.min_ms + 3000) << c.what;
    t.ExpectChecksRight();
  }
}

TEST(ReceiveCommand, TenTimeOutsAfterDataThenGiveUp) {
  Rx t;
  Params p5;
  p5.data_limit = 3;
  SendingPeer& p = t.Peer({{"F.TXT", "abcdef"}}, p5);
  // From step 3 on the peer sends nothing, so each wait for the second data packet runs into the
  // time-out.
  p.silent_from = 3;  // the second data packet never comes
  t.Run("");
  std::vector<std::string> want = {"S0", "Y0", "F1", "Y1", "D2", "Y2"};
  for (int i = 0; i < 10; ++i) want.push_back("N3");
  EXPECT_EQ(p.trace, want);
  EXPECT_TRUE(t.Has(" Last of NAK. No more Retries \n \nRECEIVEing file(s)   ABORTED\n")) << t.Output();
  EXPECT_FALSE(t.Has("completed OK"));
  // The eleventh time-out is still counted, but it finds the budget of ten NAKs spent and ends the
  // command.
  EXPECT_EQ(t.ws().RetryCount, 11);
  // Eleven waits of 4 to 5 seconds each, on the virtual clock.
  EXPECT_GE(t.fake.clock.NowMs(), 11 * 4000);
  EXPECT_LE(t.fake.clock.NowMs(), 11 * 5000 + 2000);
  EXPECT_EQ(t.dir.Read("F.TXT"), "abc");  // what arrived stays on disk
}

TEST(ReceiveCommand, SilentLineBeforeTheSendInitNaksPacketZeroTenTimes) {
  // Whatever check an earlier exchange agreed, the NAKs that ask for a
  // Send-Init carry one character, as the Send-Init will.
  for (char check_left : {'1', '2', '3'}) {
    SCOPED_TRACE(check_left);
    Rx t;
    t.st().CheckType = check_left;
    // The number must start again at 0 for a new command. If the 37 were kept, the NAKs would ask
    // for a packet that no sender is about to send.
    t.session.packet.OutPacket.Seq = 37;  // left by an earlier command
    t.session.packet.PeerTimeout = 2;
    t.Run("");
    std::string want;
    for (int i = 0; i < 10; ++i) want += wire::Packet(0, 'N', "");
    // The whole output is compared, so this also shows that after the tenth NAK nothing more goes
    // out, not even an E packet.
    EXPECT_EQ(t.fake.serial.sent, want);
    EXPECT_TRUE(t.Has("RECEIVEing file(s)   ABORTED"));
  }
}

TEST(ReceiveCommand, BudgetIsRenewedByEveryNewDataPacket) {
  Rx t;
  Params small;
  small.data_limit = 1;
  SendingPeer& p = t.Peer({{"F.TXT", "abcd"}}, small);
  // With one byte in each data packet, indexes 2 to 5 are the packets for a, b, c and d.
  p.lost = {2, 3, 4, 5};  // each data packet lost once: 4 NAKs, never 10 in a row
  t.Run("");
  EXPECT_EQ(t.dir.Read("F.TXT"), "abcd");
  // RetryCount is not set back when a new packet arrives; it goes on through the file and ends at
  // 4, one for each lost packet, while the budget starts afresh.
  EXPECT_EQ(t.ws().RetryCount, 4);
  EXPECT_EQ(t.Row(5).substr(43, 2), "4 ");
}

// --- hostile peers: scripts that go on whatever the replies say ---

struct HostileCase {
  const char* what;
  std::uint8_t parity;
  char qbin;                      // the peer's Send-Init
  std::vector<Step> steps;        // after the Send-Init
  std::set<std::size_t> damaged;  // by index in the script, the Send-Init at 0
  std::size_t flood_from;         // SIZE_MAX: no flood
  std::vector<std::string> trace;
  std::string file;  // what HOSTILE.TXT holds afterwards
  bool ok;           // "Receiving files completed OK."
  std::int64_t ends_before_ms = 120000;
};

// Appends the NAKs that go out once the script has run dry and only silence follows. In the first
// hostile case five packets are NAKed as they come and five more NAKs are added here, which makes
// the budget of ten; with three packets refused, seven are added.
std::vector<std::string> Then(std::vector<std::string> trace, const std::string& reply, int times) {
  for (int i = 0; i < times; ++i) trace.push_back(reply);
  return trace;
}

TEST(ReceiveCommand, HostilePeers) {
  const std::string eight = "\xC1\xE9\xFF\x80";
  Params declines;
  declines.qbin = 'N';
  declines.data_limit = 90;
  const std::string eight_field = peer::EncodeFile(eight, declines).front();
  // An odd count of top bits: a 1-character check is blind to an even one.
  const std::string odd_field = peer::EncodeFile("\xC1\xE9\xFF", declines).front();
  const std::string name = "HOSTILE.TXT";
  // Whether a packet is the next one is judged by the number of the peer's last accepted packet,
  // modulo 64: after F63 the packet D0 is in order. The replies are numbered by the receiver's own
  // count, so F63 is still answered with Y1 and D0 with Y2. A wrong number gets a NAK of the
  // number expected and its data are not written, even if the packet itself is sound.
  const HostileCase cases[] = {
      {"data numbers that skip are NAKed with the number expected, never written", kParityEven, 'Y',
       {{'F', name}, {'D', "abc", 14}, {'D', "def", 21}, {'D', "ghi", 28}, {'Z', "", 29}, {'B', "", 30}}, {}, SIZE_MAX,
       Then({"S0", "Y0", "F1", "Y1", "D14", "N2", "D21", "N2", "D28", "N2", "Z29", "N2", "B30", "N2"}, "N2", 5), "",
       false},
      {"a peer one number ahead", kParityEven, 'Y', {{'F', name}, {'D', "abc", 3}, {'Z', "", 4}, {'B', "", 5}}, {},
       SIZE_MAX, Then({"S0", "Y0", "F1", "Y1", "D3", "N2", "Z4", "N2", "B5", "N2"}, "N2", 7), "", false},
      {"data numbered 0 after a file header numbered 63 is the next packet", kParityEven, 'Y',
       {{'F', name, 63}, {'D', "abc", 0}, {'Z', "", 1}, {'B', "", 2}}, {}, SIZE_MAX,
       {"S0", "Y0", "F63", "Y1", "D0", "Y2", "Z1", "Y3", "B2", "Y4"}, "abc", true},
      {"the last packet again is acknowledged again and written once", kParityEven, 'Y',
       {{'F', name}, {'D', "abc"}, {'D', "abc", 2}, {'D', "def", 3}, {'Z', "", 4}, {'B', "", 5}}, {}, SIZE_MAX,
       {"S0", "Y0", "F1", "Y1", "D2", "Y2", "D2", "Y2", "D3", "Y3", "Z4", "Y4", "B5", "Y5"}, "abcdef", true},
      {"a second file header inside a file ends the transfer", kParityEven, 'Y',
       {{'F', name}, {'D', "abc"}, {'F', "OTHER.TXT"}, {'D', "xyz"}, {'Z', ""}, {'B', ""}}, {}, SIZE_MAX,
       {"S0", "Y0", "F1", "Y1", "D2", "Y2", "F3", "E3:Protocol error - File header in mid-file"}, "abc", false},
      {"the end of file after a damaged data packet is not taken", kParityEven, 'Y',
       {{'F', name}, {'D', "abc"}, {'Z', ""}, {'B', ""}}, {2}, SIZE_MAX,
       Then({"S0", "Y0", "F1", "Y1", "D2", "N2", "Z3", "N2", "B4", "N2"}, "N2", 7), "", false},
      {"no parity, no 8th-bit prefix: data keeps its top bit", kParityNone, 'N',
       {{'F', name}, {'D', eight_field}, {'Z', ""}, {'B', ""}}, {}, SIZE_MAX,
       {"S0", "Y0", "F1", "Y1", "D2", "Y2", "Z3", "Y3", "B4", "Y4"}, eight, true},
      {"no parity: names stay seven-bit", kParityNone, 'N',
       {{'F', "H\xCFSTILE.TXT"}, {'D', "abc"}, {'Z', ""}, {'B', ""}}, {}, SIZE_MAX,
       {"S0", "Y0", "F1", "Y1", "D2", "Y2", "Z3", "Y3", "B4", "Y4"}, "abc", true},
      {"even parity: such data fails its check and the end of file after it is not taken", kParityEven, 'N',
       {{'F', name}, {'D', odd_field}, {'Z', ""}, {'B', ""}}, {}, SIZE_MAX,
       Then({"S0", "Y0", "F1", "Y1", "D2", "N2", "Z3", "N2", "B4", "N2"}, "N2", 7), "", false},
      {"a flood without a mark ends each hunt after the time-out", kParityEven, 'Y', {{'F', name}, {'D', "abc"}}, {},
       2, Then({"S0", "Y0", "F1", "Y1"}, "N2", 10), "", false, 11 * 5000 + 3000},
  };
  for (const auto& c : cases) {
    Rx t;
    t.st().Parity = c.parity;
    Params p;
    p.qbin = c.qbin;
    // The Send-Init takes place 0, so the indexes in damaged and flood_from count from it and not
    // from the first step of the row.
    std::vector<Step> steps = {{'S', peer::SendInitData(p)}};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    SendingPeer& peer = t.Peer(steps);
    // Without this the peer would follow the replies and not run through its script to the end.
    peer.ignores_replies = true;
    peer.damaged = c.damaged;
    peer.flood_from = c.flood_from;
    // The log is opened before the command so that the bytes of the exchange are recorded, and
    // closed before it is read back so that buffered text has reached the file.
    ASSERT_EQ(t.session.LogFile.Create(t.fake.files, "line.log"), 0);
    t.st().Logging = 1;
    t.Run("");
    t.session.LogFile.Close();
    EXPECT_EQ(peer.trace, c.trace) << c.what;
    EXPECT_EQ(t.dir.Read(name), c.file) << c.what;
    EXPECT_FALSE(t.Exists("OTHER.TXT")) << c.what;
    EXPECT_EQ(t.Has("Receiving files completed OK."), c.ok) << c.what << t.Output();
    EXPECT_EQ(t.Has("RECEIVEing file(s)   ABORTED"), !c.ok) << c.what;
    EXPECT_LT(t.fake.clock.NowMs(), c.ends_before_ms) << c.what;
    t.ExpectChecksRight();
    // What the log and the screen get stays seven-bit, whatever the data kept.
    const std::string log = t.dir.Read("line.log");
    // An empty log would pass the next check without having shown anything, so it is ruled out
    // first.
    EXPECT_FALSE(log.empty()) << c.what;
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](char ch) { return (ch & 0x80) != 0; }), 0) << c.what;
  }
}

// In a row, shown is text that must occur in the output, and an empty kept means that K.TXT is not
// looked at. Data that arrived before the error stays on disk.
struct ErrorCase {
  const char* what;
  std::vector<Step> steps;
  std::string shown;
  std::string kept;
};

TEST(ReceiveCommand, PeerErrorsAndUnexpectedPacketsAbort) {
  const std::string si = peer::SendInitData({});
  // Control characters in the peer's text are shown with a caret: 7 becomes ^G and 27 becomes ^[.
  // The sequence "\x1b[2J" is thus printed as characters and does not clear the screen.
  const ErrorCase cases[] = {
      {"E instead of a Send-Init", {{'E', "No such file"}}, " \n Error Packet >>>> No such file\n \nRECEIVEing file(s)   ABORTED\n", ""},
      {"E instead of a file header", {{'S', si}, {'E', "Cancelled"}}, " Error Packet >>>> Cancelled\n", ""},
      {"E in the data", {{'S', si}, {'F', "K.TXT"}, {'D', "abc"}, {'E', "Disk gone"}}, " Error Packet >>>> Disk gone\n", "abc"},
      {"E whose text holds control characters", {{'S', si}, {'E', "Disk\a gone\x1b[2J"}},
       " Error Packet >>>> Disk^G gone^[[2J\n", ""},
      {"unknown type in the data", {{'S', si}, {'F', "K.TXT"}, {'D', "xy"}, {'Q', ""}}, "RECEIVEing file(s)   ABORTED\n", "xy"},
      {"D where a file header belongs", {{'S', si}, {'D', "xy"}}, "RECEIVEing file(s)   ABORTED\n", ""},
  };
  for (const auto& c : cases) {
    Rx t;
    t.Peer(c.steps);
    t.Run("");
    EXPECT_TRUE(t.Has(c.shown)) << c.what << "\n" << t.Output();
    EXPECT_FALSE(t.Has("completed OK")) << c.what;
    EXPECT_FALSE(t.Has("Close File IoResult")) << c.what;
    if (!c.kept.empty()) {
      EXPECT_EQ(t.dir.Read("K.TXT"), c.kept) << c.what;
    }
  }
}

// --- the command's words ---

TEST(ReceiveCommand, NameAsksTheServerWithAnRPacketSentOnce) {
  struct Case {
    std::string typed, on_the_line, stored;
  };
  // '#', '&' and '~' are prefix characters and each get a '#' in front, while '%' travels as it
  // is. The file is stored under the typed name in capitals; when no name is typed, the peer's own
  // spelling is kept.
  const Case cases[] = {
      {"FOO.TXT", "FOO.TXT", "FOO.TXT"},
      {"a#b&c~d%e.txt", "a##b#&c#~d%e.txt", "A#B&C~D%E.TXT"},  // encoded as data is
  };
  for (const auto& c : cases) {
    Rx t;
    SendingPeer& p = t.Peer({{c.typed, "served"}});
    // The peer holds its script back until an R packet with this text arrives, and it lists that
    // request as its first reply.
    p.await_request = c.on_the_line;
    t.Run(c.typed);
    EXPECT_TRUE(t.Has("Filenames=" + c.typed + " length =" + std::to_string(c.typed.size()) + "\n")) << c.typed;
    ASSERT_FALSE(p.replies.empty()) << c.typed;
    EXPECT_EQ(p.replies[0].type, 'R') << c.typed;
    EXPECT_EQ(p.replies[0].seq, 0) << c.typed;
    const std::string request = wire::Packet(0, 'R', c.on_the_line);
    EXPECT_EQ(t.fake.serial.sent.substr(0, request.size()), request) << c.typed;
    EXPECT_EQ(t.dir.Read(c.stored), "served") << c.typed;
    EXPECT_TRUE(p.finished) << c.typed;
  }
}

TEST(ReceiveCommand, RequestIsNotRepeatedWhenNoAnswerComes) {
  Rx t;
  t.session.packet.PeerTimeout = 1;
  t.Run("HOST:FOO.TXT");
  // Neither the name nor the other packets sent here contain the letter R, so counting that byte
  // counts the requests. Silence does not bring the request again; only a NAK does, as the refusal
  // cases below show.
  EXPECT_EQ(std::count(t.fake.serial.sent.begin(), t.fake.serial.sent.end(), 'R'), 1);
  EXPECT_TRUE(t.Has("Filenames=HOST:FOO.TXT length =12\n"));
}

// Two fetches from one server, each settling a CRC: the second request
// opens a new exchange and goes with the 1-character check, as the first.
TEST(ReceiveCommand, SecondFetchFromAServerThatAgreedACrc) {
  Rx t;
  Params crc;
  crc.chkt = '3';
  const std::string bytes = AllBytes(2);
  // Both fetches run in one session, so the second starts with CheckType already at '3' from the
  // first. That is the state in which a request could wrongly go out with a CRC.
  for (const File& f : {File{"notes.txt", "some notes\n"}, File{"bin.dat", bytes}}) {
    SCOPED_TRACE(f.name);
    SendingPeer& p = t.Peer({f}, crc);
    p.await_request = f.name;
    p.naks_damage = true;
    // What was sent for the first fetch is cleared so that the second request stands at the
    // beginning of the output again.
    t.fake.serial.sent.clear();
    t.Run(f.name);
    EXPECT_TRUE(p.finished);
    ASSERT_FALSE(p.replies.empty());
    EXPECT_EQ(p.replies[0].type, 'R');
    EXPECT_TRUE(p.replies[0].check_ok);
    const std::string request = wire::Packet(0, 'R', f.name, 1);
    EXPECT_EQ(t.fake.serial.sent.substr(0, request.size()), request);
    EXPECT_EQ(t.st().CheckType, '3');  // as agreed, for STATUS and the next Send-Init
  }
  EXPECT_EQ(t.dir.Read("NOTES.TXT"), "some notes\n");
  EXPECT_EQ(t.dir.Read("BIN.DAT"), bytes);
  EXPECT_EQ(t.OutputCount("Receiving files completed OK."), 2) << t.Output();
}

// When the server gives in, the requests number one more than the refusals. When it does not,
// there are 11: the first request and ten repetitions.
struct RefusalCase {
  const char* what;
  char check_left;  // CheckType from an earlier exchange
  int refusals;     // the server NAKs the request so often first
  int requests;     // R packets sent in all
  bool served;
};

// A NAK of the request, read whatever check it carries, sends the request
// again; a server that keeps refusing ends the command within the budget.
TEST(ReceiveCommand, ARefusedRequestGoesAgainUntilTheBudgetIsSpent) {
  const RefusalCase cases[] = {
      {"refused twice, then served", '1', 2, 3, true},
      {"refused twice with a CRC left over", '3', 2, 3, true},
      {"a 2-character check left over", '2', 1, 2, true},
      {"refused for ever", '1', 1000, 11, false},
      {"refused for ever with a CRC left over", '3', 1000, 11, false},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    Rx t;
    t.st().CheckType = c.check_left;
    SendingPeer& p = t.Peer({{"FOO.TXT", "served"}});
    p.await_request = "FOO.TXT";
    p.refusals = c.refusals;
    t.Run("FOO.TXT");
    int requests = 0;
    for (const auto& r : p.replies) {
      requests += r.type == 'R';
      if (r.type == 'R') {
        EXPECT_TRUE(r.check_ok);
      }
      if (!c.served) {
        EXPECT_EQ(r.type, 'R');  // nothing but the request goes to a refusing server
      }
    }
    EXPECT_EQ(requests, c.requests);
    EXPECT_EQ(p.finished, c.served);
    EXPECT_EQ(t.Has("Receiving files completed OK."), c.served) << t.Output();
    if (c.served) {
      EXPECT_EQ(t.dir.Read("FOO.TXT"), "served");
      // The line that names the file is written once, however often the request goes out.
      EXPECT_EQ(t.OutputCount("Filenames=FOO.TXT length =7\n"), 1);
    } else {
      EXPECT_TRUE(t.Has(" Last of NAK. No more Retries \n \nRECEIVEing file(s)  FOO.TXT ABORTED\n")) << t.Output();
      // As with time-outs, the eleventh refusal is counted but brings no further packet.
      EXPECT_EQ(t.ws().RetryCount, 11);
      // No wait for a time-out: every refusal came at once.
      EXPECT_LT(t.fake.clock.NowMs(), 5000);
    }
  }
}

TEST(ReceiveCommand, HostPrefixLeavesTheLocalName) {
  Rx t;
  SendingPeer& p = t.Peer({{"FOO.TXT", "x"}});
  // The server gets the typed word with its prefix, but the part up to the colon is left out of
  // the local name.
  p.await_request = "HOST:FOO.TXT";
  t.Run("HOST:FOO.TXT");
  EXPECT_EQ(t.dir.Read("FOO.TXT"), "x");
}

// A command line, the folder before it and the files after it. The rest is what the command must
// leave for the next one: the first word it cannot use itself, in capitals, and everything behind
// it unchanged.
struct NameCase {
  const char* line;
  std::vector<std::string> existing;  // files there before, holding "old"
  std::vector<File> files;
  std::vector<std::pair<std::string, std::string>> after;  // file, content
  std::string rest;
};

TEST(ReceiveCommand, TemplatesReplaceAndUniqueNames) {
  // Without R or a form of REPLACE, an existing BAR.TXT is kept and the new file becomes BAR&.TXT.
  // In the row with two files, FOO.TXT fits *.TXT and becomes FOO.DOC, while X.BIN does not fit
  // the template and falls back to temp.dat. An AS with no name after it has no effect.
  const NameCase cases[] = {
      {"FOO.TXT AS BAR.TXT", {}, {{"FOO.TXT", "new"}}, {{"BAR.TXT", "new"}}, ""},
      {"FOO.TXT AS BAR.TXT R", {"BAR.TXT"}, {{"FOO.TXT", "new"}}, {{"BAR.TXT", "new"}}, ""},
      {"FOO.TXT AS BAR.TXT replace", {"BAR.TXT"}, {{"FOO.TXT", "new"}}, {{"BAR.TXT", "new"}}, ""},
      {"FOO.TXT AS BAR.TXT", {"BAR.TXT"}, {{"FOO.TXT", "new"}}, {{"BAR.TXT", "old"}, {"BAR&.TXT", "new"}}, ""},
      {"", {"A.TXT", "A&.TXT"}, {{"A.TXT", "new"}}, {{"A.TXT", "old"}, {"A&.TXT", "old"}, {"A&&.TXT", "new"}}, ""},
      {"*.TXT AS *.DOC", {}, {{"FOO.TXT", "1"}, {"X.BIN", "2"}}, {{"FOO.DOC", "1"}, {"temp.dat", "2"}}, ""},
      {"FOO.TXT STATUS", {}, {{"FOO.TXT", "s"}}, {{"FOO.TXT", "s"}}, "STATUS"},
      {"FOO.TXT AS BAR.TXT status help", {}, {{"FOO.TXT", "s"}}, {{"BAR.TXT", "s"}}, "STATUS help"},
      {"FOO.TXT AS", {}, {{"FOO.TXT", "s"}}, {{"FOO.TXT", "s"}}, ""},
      {"FOO.TXT REP STATUS", {"FOO.TXT"}, {{"FOO.TXT", "s"}}, {{"FOO.TXT", "s"}}, "STATUS"},
      {"", {}, {{"f#M&~%.txt", "p"}}, {{"f#M&~%.txt", "p"}}, ""},  // names travel encoded
  };
  for (const auto& c : cases) {
    Rx t;
    for (const auto& e : c.existing) t.dir.Write(e, "old");
    SendingPeer& p = t.Peer(c.files);
    Text line(c.line);
    std::string first = FirstWord(line).str();
    // Only a line with a name sends a request. With an empty line the peer must start by itself,
    // or both sides would wait for each other.
    if (!first.empty()) p.await_request = first;
    t.Run(c.line);
    EXPECT_TRUE(p.finished) << c.line;
    for (const auto& [name, content] : c.after) {
      EXPECT_TRUE(t.Exists(name)) << c.line << " " << name;
      EXPECT_EQ(t.dir.Read(name), content) << c.line << " " << name;
    }
    EXPECT_EQ(t.rest.str(), c.rest) << c.line;
  }
}

TEST(ReceiveCommand, TemplateFolderStandsOnceInThePath) {
  // Both kinds of slash and a drive letter in front have to lead to the same folder. The wildcard
  // line takes the name from the peer and only the folder from the template.
  const char* lines[] = {"FOO.TXT AS SUB\\BAR.TXT", "FOO.TXT AS SUB/BAR.TXT", "*.* AS SUB\\*.*", "FOO.TXT AS C:SUB\\BAR.TXT"};
  for (const char* line : lines) {
    Rx t;
    t.dir.MakeDir("SUB");
    SendingPeer& p = t.Peer({{"FOO.TXT", "in sub"}});
    Text l(line);
    p.await_request = FirstWord(l).str();
    t.Run(line);
    EXPECT_TRUE(p.finished) << line;
    std::string name = std::string(line).find("*.*") != std::string::npos ? "SUB/FOO.TXT" : "SUB/BAR.TXT";
    EXPECT_EQ(t.dir.Read(name), "in sub") << line << "\n" << t.Output();
    // If the folder were put in front twice, the path would be SUB/SUB/BAR.TXT; no such folder
    // exists, so the file could not be created and this message would appear.
    EXPECT_FALSE(t.Has("Unable to Open")) << line;
  }
}

// --- names the peer gives ---

TEST(ReceiveCommand, HostileNamesStayInTheChosenFolder) {
  struct Case {
    std::string sent, stored;
  };
  const Case cases[] = {
      {"../../etc/passwd", "passwd"}, {"C:\\X\\Y.TXT", "Y.TXT"}, {"/abs/path", "path"}, {"..", "temp.dat"},
      {std::string("a\x01" "b", 3), "ab"}, {"", "temp.dat"}, {"dir/../../x", "x"}, {"..\\..\\WIN.INI", "WIN.INI"},
  };
  for (const auto& c : cases) {
    TempDir outer;
    // The session works two levels below outer, so a name that climbed with "../../" would still
    // end up under outer, where the count of files below would find it.
    outer.MakeDir("in/deeper");
    FakePlatform fake(outer / "in/deeper");
    Session session(fake.platform);
    StartUp(session);
    SendingPeer p(fake, peer::Batch({{c.sent, "payload"}}, {}));
    p.Start();
    Text line;
    TransferScreen screen(session);
    ReceiveCommand(session, line, screen);
    EXPECT_TRUE(p.finished) << c.sent;
    EXPECT_EQ(outer.Read("in/deeper/" + c.stored), "payload") << c.sent;
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(outer.path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1u) << c.sent;  // nothing was written anywhere else
  }
}

// --- local failures ---

TEST(ReceiveCommand, FileThatCannotBeCreatedEndsWithAnErrorPacket) {
  Rx t;
  SendingPeer& p = t.Peer({{"FOO.TXT", "x"}});
  p.await_request = "FOO.TXT";
  // There is no folder NOSUCH, so creating the file fails when the file header arrives. The
  // receiver shows the reason and answers with an E packet, which ends the peer's script as well.
  t.Run("FOO.TXT AS NOSUCH\\BAR.TXT");
  EXPECT_EQ(t.Row(7).substr(4, 35), " Unable to Open output file.       ");
  EXPECT_EQ(t.Row(8).substr(0, 35), " Possibly the Directory is  Full   ");
  EXPECT_TRUE(t.Has("RECEIVEing file(s)  FOO.TXT ABORTED"));
  EXPECT_FALSE(t.Has("completed OK"));
  EXPECT_EQ(t.LastReplyType(), 'E');
  EXPECT_TRUE(p.finished);
}

TEST(ReceiveCommand, DiskFullEndsWithAnErrorPacketNeverOk) {
  struct Case {
    const char* what;
    std::size_t size;
  };
  // Past the 1280-byte buffer the write fails; below it, the close at the end of the file.
  const Case cases[] = {{"write fails", 3000}, {"close fails", 10}};
  for (const auto& c : cases) {
    Rx t;
    SendingPeer& p = t.Peer({{"FOO.TXT", Pattern(c.size)}});
    p.await_request = "FOO.TXT";
    // On Linux /dev/full can be opened but refuses every write for lack of space, which stands in
    // for a full disk. The R is needed because that path already exists, and without it a new name
    // would be looked for.
    t.Run("FOO.TXT AS /dev/full R");
    EXPECT_TRUE(t.Has(" Disk is Full or file too large\n")) << c.what << t.Output();
    EXPECT_TRUE(t.Has("RECEIVEing file(s)  FOO.TXT ABORTED")) << c.what;
    EXPECT_FALSE(t.Has("completed OK")) << c.what;
    EXPECT_EQ(t.LastReplyType(), 'E') << c.what;
    EXPECT_TRUE(p.finished) << c.what;
  }
}

TEST(MakeUniqueName, InsertsBeforeTheDotKeepingEightCharacters) {
  struct Case {
    std::vector<std::string> existing;
    std::string name, want;
  };
  // The part before the dot keeps at most eight characters, so ABCDEFGH gives up its last letters
  // one by one: ABCDEFG&, then ABCDEF&&. A name without a dot gets the ampersand in front. A name
  // that is free comes back unchanged, and the call succeeds.
  const Case cases[] = {
      {{}, "FOO.TXT", "FOO.TXT"},
      {{"FOO.TXT"}, "FOO.TXT", "FOO&.TXT"},
      {{"FOO.TXT", "FOO&.TXT"}, "FOO.TXT", "FOO&&.TXT"},
      {{"ABCDEFGH.TXT"}, "ABCDEFGH.TXT", "ABCDEFG&.TXT"},
      {{"ABCDEFGH.TXT", "ABCDEFG&.TXT"}, "ABCDEFGH.TXT", "ABCDEF&&.TXT"},
      {{"README"}, "README", "&README"},
      {{"README", "&README"}, "README", "&&README"},
  };
  for (const auto& c : cases) {
    TempDir d;
    for (const auto& e : c.existing) d.Write("sub/" + e, "");
    // The first row writes no file, so the folder has to be made here for it.
    d.MakeDir("sub");
    FileSystem fs(DriveMap{}, d.path());
    Text name(c.name);
    EXPECT_TRUE(MakeUniqueName(fs, "sub/", name)) << c.name;
    EXPECT_EQ(name.str(), c.want) << c.name;
  }
}

TEST(MakeUniqueName, GivesUpAfterEightAmpersands) {
  TempDir d;
  FileSystem fs(DriveMap{}, d.path());
  std::vector<std::string> taken = {"FOO.TXT"};
  Text name("FOO.TXT");
  // Each round takes the current name and asks for another, which adds one ampersand. FOO has room
  // for five before letters give way; then come FO&&&&&&, F&&&&&&& and at last eight ampersands
  // with no letter left.
  for (int i = 0; i < kUniqueNameTries; ++i) {
    d.Write(name.str(), "");
    ASSERT_TRUE(MakeUniqueName(fs, "", name));
    taken.push_back(name.str());
  }
  EXPECT_EQ(name.str(), "&&&&&&&&.TXT");
  d.Write(name.str(), "");
  Text again("FOO.TXT");
  EXPECT_FALSE(MakeUniqueName(fs, "", again));
  // On failure the name is left as it was passed in, so a caller can still show it in its message.
  EXPECT_EQ(again.str(), "FOO.TXT");
}

TEST(ReceiveCommand, NoFreeNameLeftOverwritesNothing) {
  Rx t;
  // FOO.TXT and the eight names made from it, so every name that would be tried is taken.
  std::vector<std::string> names = {"FOO.TXT", "FOO&.TXT", "FOO&&.TXT", "FOO&&&.TXT", "FOO&&&&.TXT", "FOO&&&&&.TXT",
                                    "FO&&&&&&.TXT", "F&&&&&&&.TXT", "&&&&&&&&.TXT"};
  for (const auto& n : names) t.dir.Write(n, "old " + n);
  SendingPeer& p = t.Peer({{"FOO.TXT", "new"}});
  t.Run("");
  EXPECT_TRUE(p.finished);
  for (const auto& n : names) EXPECT_EQ(t.dir.Read(n), "old " + n) << n;
  EXPECT_TRUE(t.Has(" No free name left for FOO.TXT; nothing written \n"));
  EXPECT_TRUE(t.Has("RECEIVEing file(s)   ABORTED"));
  EXPECT_EQ(t.LastReplyType(), 'E');
  std::size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(t.dir.path())) entries += e.is_regular_file();
  // Together with the unchanged contents this shows that the new file was not stored under some
  // other name either.
  EXPECT_EQ(entries, names.size());
}

TEST(SafeFileName, ReducesToOnePlainName) {
  struct Case {
    std::string in, out;
  };
  // What remains is the part after the last slash, backslash or colon, without control characters
  // and DEL. The order matters: ".\x1f." turns into ".." only when the control character has gone,
  // so the test for names made of dots has to come after that. Nothing, only dots or only blanks
  // gives temp.dat, while a dot in front of other letters, as in .profile, is kept.
  const Case cases[] = {
      {"FOO.TXT", "FOO.TXT"}, {"../../etc/passwd", "passwd"}, {"C:\\X\\Y.TXT", "Y.TXT"}, {"/abs/path", "path"},
      {"..", "temp.dat"}, {".", "temp.dat"}, {"...", "temp.dat"}, {std::string("a\x01" "b", 3), "ab"},
      {"", "temp.dat"}, {"dir/../../x", "x"}, {"A:", "temp.dat"}, {"dir/", "temp.dat"},
      {std::string(".\x1f.", 3), "temp.dat"}, {"   ", "temp.dat"}, {"a\x7f.txt", "a.txt"}, {".profile", ".profile"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.in).str(), c.out) << c.in;
}

// --- the printer ---

TEST(ReceiveCommand, PrinterTakesTheDataAndNoFileIsCreated) {
  Rx t;
  // A Destination of 1 sends the data to the printer; the name from the file header is then not
  // used to create a file.
  t.st().Destination = 1;
  std::string text = "line one\r\nline two\r\n" + std::string(50, '=');
  t.Peer({{"P.TXT", text}});
  t.Run("");
  EXPECT_EQ(t.fake.printer.printed, text);
  EXPECT_FALSE(t.Exists("P.TXT"));
  EXPECT_TRUE(t.Has("Receiving files completed OK."));
}

TEST(ReceiveCommand, FailingPrinterOneMessageAndAnErrorPacket) {
  Rx t;
  t.st().Destination = 1;
  t.fake.printer.fail = true;
  // 300 bytes take several data packets, so a receiver that went on after the first failure would
  // have the chance to show the message again.
  SendingPeer& p = t.Peer({{"P.TXT", Pattern(300)}});
  t.Run("");
  const std::string msg = " Printer failed: Printer: not ready\n";
  std::size_t at = t.Output().find(msg);
  ASSERT_NE(at, std::string::npos) << t.Output();
  EXPECT_EQ(t.Output().find(msg, at + 1), std::string::npos);
  EXPECT_TRUE(t.Has("RECEIVEing file(s)   ABORTED\n"));
  EXPECT_FALSE(t.Has("Close File IoResult"));
  EXPECT_EQ(t.LastReplyType(), 'E');
  EXPECT_TRUE(p.finished);
  EXPECT_FALSE(t.Exists("P.TXT"));
  // The failure ends the command but not the program.
  EXPECT_EQ(t.st().Running, 1);
}

// --- interrupt keys ---

struct KeyCase {
  const char* what;
  std::uint8_t key;
  std::string reply;  // the reply to the data packet after the key
  std::string closing;
};

TEST(ReceiveCommand, InterruptKeys) {
  const KeyCase cases[] = {
      {"Ctrl-X stops the file", 24, "Y3:X", "Receiving files completed OK."},
      {"Ctrl-Z stops the batch", 26, "Y3:Z", "Receiving Files terminated by manual interruption"},
  };
  for (const auto& c : cases) {
    Rx t;
    Params small;
    small.data_limit = 2;
    SendingPeer& p = t.Peer({{"K.TXT", "aabbccdd"}}, small);
    p.lost = {3};  // a long wait for the second data packet, in which the key comes
    t.fake.console.line_mode = false;  // keys are typed, not piped
    t.fake.console.PushKey({c.key, 0}, 1000);
    t.Run("");
    // The key ends the wait: NAK 3, the packet comes again and gets the interrupt reply.
    ASSERT_GE(p.trace.size(), 10u) << c.what;
    // The trace alternates packet and reply, so index 6 is the D3 that gets lost, 7 the NAK caused
    // by the key, 8 the D3 sent again and 9 its acknowledgement with the letter.
    EXPECT_EQ(p.trace[6], "D3") << c.what;
    EXPECT_EQ(p.trace[7], "N3") << c.what;
    EXPECT_EQ(p.trace[9], c.reply) << c.what;
    EXPECT_TRUE(t.Has("Receiving file K.TXT as K.TXT Interrupted\n")) << c.what;
    EXPECT_TRUE(t.Has(c.closing)) << c.what;
    // The peer's script goes on after the X or Z, and the receiver still writes the data that
    // come, so the file is whole although it is reported as interrupted.
    EXPECT_EQ(t.dir.Read("K.TXT"), "aabbccdd") << c.what;
    // The key at 1 second has to end the wait; the peer's time-out alone would take longer than
    // this.
    EXPECT_LT(t.fake.clock.NowMs(), 3000) << c.what;
  }
}

TEST(ReceiveCommand, CtrlCEndsTheCommandWithAnErrorPacketAndKeepsTheFile) {
  Rx t;
  Params small;
  small.data_limit = 2;
  SendingPeer& p = t.Peer({{"K.TXT", "aabbccdd"}}, small);
  p.lost = {3};
  t.fake.console.line_mode = false;
  t.fake.console.PushKey({3, 0}, 1000);
  t.Run("");
  // The key ends the wait for the lost packet, and with it the command;
  // the E takes the sender out of the file.
  std::vector<std::string> want = {"S0", "Y0", "F1", "Y1", "D2", "Y2", "D3", "E3:Receive file abort"};
  EXPECT_EQ(p.trace, want);
  EXPECT_TRUE(p.finished);
  EXPECT_EQ(t.dir.Read("K.TXT"), "aa");
  EXPECT_LT(t.fake.clock.NowMs(), 2000);
  EXPECT_TRUE(t.Has("Receiving file K.TXT as K.TXT Interrupted\n"));
  EXPECT_TRUE(t.Has("Receiving Files terminated by manual interruption\n"));
  EXPECT_FALSE(t.Has("completed OK"));
  // Ctrl-C closes with the line about manual interruption, and only Ctrl-E ends with ABORTED. In
  // both cases the peer gets the same E packet.
  EXPECT_FALSE(t.Has("ABORTED"));
}

// Ctrl-C and Ctrl-E while the peer says nothing: in every state the key
// ends the wait, and with it the command; no NAK goes out first, and an E
// packet tells the peer.
struct SilentCase {
  const char* what;
  std::size_t silent_from;  // index into S0 F1 D2 D3 Z4 B5
  std::uint8_t key;
  std::vector<std::string> trace;
};

// The E packet carries the number of the packet that was awaited, so it tells where the key
// struck: 0 before the Send-Init, 1 before the file header, 3 in the data and 5 after the end of
// the file.
TEST(ReceiveCommand, CtrlCAndCtrlEEndTheWaitInEveryState) {
  const SilentCase cases[] = {
      {"Ctrl-C before the Send-Init", 0, 3, {"E0"}},
      {"Ctrl-E before the Send-Init", 0, 5, {"E0"}},
      {"Ctrl-C before the file header", 1, 3, {"S0", "Y0", "E1:Receive file abort"}},
      {"Ctrl-E before the file header", 1, 5, {"S0", "Y0", "E1:Receive file abort"}},
      {"Ctrl-C in the data", 3, 3, {"S0", "Y0", "F1", "Y1", "D2", "Y2", "E3:Receive file abort"}},
      {"Ctrl-E in the data", 3, 5, {"S0", "Y0", "F1", "Y1", "D2", "Y2", "E3:Receive file abort"}},
      {"Ctrl-C before the next header", 5, 3,
       {"S0", "Y0", "F1", "Y1", "D2", "Y2", "D3", "Y3", "Z4", "Y4", "E5:Receive file abort"}},
      {"Ctrl-E before the next header", 5, 5,
       {"S0", "Y0", "F1", "Y1", "D2", "Y2", "D3", "Y3", "Z4", "Y4", "E5:Receive file abort"}},
  };
  for (const auto& c : cases) {
    Rx t;
    SendingPeer& p = t.SixBytePeer();
    p.silent_from = c.silent_from;
    t.fake.console.line_mode = false;
    t.fake.console.PushKey({c.key, 0}, 1000);
    t.Run("");
    // With silence from step 0 the peer has nothing in its trace, so the raw output is compared
    // here and the trace given in those rows is not used.
    if (c.silent_from == 0) {
      // No peer packet came: what the program sent is all there is.
      EXPECT_EQ(t.fake.serial.sent, wire::Packet(0, 'E', "Receive file abort")) << c.what;
    } else {
      EXPECT_EQ(p.trace, c.trace) << c.what;
    }
    // A count of 0 shows that the key did not pass for a time-out, which would have sent a NAK
    // ahead of the E packet.
    EXPECT_EQ(t.ws().RetryCount, 0) << c.what;
    EXPECT_LT(t.fake.clock.NowMs(), 2000) << c.what;  // the peer's time-out is 5 s, before its Send-Init 60
    EXPECT_FALSE(t.Has("completed OK")) << c.what;
    EXPECT_EQ(t.Has("RECEIVEing file(s)   ABORTED"), c.key == 5) << c.what;
    EXPECT_EQ(t.Has("Receiving Files terminated by manual interruption\n"), c.key == 3) << c.what;
  }
}

// Keys that are no interrupt key, typed while packets are awaited, are
// dropped: no NAK, no packet twice.
TEST(ReceiveCommand, StrayKeysNeverDisturbTheTransfer) {
  const Key keys[] = {{'q', 16}, {28, 43} /* Ctrl-\\ */, {13, 28}, {27, 1}, {0, 59} /* F1 */};
  const std::string content = Pattern(400);
  for (const Key& k : keys) {
    Rx t;
    SendingPeer& p = t.Peer({{"K.TXT", content}});
    t.fake.console.line_mode = false;
    // The keys come at 20, 57, 94 and so on up to 279 ms, at a spacing that makes them meet
    // different points of the packet exchange.
    for (std::int64_t at = 20; at < 300; at += 37) t.fake.console.PushKey(k, at);
    t.Run("");
    EXPECT_GT(t.fake.clock.NowMs(), 300) << "every key came during the transfer";
    EXPECT_TRUE(p.finished) << int{k.ch};
    EXPECT_EQ(t.dir.Read("K.TXT"), content) << int{k.ch};
    EXPECT_EQ(std::count_if(p.trace.begin(), p.trace.end(), [](const std::string& e) { return e[0] == 'N'; }), 0)
        << int{k.ch};
    EXPECT_EQ(t.ws().RetryCount, 0) << int{k.ch};
    // The trace holds one reply for each packet, so half its length is the number of packets in
    // the script.
    EXPECT_EQ(p.sendings, static_cast<int>(p.trace.size() / 2)) << "nothing sent twice";
    EXPECT_TRUE(t.Has("Receiving files completed OK.")) << int{k.ch};
    EXPECT_TRUE(t.fake.console.keys.empty()) << int{k.ch};
  }
}

// A sender that asks for a time-out of 0 is waited for as long as this
// side's own time-out.
TEST(ReceiveCommand, PeerTimeOutOfZeroMeansOurOwn) {
  Rx t;
  Params zero;
  zero.time = 0;
  SendingPeer& p = t.Peer({{"K.TXT", Pattern(300)}}, zero);
  t.Run("");
  EXPECT_TRUE(p.finished);
  EXPECT_EQ(t.dir.Read("K.TXT"), Pattern(300));
  EXPECT_EQ(t.ws().RetryCount, 0);
  // A time-out of 0 would end a wait at its first empty poll and bring one NAK after another, so
  // the receiver puts its own value in its place.
  EXPECT_EQ(t.ws().PeerTimeout, t.st().Timeout);
  EXPECT_TRUE(t.Has("Receiving files completed OK."));
}

// A packet the protocol does not allow where it came: the screen names the
// fault and the peer gets an E packet saying it.
struct ProtocolFaultCase {
  const char* what;
  std::vector<Step> steps;  // after the Send-Init
  std::string why;
  std::string kept;  // K.TXT afterwards; "-": not created
};

TEST(ReceiveCommand, BrokenProtocolIsNamedOnTheScreenAndToThePeer) {
  const ProtocolFaultCase cases[] = {
      {"an attribute packet after the file header", {{'F', "K.TXT"}, {'A', "!#123"}}, "Attribute packet, never agreed", ""},
      {"an attribute packet before the file header", {{'A', "!#123"}}, "Attribute packet, never agreed", "-"},
      {"data before the file header", {{'D', "xy"}}, "Data before the file header", "-"},
      {"end of batch in mid-file", {{'F', "K.TXT"}, {'D', "abc"}, {'B', ""}}, "End of batch in mid-file", "abc"},
      {"a Send-Init in mid-file", {{'F', "K.TXT"}, {'D', "abc"}, {'S', peer::SendInitData({})}},
       "Send-Init in mid-file", "abc"},
      {"an unknown type in the data", {{'F', "K.TXT"}, {'D', "xy"}, {'Q', ""}}, "Unexpected packet type Q", "xy"},
      {"an unknown type before the file header", {{'T', ""}}, "Unexpected packet type T", "-"},
  };
  for (const auto& c : cases) {
    Rx t;
    std::vector<Step> steps = {{'S', peer::SendInitData({})}};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    SendingPeer& p = t.Peer(steps);
    t.Run("");
    // The same sentence has to appear on the local screen and in the data of the E packet, so both
    // are compared with this one string.
    const std::string text = "Protocol error - " + c.why;
    ASSERT_FALSE(p.replies.empty()) << c.what;
    EXPECT_EQ(p.replies.back().type, 'E') << c.what;
    EXPECT_EQ(p.replies.back().data, text) << c.what;
    EXPECT_TRUE(p.replies.back().check_ok) << c.what;
    EXPECT_TRUE(t.Has(" " + text + "\n \nRECEIVEing file(s)   ABORTED\n")) << c.what << "\n" << t.Output();
    EXPECT_FALSE(t.Has("completed OK")) << c.what;
    if (c.kept == "-") {
      EXPECT_FALSE(t.Exists("K.TXT")) << c.what;
    } else {
      EXPECT_EQ(t.dir.Read("K.TXT"), c.kept) << c.what;
    }
  }
}

// Before the Send-Init only an S, an E or a NAK is in order.
TEST(ReceiveCommand, PacketBeforeTheSendInitIsNamed) {
  Rx t;
  SendingPeer& p = t.Peer({{'Y', ""}});
  t.Run("");
  // A single reply shows that the packet was refused outright, with no NAK asking for a Send-Init.
  ASSERT_EQ(p.replies.size(), 1u);
  EXPECT_EQ(p.replies[0].type, 'E');
  EXPECT_EQ(p.replies[0].data, "Protocol error - Packet type Y before the Send-Init");
  EXPECT_TRUE(t.Has(" Protocol error - Packet type Y before the Send-Init\n"));
  EXPECT_TRUE(t.Has("RECEIVEing file(s)   ABORTED\n"));
}

// The sender gives a file up with a Z carrying D: what arrived of the file
// stays, and neither it nor the batch is reported whole.
struct DiscardCase {
  const char* what;
  std::vector<std::string> discard;  // Z data per file
  std::vector<std::string> interrupted;  // files reported " Interrupted"
  std::string closing;
};

TEST(ReceiveCommand, SenderThatDiscardsAFile) {
  const DiscardCase cases[] = {
      {"the only file", {"D"}, {"A.TXT"}, "Receiving Files terminated by manual interruption"},
      {"the first of two", {"D", ""}, {"A.TXT"}, "Receiving Files terminated by manual interruption"},
      {"the second of two", {"", "D"}, {"B.TXT"}, "Receiving Files terminated by manual interruption"},
      {"neither", {"", ""}, {}, "Receiving files completed OK."},
  };
  for (const auto& c : cases) {
    Rx t;
    std::vector<File> files = {{"A.TXT", "alpha"}, {"B.TXT", "bravo"}};
    files.resize(c.discard.size());
    std::vector<Step> steps = peer::Batch(files, {});
    // The script has one Z for each file in order, so the nth Z is given the nth entry; an empty
    // entry leaves an ordinary end of file.
    std::size_t z = 0;
    for (Step& st : steps)
      if (st.type == 'Z') st.data = c.discard[z++];
    SendingPeer& p = t.Peer(steps);
    t.Run("");
    EXPECT_TRUE(p.finished) << c.what;
    for (const File& f : files) {
      EXPECT_EQ(t.dir.Read(f.name), f.bytes) << c.what << " " << f.name;  // kept
      const bool cut = std::find(c.interrupted.begin(), c.interrupted.end(), f.name) != c.interrupted.end();
      EXPECT_EQ(t.Has("Receiving file " + f.name + " as " + f.name + " Interrupted\n"), cut) << c.what << " " << f.name;
    }
    EXPECT_TRUE(t.Has(c.closing + "\n")) << c.what << "\n" << t.Output();
    EXPECT_EQ(t.Has("completed OK"), c.interrupted.empty()) << c.what;
  }
}

// --- beside the progress screen: the key hint and the meter ---

TEST(ReceiveCommand, KeyHintAndMeterStandOnRowsOfTheirOwn) {
  for (bool typed_keys : {true, false}) {
    Rx t;
    t.fake.console.line_mode = !typed_keys;
    // 40 packets of 90 characters each, enough for the meter to be seen moving and for its updates
    // to stay fewer than the packets.
    const std::string bytes = Pattern(90 * 40);
    SendingPeer& p = t.Peer({{"M.TXT", bytes}});
    std::vector<std::string> hint, meter;
    // The peer listens to the line through this same responder, so the wrapper keeps it and calls
    // it for every byte. Without that call the peer would see no replies and the transfer would
    // stop.
    auto peer_side = t.fake.serial.responder;
    t.fake.serial.responder = [&](std::uint8_t b) {
      // The screen is sampled at the carriage return that ends an acknowledgement, once the script
      // is past its first data packet. The sample is taken before the peer reacts, so it shows the
      // screen as it stood when the reply went out.
      if (b == '\r' && t.session.packet.OutPacket.Type == 'Y' && p.current() > 2) {
        hint.push_back(t.Row(1));
        meter.push_back(t.Row(3));
      }
      peer_side(b);
    };
    t.Run("");
    const std::string mode = typed_keys ? "keys" : "pipe";
    ASSERT_TRUE(p.finished) << mode;
    ASSERT_GE(meter.size(), 40u) << mode;
    std::set<std::string> meters;
    for (std::size_t i = 0; i < meter.size(); ++i) {
      // The hint is shown only when keys can be typed. With piped input the row stays blank, since
      // what waits there is the next command and no key press.
      EXPECT_EQ(hint[i], typed_keys ? PadRight("         Keys: Ctrl-X file, Ctrl-Z batch, Ctrl-C quit, Ctrl-E abort", 80)
                                    : std::string(80, ' '))
          << mode;
      std::size_t done = 0;
      ASSERT_EQ(std::sscanf(meter[i].c_str(), " Transferred %zu Bytes", &done), 1) << meter[i];
      // The meter moves by whole packets, so every value it shows is a multiple of 90.
      EXPECT_EQ(done % 90, 0u) << meter[i];
      meters.insert(meter[i]);
    }
    EXPECT_GT(meters.size(), 2u) << mode;
    auto row = [](const std::string& text) { return PadRight(std::string(9, ' ') + text, 80); };
    EXPECT_EQ(t.Row(2), row("Receiving file M.TXT as M.TXT" + std::string(26, ' '))) << mode;
    EXPECT_EQ(t.Row(3).rfind(std::string(9, ' ') + "Transferred 3600 Bytes at ", 0), 0u) << t.Row(3);
    EXPECT_EQ(t.Row(4), row("Number of Data Packets Received = 40")) << mode;
    EXPECT_EQ(t.Row(5), row("Number of Nak  responses sent   = 0")) << mode;
    EXPECT_EQ(t.Row(6), row("Number of Bytes received        = 3600")) << mode;
    EXPECT_EQ(t.Row(7), row("").replace(0, 29, "Receiving files completed OK.")) << mode;
    const int written = t.OutputCount("Transferred ");
    // The meter may be written once for each interval that has passed, with two more allowed for
    // the first and the last value. This keeps the screen output small on a fast line.
    EXPECT_LE(written, t.fake.clock.NowMs() / kMeterIntervalMs + 2) << mode << " " << t.fake.clock.NowMs();
    EXPECT_LT(written, 40) << mode;
  }
}

// --- after the transfer: the prompt on a fresh line below all of it ---

struct PromptCase {
  const char* what;
  std::uint8_t key;  // typed while the second data packet is awaited; 0: none
  std::vector<Step> steps;  // empty: the file
  std::string interrupted_row;  // row 7
  std::string closing;
};

TEST(ReceiveCommand, PromptStartsBelowTheLastLineWritten) {
  const std::string si = peer::SendInitData({});
  const std::string interrupted = "Receiving file K.TXT as K.TXT Interrupted";
  const PromptCase cases[] = {
      {"completed", 0, {}, "", "Receiving files completed OK."},
      // The closing line once came on top of the interruption's line.
      {"Ctrl-X", 24, {}, interrupted, "Receiving files completed OK."},
      {"Ctrl-Z", 26, {}, interrupted, "Receiving Files terminated by manual interruption"},
      {"Ctrl-C", 3, {}, interrupted, ""},
      {"the peer's error", 0, {{'S', si}, {'F', "K.TXT"}, {'E', "Cancelled"}}, "", "RECEIVEing file(s)   ABORTED"},
  };
  for (const auto& c : cases) {
    Rx t;
    Params small;
    small.data_limit = 2;
    SendingPeer& p = c.steps.empty() ? t.Peer({{"K.TXT", "aabbccdd"}}, small) : t.Peer(c.steps);
    t.fake.console.line_mode = false;
    // The command is typed key by key at time 0, ahead of the interrupt key at 1 second, so the
    // command loop reads the first as its input and the transfer gets the second.
    for (char ch : std::string("RECEIVE\r")) t.fake.console.PushKey({static_cast<std::uint8_t>(ch), 0}, 0);
    if (c.key != 0) {
      p.lost = {3};
      t.fake.console.PushKey({c.key, 0}, 1000);
    }
    // The peer is started by hand because the command comes through the command loop here and not
    // through Run.
    p.Start();
    RunCommandLoop(t.session);
    const int prompt = t.LastTextRow();
    EXPECT_EQ(t.Row(prompt), PadRight("ZV-Kermit>", 80)) << c.what;
    // The row above the prompt must hold text: the prompt neither overwrites the last message nor
    // leaves a gap below it.
    EXPECT_NE(t.Row(prompt - 1), std::string(80, ' ')) << c.what;  // directly below
    EXPECT_EQ(t.Row(4).substr(9, 34), "Number of Data Packets Received = ") << c.what;
    EXPECT_EQ(t.Row(6).substr(9, 34), "Number of Bytes received        = ") << c.what;
    if (!c.interrupted_row.empty()) {
      EXPECT_EQ(t.Row(7), PadRight(c.interrupted_row, 80)) << c.what;
    }
    if (!c.closing.empty()) {
      EXPECT_EQ(t.Row(prompt - 1), PadRight(c.closing, 80)) << c.what;
    }
  }
}

// --- from the prompt ---

TEST(ReceiveAtPrompt, LeftOverSendInitIsNotAcknowledged) {
  Rx t;
  // If this old type were still looked at, the command would take it for the peer's Send-Init and
  // acknowledge a packet that never came. No Y may therefore appear anywhere in the output.
  t.session.packet.InPacket.Type = 'S';  // left by an earlier transfer
  t.session.packet.PeerTimeout = 1;
  Text line;
  TransferScreen screen(t.session);
  ReceiveAtPrompt(t.session, line, screen);
  EXPECT_EQ(t.fake.serial.sent.find('Y'), std::string::npos);
  EXPECT_TRUE(t.Has("RECEIVEing file(s)   ABORTED"));
}

TEST(ReceiveAtPrompt, CommandLoopRunsReceiveThenTheRest) {
  FakeSession f;
  // RECEIVE uses the name and hands "status" back as the rest of the line. The loop has to run
  // that as a command of its own before it reads "quit".
  f.Type({"receive FOO.TXT status", "quit"});
  SendingPeer p(f.fake, peer::Batch({{"FOO.TXT", "via the loop"}}, {}));
  p.await_request = "FOO.TXT";
  f.Run();
  EXPECT_TRUE(p.finished);
  EXPECT_EQ(f.dir.Read("FOO.TXT"), "via the loop");
  EXPECT_NE(f.Output().find("Receiving files completed OK."), std::string::npos);
  EXPECT_NE(f.Output().find("Baud"), std::string::npos) << f.Output();  // STATUS ran after it
}

}  // namespace
