/*
 * Runs CONNECT mode against a scripted Kermit host on a fake serial line and clock, and checks
 * what happens when a packet turns up in the terminal's input. A test first queues the host's
 * bytes or starts a peer, then calls Connect, which returns once the exit key is read. Only after
 * that are the peer's record, the folder, the screen output and the terminal page examined. The
 * later tests also watch presented frames, to see what the status line said and for how long.
 */
#include "terminal/incoming_packet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/screen_pages.h"
#include "receiving_peer.h"
#include "sending_peer.h"
#include "terminal/connect_mode.h"

namespace {

constexpr Key kExit{28, 43};

struct IncomingSession : PacketSession {
  // CONNECT mode until the exit key, long after any transfer has ended.
  void Connect() {
    // The key is due at 3,600,000 ms, one hour on the fake clock. Whatever the host is to send
    // must be queued before this call, since nothing can be added until ConnectMode returns.
    fake.console.PushKey(kExit, 3600 * 1000);
    ConnectMode(session);
  }
  void PutOnTerminalPage(int col, int row, std::string_view text) {
    // Columns and rows count from 1, the page array from 0: column 1 of row 3 is cell 2 *
    // kScreenColumns. Text too long for its row would run on into the next one.
    for (char c : text) session.pages.TerminalPage[(row - 1) * kScreenColumns + col++ - 1] = ScreenCell{static_cast<std::uint8_t>(c), 7};
  }
  std::string TerminalRow(int row) const {
    std::string out;
    for (int c = 1; c <= kScreenColumns; ++c)
      out += static_cast<char>(session.pages.TerminalPage[(row - 1) * kScreenColumns + c - 1].ch);
    return out;
  }
};

// A receiving peer that only watches: the program's packets are kept and
// none is answered, so an error packet ends the exchange.
peer::ReceivingPeer& Watching(peer::ReceivingPeer& p) {
  p.script = [](peer::ReceivingPeer&, const peer::Seen&) { return std::optional<std::string>(""); };
  return p;
}

TEST(IncomingPacket, ASendInitStartsAReceiveAndTheTerminalPageComesBack) {
  IncomingSession t;
  t.PutOnTerminalPage(1, 3, "$ gkermit -s");
  // The prompt text fills columns 1 to 12, so the cursor waits at column 13. Packet bytes leaking
  // onto the page would appear there and move the cursor, which the last three checks would catch.
  t.session.terminal.cursor = {13, 3};
  peer::Params params;
  peer::SendingPeer host(t.fake, peer::Batch({{"hello.txt", "Hello, world\r\n"}}, params));
  host.Start();
  t.Connect();
  EXPECT_TRUE(host.finished);
  EXPECT_EQ(t.dir.Read("hello.txt"), "Hello, world\r\n");
  EXPECT_NE(t.Output().find("Got a Send    request \n"), std::string::npos) << t.Output();
  EXPECT_EQ(t.TerminalRow(3).substr(0, 13), "$ gkermit -s ");
  EXPECT_EQ(t.session.terminal.cursor.col, 13);
  EXPECT_EQ(t.session.terminal.cursor.row, 3);
}

// Keys typed while a transfer the host started runs, the exit key among
// them, never cost a packet: the transfer ends with the host's last packet,
// and nothing of it is left over for CONNECT mode to answer.
TEST(IncomingPacket, StrayKeysDuringAHostStartedTransferAreDropped) {
  const Key keys[] = {{'q', 16}, kExit, {13, 28}};
  for (const Key& k : keys) {
    IncomingSession t;
    t.fake.console.line_mode = false;
    const std::string content(400, 'x');
    peer::SendingPeer host(t.fake, peer::Batch({{"up.txt", content}}, peer::Params{}));
    host.Start();
    // Eight keys fall due, at 20, 57, 94 and so on up to 279 ms, so they are spread over the
    // transfer instead of arriving in one burst.
    for (std::int64_t at = 20; at < 300; at += 37) t.fake.console.PushKey(k, at);
    t.Connect();
    EXPECT_TRUE(host.finished) << int{k.ch};
    EXPECT_EQ(t.dir.Read("up.txt"), content) << int{k.ch};
    // N and E are Kermit's letters for a NAK and an error packet. Finishing is not enough: a key
    // that cost a packet and was made good by a repeat must fail here too.
    for (const std::string& e : host.trace) {
      EXPECT_NE(e[0], 'N') << int{k.ch};
      EXPECT_NE(e[0], 'E') << int{k.ch};
    }
    // These words end the error sent for an unknown request type, so finding them would mean
    // CONNECT mode took a leftover transfer packet for a new request.
    EXPECT_EQ(t.fake.serial.sent.find("not served"), std::string::npos) << int{k.ch};
    EXPECT_EQ(t.ws().RetryCount, 0) << int{k.ch};
  }
}

TEST(IncomingPacket, NamesTheHostSendsStayInTheCurrentFolder) {
  IncomingSession t;
  // Just the last part of each path is kept: the first file arrives as evil.txt and the second as
  // job, both in the session's own folder.
  peer::SendingPeer host(t.fake, peer::Batch({{"../../evil.txt", "x"}, {"/etc/cron.d/job", "y"}}, peer::Params{}));
  host.Start();
  t.Connect();
  EXPECT_EQ(t.dir.Read("evil.txt"), "x");
  EXPECT_EQ(t.dir.Read("job"), "y");
}

TEST(IncomingPacket, AReceiveRequestSendsThatFile) {
  IncomingSession t;
  t.dir.Write("notes.txt", "local text\n");
  peer::ReceivingPeer host(t);
  t.fake.serial.Arrive(wire::Packet(0, 'R', "notes.txt"), 100);
  t.Connect();
  EXPECT_NE(t.Output().find("Got a receive request \n"), std::string::npos) << t.Output();
  // One letter per packet, in order: Send-Init, File header, Data, end of file (Z) and Break. The
  // short file fits in a single D. ASSERT guards the indexing of names and files below.
  ASSERT_EQ(host.Types(), "SFDZB");
  EXPECT_EQ(host.names[0], "NOTES.TXT");
  EXPECT_EQ(host.files[0], "local text\n");
}

TEST(IncomingPacket, AReceiveRequestForAnythingButAPlainLocalFileGetsAnError) {
  struct Case {
    const char* name;
    const char* why;
  } cases[] = {
      {"../x", "Only files of the current folder are sent"},
      {"/etc/passwd", "Only files of the current folder are sent"},
      {"C:X", "Only files of the current folder are sent"},
      {"sub\\x", "Only files of the current folder are sent"},
      {"a..b", "Only files of the current folder are sent"},
      {"sub", "Not a plain file"},
      {"missing.txt", "File not found"},
      {"*.txt", "Only one plain file name is served"},
      {"x RAW", "Only one plain file name is served"},
      {"", "No file name"},
      // A link is no plain file of the folder, wherever it points.
      {"LINK.TXT", "Only files of the current folder are sent"},
      {"link.txt", "Only files of the current folder are sent"},
      {"INSIDE.TXT", "Only files of the current folder are sent"},
      {"DANGLING.TXT", "Only files of the current folder are sent"},
  };
  TempDir outside;
  outside.Write("secret.txt", "secret");
  for (const Case& c : cases) {
    IncomingSession t;
    // These entries give the refused names something to hit if they were resolved loosely: sub/x
    // for "sub\x", x for "C:X" and "x RAW", a.txt for "*.txt". The refusal therefore comes from
    // the form of the name, not from a missing file.
    t.dir.MakeDir("sub");
    t.dir.Write("sub/x", "secret");
    t.dir.Write("x", "x");
    t.dir.Write("a.txt", "a");
    // The three links point outside the folder, inside it and at nothing. The request for
    // "link.txt" differs from this name in case alone and must still be refused as a link, not
    // reported as not found.
    ASSERT_EQ(::symlink((outside / "secret.txt").c_str(), (t.dir / "LINK.TXT").c_str()), 0);
    ASSERT_EQ(::symlink("a.txt", (t.dir / "INSIDE.TXT").c_str()), 0);
    ASSERT_EQ(::symlink("nothing", (t.dir / "DANGLING.TXT").c_str()), 0);
    peer::ReceivingPeer host(t);
    Watching(host);
    t.fake.serial.Arrive(wire::Packet(0, 'R', c.name), 100);
    t.Connect();
    ASSERT_EQ(host.Types(), "E") << c.name;
    EXPECT_EQ(host.packets[0].seq, 0);
    // The requested name follows the reason even when it is empty, so that case reads "No file
    // name: " with the trailing space.
    EXPECT_EQ(host.packets[0].data, std::string(c.why) + ": " + c.name);
    EXPECT_NE(t.Output().find(std::string(" Request refused - ") + c.why), std::string::npos) << t.Output();
  }
}

TEST(IncomingPacket, AGeneralRequestGetsAnEmptyAcknowledgementOfItsNumber) {
  // Number 5 shows that the reply copies the request's sequence number; with 0 alone, a reply that
  // always used 0 would pass as well.
  for (int seq : {0, 5}) {
    IncomingSession t;
    peer::ReceivingPeer host(t);
    Watching(host);
    t.fake.serial.Arrive(wire::Packet(seq, 'G', "D"), 100);
    t.Connect();
    ASSERT_EQ(host.Types(), "Y");
    EXPECT_EQ(host.packets[0].seq, seq);
    EXPECT_EQ(host.packets[0].data, "");
    EXPECT_TRUE(host.packets[0].check_ok);
    EXPECT_NE(t.Output().find("Got a General request \n"), std::string::npos);
  }
}

// A host Kermit that waits to receive sends NAKs while it waits: none is
// answered, so it is still there when the user escapes back and sends.
TEST(IncomingPacket, ANakIsLeftUnanswered) {
  IncomingSession t;
  peer::ReceivingPeer host(t);
  t.fake.serial.Arrive("KERMIT READY TO RECEIVE...\r\n" + wire::Packet(0, 'N', ""), 100);
  t.fake.serial.Arrive(wire::Packet(0, 'N', ""), 9100);
  t.Connect();
  EXPECT_EQ(t.fake.serial.sent, "");
  // The text in front of the packet is ordinary terminal output and must still be shown, all 26
  // characters of it.
  EXPECT_EQ(t.TerminalRow(1).substr(0, 26), "KERMIT READY TO RECEIVE...");
}

// After an I has settled a CRC, the host's server request still comes with
// the 1-character check, and its answer goes with it.
TEST(IncomingPacket, AGeneralRequestAfterAnInitializeThatAgreedACrc) {
  for (char chkt : {'2', '3'}) {
    SCOPED_TRACE(chkt);
    IncomingSession t;
    peer::ReceivingPeer host(t);
    Watching(host);
    // In Kermit's parameter layout the eighth character is the block check type, here chkt, and
    // the ninth is the repeat prefix.
    t.fake.serial.Arrive(wire::Packet(0, 'I', std::string("~* @-#Y") + chkt + "~"), 100);
    t.fake.serial.Arrive(wire::Packet(0, 'G', "C$/tmp", 1), 2000);
    t.Connect();
    EXPECT_EQ(t.st().CheckType, chkt);
    ASSERT_EQ(host.Types(), "YY");
    EXPECT_TRUE(host.packets[0].check_ok);
    EXPECT_EQ(host.packets[1].seq, 0);
    EXPECT_EQ(host.packets[1].data, "");
    EXPECT_TRUE(host.packets[1].check_ok);
    // The length character is '#', 35 - 32 = 3, covering the sequence number, the type and one
    // check character. A 3-character check would make it 5, written '%'. The agreed CheckType
    // stays in force in the session although this reply does not use it.
    EXPECT_EQ(host.frames[1], std::string("# Y") + wire::Check("# Y", 1));
    EXPECT_NE(t.Output().find("Got a General request \n"), std::string::npos);
  }
}

TEST(IncomingPacket, AnyOtherTypeGetsAShortError) {
  IncomingSession t;
  peer::ReceivingPeer host(t);
  Watching(host);
  t.fake.serial.Arrive(wire::Packet(0, 'C', "ls"), 100);
  t.Connect();
  ASSERT_EQ(host.Types(), "E");
  EXPECT_EQ(host.packets[0].data, "Request type C not served");
}

TEST(IncomingPacket, AnInitializePacketIsAnsweredWithOurParametersBeforeTheRequest) {
  IncomingSession t;
  t.dir.Write("notes.txt", "local text\n");
  peer::ReceivingPeer host(t);
  t.fake.serial.Arrive(wire::Packet(0, 'I', "~* @-#Y1~"), 100);
  t.fake.serial.Arrive(wire::Packet(0, 'R', "notes.txt"), 2000);
  t.Connect();
  ASSERT_EQ(host.Types(), "YSFDZB");
  EXPECT_EQ(host.packets[0].seq, 0);
  EXPECT_GE(host.packets[0].data.size(), 9u);  // the Send-Init parameters
  EXPECT_EQ(host.files[0], "local text\n");
}

TEST(IncomingPacket, ADamagedPacketCostsOnlyThePageSwitches) {
  IncomingSession t;
  std::string bad = wire::Packet(0, 'S', "~* @-#Y1~");
  // The last byte is the closing CR, so this flips the lowest bit of the check character and
  // leaves the rest of the packet intact.
  bad[bad.size() - 2] ^= 1;
  t.fake.serial.Arrive("text " + bad + "more", 100);
  t.Connect();
  // Not even a NAK goes out: a packet that fails its check starts no exchange.
  EXPECT_EQ(t.fake.serial.sent, "");
  // The terminal goes on: the CR that ends the refused packet is its own.
  EXPECT_EQ(t.TerminalRow(1).substr(0, 5), "more ");
}


// The status line of every frame presented while the terminal page is shown.
struct StatusFrame {
  std::int64_t at_ms;
  std::string status;
};
// The callback holds references to both arguments, so they must outlive every frame the console
// presents. Frames shown while the transfer screen is up are skipped, and cells from 24 *
// kScreenColumns on are row 25.
std::vector<StatusFrame>& FollowStatusLine(IncomingSession& t, std::vector<StatusFrame>& frames) {
  t.fake.console.on_present = [&t, &frames](const CellArray& cells) {
    if (!TerminalPageShown(t.session)) return;
    std::string row;
    for (int c = 0; c < kScreenColumns; ++c) row += static_cast<char>(cells[24 * kScreenColumns + c].ch);
    frames.push_back({t.fake.clock.now_ms, row});
  };
  return frames;
}

bool AnyStartsWith(const std::vector<StatusFrame>& frames, std::string_view text) {
  return std::any_of(frames.begin(), frames.end(), [&](const StatusFrame& f) { return f.status.starts_with(text); });
}

TEST(IncomingPacket, TheStatusLineTellsHowTheTransferEndedForAFewSeconds) {
  IncomingSession t;
  std::vector<StatusFrame> frames;
  FollowStatusLine(t, frames);
  peer::SendingPeer host(t.fake, peer::Batch({{"hello.txt", "Hello, world\r\n"}}, peer::Params{}));
  host.Start();
  t.Connect();
  ASSERT_TRUE(host.finished);
  const std::string note = " Host transfer of hello.txt: Receiving files completed OK.";
  auto noted = std::find_if(frames.begin(), frames.end(),
                            [&](const StatusFrame& f) { return f.status.starts_with(note); });
  ASSERT_NE(noted, frames.end());
  // The search starts at the note because the settings line may also have been shown before the
  // transfer, and such a frame would give a meaningless time.
  auto back = std::find_if(noted, frames.end(),
                           [&](const StatusFrame& f) { return f.status.find("ExitChar=CTL") != std::string::npos; });
  ASSERT_NE(back, frames.end());
  // The settings come back once the note's time is up, not at the next key.
  EXPECT_GE(back->at_ms - noted->at_ms, kTransferNoteMs);
  // The 100 ms leave room for the waiting loop's steps. The next key is an hour away, so a return
  // this early can only come from the note's timer.
  EXPECT_LE(back->at_ms - noted->at_ms, kTransferNoteMs + 100);
  EXPECT_NE(t.TerminalRow(25).find("ExitChar=CTL"), std::string::npos);
}

TEST(IncomingPacket, TheNoteNamesAFileSentOnRequestAndARefusalLeavesNone) {
  IncomingSession t;
  std::vector<StatusFrame> frames;
  FollowStatusLine(t, frames);
  t.dir.Write("notes.txt", "local text\n");
  peer::ReceivingPeer host(t);
  t.fake.serial.Arrive(wire::Packet(0, 'R', "notes.txt"), 100);
  t.Connect();
  EXPECT_TRUE(AnyStartsWith(frames, " Host transfer of notes.txt: Sending FILEs completed OK"));

  IncomingSession r;
  std::vector<StatusFrame> refused;
  FollowStatusLine(r, refused);
  r.fake.serial.Arrive(wire::Packet(0, 'R', "missing.txt"), 100);
  r.Connect();
  EXPECT_FALSE(AnyStartsWith(refused, " Host transfer"));
  // Without any recorded frame the check above would pass for nothing.
  EXPECT_FALSE(refused.empty());
}

}  // namespace
