/*
 * Drives the SEND command against a scripted Kermit receiver and checks both ends of the transfer.
 * Each packet the sender writes reaches the peer, which records it, lets an optional script choose
 * the answer, and rebuilds the files; the tests compare those records with the progress screen,
 * the retry count and the rest of the command line. Time is a virtual clock, so time-outs cost no
 * real waiting. Most tests set up files, settings and script first, because the whole transfer
 * runs inside one call. The tests at the end cover RAW mode, which sends plain characters without
 * packets.
 */
#include "kermit/send_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/text_utils.h"
#include "interp/command_loop.h"
#include "kermit/transfer_screen.h"
#include "packet_session.h"
#include "protocol_fixture.h"
#include "receiving_peer.h"
#include "test_bytes.h"

namespace {

using peer::ReceivingPeer;
using peer::Seen;

std::string Letters(std::size_t n) {  // no two neighbours alike, nothing to prefix
  return LetterRun(n);
}

std::string AllBytes(std::size_t n) {
  std::string s = LcgBytes(n, 12345u);
  return s;
}

// Runs the command to its end before returning. SendCommand takes the words it uses off the text,
// and what is left is put back as the session's command line, where the tests look for the words
// that the next command would get.
void Send(PacketSession& t, std::string line) {
  Text text(line);
  TransferScreen screen(t.session);
  SendCommand(t.session, text, screen);
  t.session.CommandLine = text;
}

std::string Row(PacketSession& t, int row) { return t.Row(row); }
// Builds a full screen row with the text starting at column 10, after nine blanks. The resize pads
// short rows and also cuts long ones: a text of 79 characters would make 88 and loses its last 8.
std::string At10(std::string_view text) {
  std::string r = std::string(9, ' ') + std::string(text);
  r.resize(80, ' ');
  return r;
}

bool Has(const std::string& out, std::string_view what) { return out.find(what) != std::string::npos; }

struct ContentCase {
  const char* what;
  std::string content;
  // Numbers in it are sent as a character 32 higher: "~" is 126 - 32 = 94, the longest packet, and
  // "*" is 42 - 32 = 10 seconds of time-out. Further on come the control prefix "#", the answer on
  // 8th-bit prefixing, the check type and the repeat prefix.
  std::string params;  // the peer's Send-Init answer
  // Changes this side's settings before the transfer; nullptr leaves them as they start.
  std::function<void(Settings&)> set;
  int d_packets;  // 0: more than one, not counted
};

TEST(SendCommand, FileContentsArriveWhole) {
  const std::string binary = AllBytes(5000);
  // The 300 z and the 95 bytes of FF are longer than one repeat group can count, the pairs and
  // triples lie around the length where a group begins to pay, and the zero bytes and FF need
  // other prefixes besides the repeat.
  std::string runs = Letters(200) + "a" + std::string(300, 'z') + "b" + "cc" + "ddd" + std::string(4, '\0') + std::string(95, '\xFF');
  // A limit of 94 leaves 87 plain characters of data per packet, hence one packet for 87 letters
  // and two for 88. The long-packet answer adds a capability character, a window of 0 and the long
  // limit in two characters: 10 * 95 + 50 = 1000.
  const ContentCase cases[] = {
      {"empty file", "", "~* @-#Y1~", nullptr, 1},
      {"one byte", "x", "~* @-#Y1~", nullptr, 1},
      {"exactly one packet of data", Letters(87), "~* @-#Y1~", nullptr, 1},
      {"one byte more", Letters(88), "~* @-#Y1~", nullptr, 2},
      {"many packets", Letters(5000), "~* @-#Y1~", nullptr, 0},
      {"runs of repeated bytes", runs, "~* @-#Y1~", nullptr, 0},
      {"binary through 8th-bit prefixing", binary, "~* @-#Y1~", nullptr, 0},
      {"binary unprefixed on an 8-bit line", binary, "~* @-#N1~",
       [](Settings& st) {
         // The line must carry eight bits and this side must decline the prefix too; the peer's N
         // alone covers just its own half of the agreement.
         st.Parity = kParityNone;
         st.Bit8Quote = 'N';
       },
       0},
      {"block check 2", binary, "~* @-#Y2~", [](Settings& st) { st.CheckType = '2'; }, 0},
      {"block check 3", binary, "~* @-#Y3~", [](Settings& st) { st.CheckType = '3'; }, 0},
      {"no repeat prefix", runs, "~* @-#Y1 ", nullptr, 0},
      {"long packets of 1000", binary, std::string("~* @-#Y3~") + "\" " + wire::tochar(10) + wire::tochar(50),
       [](Settings& st) {
         // The peer's offer of 1000 is not enough: this side's own packet size has to allow long
         // packets as well.
         st.PacketSize = 1000;
         st.CheckType = '3';
       },
       0},
  };
  for (const auto& c : cases) {
    PacketSession t;
    t.dir.Write("file.dat", c.content);
    if (c.set) c.set(t.st());
    ReceivingPeer peer(t, c.params);
    // The name is typed in upper case while the file on disk is in lower case, so the lookup has
    // to ignore case; the peer still gets the upper-case name.
    Send(t, "FILE.DAT");
    ASSERT_EQ(peer.files.size(), 1u) << c.what << "\n" << t.Output();
    EXPECT_EQ(peer.files[0], c.content) << c.what;
    EXPECT_EQ(peer.names[0], "FILE.DAT") << c.what;
    EXPECT_FALSE(peer.bad_check) << c.what;
    int d = peer.Count('D');
    if (c.d_packets > 0) {
      EXPECT_EQ(d, c.d_packets) << c.what;
    } else {
      EXPECT_GT(d, 1) << c.what;
    }
    // The number of D packets is taken from the run itself, so this checks the order and that S,
    // F, Z and B each went once.
    EXPECT_EQ(peer.Types(), "SF" + std::string(static_cast<std::size_t>(d), 'D') + "ZB") << c.what;
    std::vector<int> seqs = peer.Seqs();
    // Packet numbers run from 0 to 63 and start over, so packet 64 is number 0 again. As the
    // number follows the position in the record, a packet sent twice would fail here.
    for (std::size_t i = 0; i < seqs.size(); ++i) EXPECT_EQ(seqs[i], static_cast<int>(i % 64)) << c.what << i;
    // The empty file must show 100 % too, although a share of 0 bytes cannot be worked out by
    // division.
    EXPECT_EQ(Row(t, 7), At10(" Amount Transmitted     = 100 %   ")) << c.what;
    EXPECT_EQ(Row(t, 9), At10("Sending FILEs completed OK ")) << c.what;
    EXPECT_EQ(t.ws().RetryCount, 0) << c.what;
    // A remote limit above 94 means that long packets were agreed. The check below allows three
    // characters more than the plain data room, so it is an upper bound and not the exact fill.
    std::size_t room = t.st().RemotePacketSize > 94 ? 990 : 87;
    for (const Seen& p : peer.packets)
      if (p.type == 'D') {
        EXPECT_LE(p.data.size(), room + 3) << c.what;
      }
  }
}

// The protocol alone, without the program's start-up: the peer's answers
// in, the packets and the report's events out.
TEST(SendCommand, AnswersInPacketsAndReportEventsOut) {
  ProtocolFixture f;
  f.dir.Write("f.txt", Letters(100));
  ReceivingPeer peer(f.fake);
  Text line("F.TXT");
  SendCommand(f.session, line, f.report);
  // A hundred letters go as 87 and 13, which gives the two D packets here and the two pairs of
  // byte counts in the events below.
  EXPECT_EQ(peer.Types(), "SFDDZB");
  ASSERT_EQ(peer.files.size(), 1u);
  EXPECT_EQ(peer.files[0], Letters(100));
  // The whole list is compared, so an event that is added, missing or moved fails. The file's size
  // has to be reported before the first byte count, and "closed" has to be the last thing the
  // report hears.
  const std::vector<std::string> events = {
      "send started",
      "retries so far 0",
      "retries so far 0",
      "sending f.txt as F.TXT",
      "file started",
      "size 100",
      "retries so far 0",
      "sent 1 packets, 87 of 100",
      "bytes done 87 of 100",
      "retries so far 0",
      "sent 2 packets, 100 of 100",
      "bytes done 100 of 100",
      "retries so far 0",
      "file sent f.txt as F.TXT whole, closed 0, 100 bytes",
      "retries so far 0",
      "retries so far 0",
      "transfer over",
      "send ended complete",
      "closed",
  };
  EXPECT_EQ(f.report.events, events);
}

TEST(SendCommand, EmptyFileSendsOneEmptyDataPacket) {
  PacketSession t;
  t.dir.Write("empty.txt", "");
  ReceivingPeer peer(t);
  Send(t, "EMPTY.TXT");
  // Fixes the positions used below: packet 2 is the D and packet 3 is the Z. If the types differ
  // the test stops before it indexes them.
  ASSERT_EQ(peer.Types(), "SFDZB");
  EXPECT_EQ(peer.packets[2].data, "");
  EXPECT_EQ(peer.packets[3].data, "");  // Z without data
  EXPECT_EQ(Row(t, 6), At10(" File size 0 Bytes"));
}

// A repeat group is "~", the count as a character 32 higher, then the byte. The hundred z go as
// 93, which is "}" (125 - 32), and 7, which is an apostrophe (39 - 32); the four b go as a group
// of three, "~#b", and a plain b.
TEST(SendCommand, RunsTravelAsRepeatGroups) {
  PacketSession t;
  t.dir.Write("r.dat", "a" + std::string(100, 'z') + "bbbb");
  ReceivingPeer peer(t);
  Send(t, "R.DAT");
  ASSERT_EQ(peer.Count('D'), 1);
  // 93 copies, then 7; the last b never joins a run.
  EXPECT_EQ(peer.packets[2].data, "a~}z~'z~#bb");
}

TEST(SendCommand, ProgressScreenAtTheEnd) {
  PacketSession t;
  t.dir.Write("a.txt", Letters(200));
  ReceivingPeer peer(t);
  Send(t, "A.TXT");
  // Entry r - 1 is screen row r. The 200 letters go as 87, 87 and 26, hence three packets. Row 3
  // holds the meter, whose rate is not a fixed text, so it is left empty here and checked on its
  // own.
  const std::string rows[] = {
      std::string(80, ' '),
      At10(" Sending file a.txt as A.TXT" + std::string(35, ' ')),
      "",  // the meter, below
      At10(" Number of Packets Sent = 3"),
      At10(" Number of Retries      = 0"),
      At10(" File size 200 Bytes"),
      At10(" Amount Transmitted     = 100 %   "),
      At10("File a.txt has been sent as A.TXT" + std::string(30, ' ')),
      At10("Sending FILEs completed OK "),
      std::string(80, ' '),
  };
  for (int r = 1; r <= 10; ++r) {
    if (r == 3) continue;
    EXPECT_EQ(Row(t, r), rows[r - 1]) << "row " << r;
  }
  // The meter on the free row between, as it stood at the end.
  EXPECT_EQ(Row(t, 3).rfind(At10("Transferred 200 of 200 Bytes at ").substr(0, 41), 0), 0u) << Row(t, 3);
  // The rate between the two fixed parts is left open. Nothing remains to be sent, so the time
  // left must have reached 0:00.
  EXPECT_NE(Row(t, 3).find(" Bytes/s, 0:00 left "), std::string::npos) << Row(t, 3);
  EXPECT_EQ(t.session.screen.row, 10);  // the prompt comes on the next line
  EXPECT_EQ(t.session.screen.col, 1);
}

TEST(SendCommand, PercentageGrowsRoundedToTheNearest) {
  PacketSession t;
  t.dir.Write("a.txt", Letters(200));
  ReceivingPeer peer(t);
  std::vector<std::string> shown;
  // A script sees each packet before the peer answers it. Returning nullopt lets the peer answer
  // as usual, an empty string means silence, and other text is sent as the reply. This one just
  // watches.
  peer.script = [&](ReceivingPeer&, const Seen& p) -> std::optional<std::string> {
    // Nine blanks and the 26 characters up to and including "= " come before the number, so offset
    // 35 is where the percentage starts. The row already counts the packet now waiting for its
    // reply.
    if (p.type == 'D') shown.push_back(Row(t, 7).substr(35, 8));
    return std::nullopt;
  };
  Send(t, "A.TXT");
  // 87 of 200 is 43.5 %, 174 of 200 is 87 %.
  EXPECT_EQ(shown, (std::vector<std::string>{"44 %    ", "87 %    ", "100 %   "}));
}

struct NameCase {
  const char* line;
  std::vector<std::string> names;
  std::string left;  // CommandLine afterwards
};

TEST(SendCommand, RemoteNamesFromTheTemplate) {
  // A star in the template stands for the name's own part, so "*.TXT AS *.DOC" turns a.txt into
  // A.DOC. Without a template the folder of the source is dropped, while a folder written in the
  // template is sent along; a drive in it is not. AS with nothing behind it falls back to the
  // plain name.
  const NameCase cases[] = {
      {"*.TXT", {"A.TXT", "B.TXT"}, ""},
      {"*.TXT AS *.DOC", {"A.DOC", "B.DOC"}, ""},
      {"a.txt as b.doc", {"B.DOC"}, ""},
      {"A.TXT AS", {"A.TXT"}, ""},
      {"C:A.TXT AS", {"A.TXT"}, ""},
      {"A.TXT AS SUB/B.TXT", {"SUB/B.TXT"}, ""},
      {"*.TXT AS OUT/*.DOC", {"OUT/A.DOC", "OUT/B.DOC"}, ""},
      {"A.TXT AS D:X.TXT", {"X.TXT"}, ""},
      {"SUB/*.TXT", {"S.TXT"}, ""},
      {"SUB\\S.TXT", {"S.TXT"}, ""},
      {"A.TXT STATUS", {"A.TXT"}, "STATUS"},
      {"A.TXT B C", {"A.TXT"}, "B C"},
      {"a.txt x status", {"A.TXT"}, "X status"},
      {"A.TXT AS X.TXT HELP", {"X.TXT"}, "HELP"},
  };
  for (const auto& c : cases) {
    PacketSession t;
    t.dir.Write("a.txt", "alpha");
    t.dir.Write("b.txt", "bravo");
    t.dir.Write("c.doc", "charlie");
    t.dir.Write("sub/s.txt", "sierra");
    ReceivingPeer peer(t);
    Send(t, c.line);
    EXPECT_EQ(peer.names, c.names) << c.line;
    // A word that is not AS belongs to the next command and must survive. It comes back in upper
    // case while the words after it keep theirs: "a.txt x status" leaves "X status".
    EXPECT_EQ(t.session.CommandLine.str(), c.left) << c.line;
    EXPECT_TRUE(Has(t.Output(), "Sending FILEs completed OK ")) << c.line;
  }
}

// The prefix characters agreed on must be quoted in the name as they would be in data: # goes as
// ##, & as #& and ~ as #~, so 13 characters become 16 in the F packet. The percent sign is no
// prefix here and goes as it is.
TEST(SendCommand, NamesAreEncodedAsDataIs) {
  PacketSession t;
  t.dir.Write("a#b&c~d%e.txt", "named");
  ReceivingPeer peer(t);
  Send(t, "A#B&C~D%E.TXT");
  ASSERT_EQ(peer.Count('F'), 1);
  for (const Seen& p : peer.packets) {
    if (p.type == 'F') {
      EXPECT_EQ(p.data, "A##B#&C#~D%E.TXT");
    }
  }
  EXPECT_EQ(peer.names, (std::vector<std::string>{"A#B&C~D%E.TXT"}));
  EXPECT_EQ(peer.files, (std::vector<std::string>{"named"}));
  EXPECT_EQ(Row(t, 2), At10(" Sending file a#b&c~d%e.txt as A#B&C~D%E.TXT" + std::string(35, ' ')));
}

TEST(SendCommand, WildCardBatchSkipsFoldersAndNamesThatDoNotMap) {
  PacketSession t;
  t.dir.Write("a.txt", "first");
  t.dir.Write("b.txt", "second");
  t.dir.Write("readme", "no extension");
  t.dir.MakeDir("d.txt");
  ReceivingPeer peer(t);
  Send(t, "*.*");
  EXPECT_EQ(peer.names, (std::vector<std::string>{"A.TXT", "B.TXT"}));
  EXPECT_EQ(peer.files, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(peer.Types(), "SFDZFDZB");
  EXPECT_EQ(peer.Seqs(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Row(t, 2), At10(" Sending file b.txt as B.TXT" + std::string(35, ' ')));
  EXPECT_EQ(Row(t, 8), At10("File b.txt has been sent as B.TXT" + std::string(30, ' ')));
}

struct RefusalCase {
  const char* what;
  std::string line;
  std::string message;
};

TEST(SendCommand, NothingToSendSaysWhyAndSendsNothing) {
  // Each reason has its own wording, and the name appears in upper case as the line gave it. The
  // pattern that matches nothing in an existing folder says "not found on disk", unlike the one
  // whose folder is missing.
  const RefusalCase cases[] = {
      {"missing file", "NOPE.TXT", " File \"NOPE.TXT\" not found.\n"},
      {"missing folder", "NOWHERE/*.TXT", " File \"NOWHERE/*.TXT\" not found.\n"},
      {"a folder", "SUB", " File \"SUB\" is a directory - nothing sent.\n"},
      {"a link to nothing", "LINK", " File \"LINK\" is not a file - nothing sent.\n"},
      {"no name maps", "*.*", " File \"*.*\" not found on disk.\n"},
  };
  for (const auto& c : cases) {
    PacketSession t;
    t.dir.MakeDir("sub");
    t.dir.Write("readme", "x");
    // The target is never created, so the link exists as an entry but leads to no file.
    std::filesystem::create_symlink(t.dir / "gone", t.dir / "link");
    ReceivingPeer peer(t);
    Send(t, c.line);
    // Not even the S may go out: the peer would otherwise wait for a transfer that never comes.
    EXPECT_EQ(t.fake.serial.sent, "") << c.what;
    EXPECT_TRUE(Has(t.Output(), c.message)) << c.what << "\n" << t.Output();
  }
}

TEST(SendCommand, AsksForTheNameWhenNoneIsGiven) {
  PacketSession t;
  // The answer to the question is queued before the command runs. The file does not exist, so the
  // test ends with the refusal and needs no peer.
  t.fake.console.lines.push_back("nope.txt");
  Send(t, "");
  EXPECT_TRUE(Has(t.Output(), " Enter name of file to be sent >")) << t.Output();
  EXPECT_TRUE(Has(t.Output(), " File \"NOPE.TXT\" not found.")) << t.Output();
}

// S and SE are both accepted as short forms of SEND. The names lead to no file, so the message is
// enough to show that the command was reached.
TEST(SendCommand, TheCommandLoopDispatchesSend) {
  FakeSession t;
  t.Type({"S NOPE.TXT", "SE NADA.TXT", "QUIT"});
  t.Run();
  EXPECT_TRUE(Has(t.Output(), " File \"NOPE.TXT\" not found.")) << t.Output();
  EXPECT_TRUE(Has(t.Output(), " File \"NADA.TXT\" not found."));
}

// SEND has to look at the word X to see whether it is AS, and then puts it back. The blank behind
// it must come back too, or the loop would read XSTATUS as one word; instead X is refused alone
// and STATUS still runs.
TEST(SendCommand, AWordLeftAfterTheNameStaysAWordOfItsOwn) {
  FakeSession t;
  t.Type({"SEND NOFILE.TXT X STATUS", "QUIT"});
  t.Run();
  EXPECT_TRUE(Has(t.Output(), " File \"NOFILE.TXT\" not found.\n"
                              "Invalid Command >>>>>  X <<<<<\n")) << t.Output();
  EXPECT_FALSE(Has(t.Output(), "XSTATUS"));
  EXPECT_TRUE(Has(t.Output(), "Baud")) << t.Output();  // STATUS ran
}

TEST(SendCommand, FileThatCannotBeOpenedAbortsWithAnErrorPacket) {
  PacketSession t;
  t.dir.Write("gone.txt", "soon removed");
  ReceivingPeer peer(t);
  peer.script = [&](ReceivingPeer&, const Seen& p) -> std::optional<std::string> {
    // At the S the name has already been found but the file is not open yet, so removing it now
    // makes the open fail in the middle of a session the peer has joined.
    if (p.type == 'S') std::filesystem::remove(t.dir / "gone.txt");
    return std::nullopt;
  };
  Send(t, "GONE.TXT");
  // The peer answered the S and is waiting for a file, so it must be told with an E. No F went
  // out, because the file is opened first.
  EXPECT_EQ(peer.Types(), "SE");
  EXPECT_EQ(peer.packets[1].seq, 0);
  EXPECT_EQ(peer.packets[1].data, "Send file abort");
  EXPECT_EQ(Row(t, 8), At10("Unable to open file gone.txt - result 2"));
  EXPECT_EQ(Row(t, 9), At10("SENDing files ABORTED"));
  EXPECT_FALSE(Has(t.Output(), "completed OK"));
}

TEST(SendCommand, FileThatEndsEarlyAbortsInsteadOfEndingOk) {
  PacketSession t;
  t.dir.Write("big.dat", Letters(30000));
  ReceivingPeer peer(t);
  peer.script = [&](ReceivingPeer&, const Seen& p) -> std::optional<std::string> {
    // Number 2 is the first D, after S and F as 0 and 1. The first buffer has been read by then,
    // so the cut shows at the next read. The number returns after 64 packets, and cutting to 100
    // again changes nothing.
    if (p.type == 'D' && p.seq == 2) std::filesystem::resize_file(t.dir / "big.dat", 100);
    return std::nullopt;
  };
  Send(t, "BIG.DAT");
  // What the 10240-byte buffer held went out; then the file had nothing more.
  EXPECT_EQ(peer.Count('Z'), 0);
  EXPECT_EQ(peer.Types().back(), 'E');
  // Integer division on purpose: 10240 / 87 is 117 whole packets, 10179 bytes. The other 61 bytes
  // were waiting in a packet that was never full, and it is dropped when the read fails.
  EXPECT_EQ(peer.files[0], Letters(10240 / 87 * 87));  // the packet being filled stays back
  EXPECT_EQ(Row(t, 8), At10("Error reading file big.dat after 10240 of 30000 bytes"));
  EXPECT_EQ(Row(t, 9), At10("SENDing files ABORTED"));
  EXPECT_FALSE(Has(t.Output(), "completed OK"));
}

TEST(SendCommand, ShortFileEndingEarlyAborts) {
  PacketSession t;
  t.dir.Write("s.dat", Letters(50));
  ReceivingPeer peer(t);
  peer.script = [&](ReceivingPeer&, const Seen& p) -> std::optional<std::string> {
    // The size of 50 was noted when the file was found. The read then yields 20 bytes, too few to
    // fill a packet, so the abort comes before a single D.
    if (p.type == 'S') std::filesystem::resize_file(t.dir / "s.dat", 20);  // before it is opened
    return std::nullopt;
  };
  Send(t, "S.DAT");
  EXPECT_EQ(peer.Types(), "SFE");
  EXPECT_EQ(Row(t, 8), At10("Error reading file s.dat after 20 of 50 bytes"));
  EXPECT_FALSE(Has(t.Output(), "completed OK"));
}

TEST(SendCommand, FileTooLargeForTheCountsIsRefused) {
  PacketSession t;
  t.dir.Write("huge.dat", "");
  // 3,000,000,000 is above 2,147,483,647, the largest signed 32-bit number. Resizing gives the
  // file that length without writing its data. The refusal comes after the S was answered, so the
  // peer gets an E as well as the message on row 8.
  std::filesystem::resize_file(t.dir / "huge.dat", 3'000'000'000ull);  // sparse
  ReceivingPeer peer(t);
  Send(t, "HUGE.DAT");
  EXPECT_EQ(peer.Types(), "SE");
  EXPECT_EQ(Row(t, 8), At10("File huge.dat is too large to send"));
}

// --- the peer's other answers ---

struct ReplyCase {
  const char* what;
  ReceivingPeer::Script script;
  std::string types;
  // A file that is started again after an R has two entries, the broken one first.
  std::vector<std::string> files;  // as received, per F
  std::string row9;
  int retries;
  std::string a_line;  // how a.txt is reported when its Z goes out; "" when it does not
  std::string error_text = "Send file abort";  // of the E this side sends last, if it does
};

std::optional<std::string> Normal() { return std::nullopt; }
const std::string kWhole = " has been sent as ", kPartial = " Partially sent as ";

TEST(SendCommand, PeerAnswers) {
  // Builds a script that gives its special answer to the first packet with this type and number
  // and the usual one to the rest. The flag is shared on the heap because the script is copied and
  // its captures are read-only. Without it a repeated packet would meet the same trouble again,
  // and the R case would start over without end.
  auto once = [](char type, int seq, std::function<std::string(ReceivingPeer&, const Seen&)> answer) {
    auto done = std::make_shared<bool>(false);
    return [=](ReceivingPeer& p, const Seen& s) -> std::optional<std::string> {
      if (*done || s.type != type || s.seq != seq) return Normal();
      *done = true;
      return answer(p, s);
    };
  };
  // Two hundred letters go as 87, 87 and 26. The numbers the cases use follow from that: S 0, F 1,
  // D 2 to 4, Z 5, and then the second file from F 6.
  const std::string a = Letters(200), b = "second file";
  // An ACK for the packet before is passed over once while the wait goes on, so a right one behind
  // it costs no retry; a second one counts as a refusal. X ends the file and Z the batch. On the
  // last D there is nothing left to cut, so the file still counts as whole, and after X the batch
  // even ends as completed.
  const ReplyCase cases[] = {
      {"NAK of the first D, once", once('D', 2, [](ReceivingPeer&, const Seen& s) { return wire::Packet(s.seq, 'N', ""); }),
       "SFDDDDZFDZB", {a, b}, "Sending FILEs completed OK ", 1, kWhole},
      {"silence after the F, once", once('F', 1, [](ReceivingPeer&, const Seen&) { return std::string(); }),
       "SFFDDDZFDZB", {a, b}, "Sending FILEs completed OK ", 1, kWhole},
      {"damaged ACK, once", once('D', 3, [](ReceivingPeer& p, const Seen& s) {
         std::string ack = p.Ack(s.seq);
         // One flipped bit makes the reply fail its check, so it must be treated as no valid
         // answer and the D goes again.
         ack[ack.size() - 2] ^= 1;
         return ack;
       }),
       "SFDDDDZFDZB", {a, b}, "Sending FILEs completed OK ", 1, kWhole},
      {"an ACK of the wrong number, then the right one", once('D', 2, [](ReceivingPeer& p, const Seen& s) {
         return p.Ack(s.seq - 1) + p.Ack(s.seq);
       }),
       "SFDDDZFDZB", {a, b}, "Sending FILEs completed OK ", 0, kWhole},
      {"the ACK of the one before, twice: refused, sent again", once('D', 3, [](ReceivingPeer& p, const Seen& s) {
         return p.Ack(s.seq - 1) + p.Ack(s.seq - 1);
       }),
       "SFDDDDZFDZB", {a, b}, "Sending FILEs completed OK ", 1, kWhole},
      {"the ACK of the one before, then silence", once('D', 3, [](ReceivingPeer& p, const Seen& s) {
         return p.Ack(s.seq - 1);
       }),
       "SFDDDDZFDZB", {a, b}, "Sending FILEs completed OK ", 1, kWhole},
      {"X: stop this file", once('D', 2, [](ReceivingPeer& p, const Seen& s) { return p.Ack(s.seq, "X"); }),
       "SFDZFDZB", {a.substr(0, 87), b}, "Sending FILEs terminated due to manual Interruption ", 0, kPartial},
      {"Z: stop the batch", once('D', 2, [](ReceivingPeer& p, const Seen& s) { return p.Ack(s.seq, "Z"); }),
       "SFDZB", {a.substr(0, 87)}, "Sending FILEs terminated due to manual Interruption ", 0, kPartial},
      {"X on the ACK of the F", once('F', 1, [](ReceivingPeer& p, const Seen& s) { return p.Ack(s.seq, "X"); }),
       "SFZFDZB", {"", b}, "Sending FILEs terminated due to manual Interruption ", 0, kPartial},
      {"Z on the last D: the file is whole, the batch stops", once('D', 4, [](ReceivingPeer& p, const Seen& s) {
         return p.Ack(s.seq, "Z");
       }),
       "SFDDDZB", {a}, "Sending FILEs terminated due to manual Interruption ", 0, kWhole},
      {"X on the last D: the file is whole, the batch goes on", once('D', 4, [](ReceivingPeer& p, const Seen& s) {
         return p.Ack(s.seq, "X");
       }),
       "SFDDDZFDZB", {a, b}, "Sending FILEs completed OK ", 0, kWhole},
      {"E: the peer gives up", once('D', 3, [](ReceivingPeer&, const Seen& s) {
         return wire::Packet(s.seq, 'E', "Disk full");
       }),
       "SFDDE", {a.substr(0, 174)}, "SENDing files ABORTED", 0, ""},
      {"an unexpected type: the screen and the peer are told", once('D', 2, [](ReceivingPeer&, const Seen& s) {
         return wire::Packet(s.seq, 'D', "?");
       }),
       "SFDE", {a.substr(0, 87)}, "SENDing files ABORTED", 0, "", "Protocol error - Unexpected reply type D"},
      {"R: start again", once('D', 3, [](ReceivingPeer&, const Seen& s) { return wire::Packet(s.seq, 'R', ""); }),
       "SFDDSFDDDZFDZB", {a.substr(0, 174), a, b}, "Sending FILEs completed OK ", 0, kWhole},
  };
  for (const auto& c : cases) {
    PacketSession t;
    t.dir.Write("a.txt", a);
    t.dir.Write("b.txt", b);
    ReceivingPeer peer(t);
    peer.script = c.script;
    // The pattern matches a.txt and b.txt and nothing else, so each case shows what happens to the
    // file after the disturbed one.
    Send(t, "?.TXT");
    EXPECT_EQ(peer.Types(), c.types) << c.what;
    EXPECT_EQ(peer.files, c.files) << c.what;
    EXPECT_EQ(Row(t, 9), At10(c.row9)) << c.what;
    EXPECT_EQ(t.ws().RetryCount, c.retries) << c.what;
    EXPECT_FALSE(peer.bad_check) << c.what;
    if (!c.a_line.empty()) {
      // A file the peer stopped is never reported as sent whole.
      EXPECT_TRUE(Has(t.Output(), "File a.txt" + c.a_line + "A.TXT")) << c.what << "\n" << t.Output();
      const std::string other = c.a_line == kWhole ? kPartial : kWhole;
      EXPECT_FALSE(Has(t.Output(), "File a.txt" + other + "A.TXT")) << c.what;
    }
    if (c.types.back() == 'E') {
      EXPECT_EQ(peer.packets.back().data, c.error_text) << c.what;
      EXPECT_EQ(peer.packets.back().seq, 0) << c.what;
      // Both sides are compared as yes or no: the protocol error must be on the screen when it was
      // sent to the peer, and absent when the plain abort text went.
      EXPECT_EQ(Has(t.Output(), " Protocol error - "), c.error_text != "Send file abort") << c.what;
    }
  }
}

// A long-packet transfer to a receiver that refuses one D packet by
// re-acknowledging the packet before it, as a noisy line makes it do.
struct RefusedData {
  // The order of these members matters: the peer is built on the session, so the session has to
  // come first.
  PacketSession t;
  std::string content = AllBytes(24000);
  // The long limit is 42 * 95 + 10 = 4000, the same as the packet size set for this side below.
  ReceivingPeer peer{t, std::string("~* @-#Y2~") + "\" " + wire::tochar(42) + wire::tochar(10)};

  // The whole transfer runs inside the constructor. The tests that build this object only look at
  // what the session and the peer recorded.
  RefusedData(int refused_seq, int refused_times = 1) {
    t.dir.Write("noise.bin", content);
    t.st().PacketSize = 4000;
    t.st().CheckType = '2';
    peer.strict = true;
    // Shared on the heap because the peer holds a copy of the function and its captures are
    // read-only. It counts down, so with two refusals the first resend is refused as well.
    auto left = std::make_shared<int>(refused_times);
    peer.damage = [=](const Seen& p) {
      if (p.type != 'D' || p.seq != refused_seq || *left == 0) return false;
      --*left;
      return true;
    };
    Send(t, "NOISE.BIN");
  }

  // Every packet sent again is the same characters as the one before it.
  void ExpectResendsUnchanged() const {
    int resends = 0;
    for (std::size_t i = 1; i < peer.packets.size(); ++i) {
      // A packet with the number and type of the one before it is a resend. New packets always
      // differ in number from their neighbour, so the others are skipped.
      if (peer.packets[i].seq != peer.packets[i - 1].seq || peer.packets[i].type != peer.packets[i - 1].type) continue;
      ++resends;
      EXPECT_EQ(peer.frames[i].size(), peer.frames[i - 1].size()) << "packet " << i;
      EXPECT_TRUE(peer.frames[i] == peer.frames[i - 1]) << "packet " << i << " differs from the one it repeats";
    }
    // Without a resend the loop would have compared nothing and passed.
    EXPECT_GT(resends, 0);
  }
};

TEST(SendCommand, RefusedDataPacketIsSentAgainUnchangedAndNothingIsLost) {
  // Refused once, the resend gets through; refused twice, the resend is
  // refused as well and must be sent yet again.
  for (auto [seq, times] : {std::pair{2, 1}, std::pair{4, 1}, std::pair{5, 2}, std::pair{3, 3}}) {
    RefusedData r(seq, times);
    // Packet 3 is a D in every pair: the second D, or the resend of the first when number 2 is
    // refused. More than 3900 characters can only be a long packet.
    EXPECT_GT(r.peer.frames[3].size(), 3900u) << "long packets in use";
    ASSERT_EQ(r.peer.files.size(), 1u) << seq;
    EXPECT_TRUE(r.peer.files[0] == r.content) << seq << ": " << r.peer.files[0].size() << " bytes arrived";
    // The peer must have refused exactly the packets it was told to. More would mean that a resend
    // reached it with contents that no longer matched their check.
    EXPECT_EQ(r.peer.rejected, times) << seq << ": the peer refused packets that were not damaged";
    EXPECT_FALSE(r.peer.bad_check) << seq;
    r.ExpectResendsUnchanged();
    EXPECT_EQ(Row(r.t, 9), At10("Sending FILEs completed OK ")) << seq;
    // Every D number goes out, in order, none skipped.
    int last = -1;
    // Walks the D packets in the order sent. A number may repeat, which is a resend, or go up by
    // one, with 0 after 63; a gap would be lost data.
    for (const Seen& p : r.peer.packets)
      if (p.type == 'D') {
        if (last >= 0 && p.seq != last) {
          EXPECT_EQ(p.seq, (last + 1) % 64) << seq;
        }
        last = p.seq;
      }
  }
}

TEST(SendCommand, DamagedReplyDoesNotChangeTheResend) {
  // Line noise can turn the type letter of a reply into one that picks the
  // 1-character check; the packet is refused, and must leave no trace.
  for (char garbled : {'S', 'I', 'R', 'Q'}) {
    PacketSession t;
    const std::string content = AllBytes(3000);
    t.dir.Write("a.bin", content);
    t.st().CheckType = '2';
    ReceivingPeer peer(t, "~* @-#Y2~");
    peer.strict = true;
    bool done = false;
    peer.script = [&](ReceivingPeer& p, const Seen& s) -> std::optional<std::string> {
      if (done || s.type != 'D' || s.seq != 4) return std::nullopt;
      done = true;
      std::string reply = p.Ack(s.seq);
      // Mark, length and number come first, so index 3 is the type letter.
      reply[3] = garbled;  // the check no longer matches
      return reply;
    };
    Send(t, "A.BIN");
    ASSERT_EQ(peer.files.size(), 1u) << garbled;
    EXPECT_TRUE(peer.files[0] == content) << garbled;
    EXPECT_EQ(peer.rejected, 0) << garbled;
    EXPECT_FALSE(peer.bad_check) << garbled;
    EXPECT_EQ(t.ws().RetryCount, 1) << garbled;
    // With S, F and D 2 and 3 before it, the D whose reply was garbled is packet 4 and its resend
    // packet 5. Both must exist before they are compared.
    ASSERT_GE(peer.packets.size(), 6u);
    EXPECT_EQ(peer.packets[5].seq, 4) << garbled;
    EXPECT_EQ(peer.frames[5], peer.frames[4]) << garbled << ": the resend differs";
    EXPECT_EQ(Row(t, 9), At10("Sending FILEs completed OK ")) << garbled;
  }
}

TEST(SendCommand, PeerErrorTextIsShown) {
  PacketSession t;
  t.dir.Write("a.txt", "x");
  ReceivingPeer peer(t);
  peer.script = [](ReceivingPeer&, const Seen& s) -> std::optional<std::string> {
    if (s.type == 'F') return wire::Packet(s.seq, 'E', "Disk full");
    return std::nullopt;
  };
  // The peer's own E ends the transfer during the F, and this side still closes with an E of its
  // own, hence SFE.
  Send(t, "A.TXT");
  EXPECT_TRUE(Has(t.Output(), " \n Error Packet >>>> Disk full\n")) << t.Output();
  EXPECT_EQ(peer.Types(), "SFE");
}

TEST(SendCommand, SilentPeerExhaustsTheRetriesInVirtualTime) {
  PacketSession t;
  t.dir.Write("a.txt", "x");
  ReceivingPeer peer(t);
  peer.script = [](ReceivingPeer&, const Seen& s) -> std::optional<std::string> {
    if (s.type == 'F') return std::string();  // never answers the F
    return std::nullopt;
  };
  Send(t, "A.TXT");
  // The first F and ten resends make eleven. Every wait that runs out adds a retry, so the count
  // reaches 11 after the last F, and the command then gives up with an E and sends no twelfth F.
  EXPECT_EQ(peer.Types(), "S" + std::string(11, 'F') + "E");
  EXPECT_EQ(t.ws().RetryCount, 11);
  EXPECT_EQ(Row(t, 5), At10(" Number of Retries      = 11  retries exhausted "));
  EXPECT_EQ(Row(t, 9), At10("SENDing files ABORTED"));
  // Eleven waits of the peer's 10 seconds, on the virtual clock only.
  EXPECT_GE(t.fake.clock.NowMs(), 11 * 9000);
  // The clock moves only as far as the waits ask. The upper bound leaves five seconds for all
  // else, less than one more wait of ten would take.
  EXPECT_LE(t.fake.clock.NowMs(), 11 * 10000 + 5000);
}

// A peer that asks for a time-out of 0 is waited for as long as this side's
// own time-out: it answers every packet, one of them two seconds late.
TEST(SendCommand, PeerTimeOutOfZeroMeansOurOwn) {
  PacketSession t;
  t.dir.Write("a.txt", Letters(300));
  // The second character is a blank, 32 - 32 = 0, which asks for a time-out of no seconds at all.
  ReceivingPeer peer(t, "~  @-#Y1~");
  peer.script = [&t](ReceivingPeer& p, const Seen& s) -> std::optional<std::string> {
    if (s.type != 'D' || s.seq != 3) return std::nullopt;
    // The right ACK is queued two seconds ahead and the empty string below keeps the peer from
    // answering at once. If the 0 were taken as it is, the wait would be over before that and D 3
    // would go twice. The 300 letters need four D packets: three of 87 and one of 39.
    t.fake.serial.Arrive(p.Ack(s.seq), t.fake.clock.NowMs() + 2000);
    return std::string();
  };
  Send(t, "A.TXT");
  EXPECT_EQ(peer.Types(), "SFDDDDZB");
  EXPECT_EQ(peer.files, std::vector<std::string>{Letters(300)});
  EXPECT_EQ(t.ws().RetryCount, 0);
  EXPECT_EQ(t.ws().PeerTimeout, t.st().Timeout);
  EXPECT_EQ(Row(t, 9), At10("Sending FILEs completed OK "));
}

// Keys that are no interrupt key, typed while a reply is awaited, are
// dropped: no packet goes twice and nothing is cut.
TEST(SendCommand, StrayKeysNeverDisturbTheTransfer) {
  const Key keys[] = {{'q', 16}, {28, 43} /* Ctrl-\\ */, {13, 28}, {27, 1}, {0, 59} /* F1 */};
  for (const Key& k : keys) {
    PacketSession t;
    // Out of line mode the transfer looks at single keys. In line mode they would be left for the
    // next command and the test would show nothing.
    t.fake.console.line_mode = false;
    t.dir.Write("a.txt", Letters(300));
    ReceivingPeer peer(t);
    peer.script = [&](ReceivingPeer&, const Seen&) -> std::optional<std::string> {
      // Pushed at every packet from S to B, so each kind of wait meets the key.
      t.fake.console.PushKey(k, t.fake.clock.NowMs() + 5);  // before the reply, 10 ms on
      return std::nullopt;
    };
    Send(t, "A.TXT");
    EXPECT_EQ(peer.Types(), "SFDDDDZB") << int{k.ch};
    EXPECT_EQ(peer.files, std::vector<std::string>{Letters(300)}) << int{k.ch};
    EXPECT_EQ(t.ws().RetryCount, 0) << int{k.ch};
    EXPECT_EQ(t.ws().KeyInterrupt, InterruptNone) << int{k.ch};
    EXPECT_EQ(Row(t, 9), At10("Sending FILEs completed OK ")) << int{k.ch};
    // The keys must have been taken and dropped, or they would turn up at the prompt afterwards.
    EXPECT_TRUE(t.fake.console.keys.empty()) << int{k.ch};
  }
}

// A file that grew after it was found: what it held then goes, and the
// screen says the file changed instead of calling the batch complete.
struct GrowCase {
  const char* what;
  std::vector<std::string> grows;  // files that get longer once their F is out
  std::string row9;
};

TEST(SendCommand, FileThatGrewWhileSentIsNotReportedComplete) {
  const std::string a = Letters(300), b = "second";
  const GrowCase cases[] = {
      {"the only file of two that grows", {"a.txt"}, "Sending FILEs ended - a file changed while being sent "},
      {"the last file grows", {"b.txt"}, "Sending FILEs ended - a file changed while being sent "},
      {"none grows", {}, "Sending FILEs completed OK "},
  };
  for (const auto& c : cases) {
    PacketSession t;
    t.dir.Write("a.txt", a);
    t.dir.Write("b.txt", b);
    ReceivingPeer peer(t);
    std::vector<std::string> row8_at_z;
    peer.script = [&](ReceivingPeer&, const Seen& s) -> std::optional<std::string> {
      if (s.type == 'F') {
        const std::string name = s.data == "A.TXT" ? "a.txt" : "b.txt";
        // The F goes out after the size was noted, so the file gets longer between being found and
        // being read to its end. The new contents begin with the old ones, which lets the test
        // tell exactly which bytes went.
        if (std::find(c.grows.begin(), c.grows.end(), name) != c.grows.end())
          t.dir.Write(name, (name == "a.txt" ? a : b) + "more lines written since");
      }
      // Row 8 is read at each Z because the second file writes its own line over that of the
      // first.
      if (s.type == 'Z') row8_at_z.push_back(Row(t, 8));
      return std::nullopt;
    };
    Send(t, "*.TXT");
    EXPECT_EQ(peer.files, (std::vector<std::string>{a, b})) << c.what;  // what each held when it was found
    ASSERT_EQ(row8_at_z.size(), 2u) << c.what;
    const bool a_grew = !c.grows.empty() && c.grows[0] == "a.txt";
    const bool b_grew = !c.grows.empty() && c.grows[0] == "b.txt";
    EXPECT_EQ(row8_at_z[0], a_grew ? At10("File a.txt changed while sent: its first 300 Bytes went as A.TXT")
                                   : At10("File a.txt has been sent as A.TXT" + std::string(30, ' ')))
        << c.what;
    EXPECT_EQ(row8_at_z[1], b_grew ? At10("File b.txt changed while sent: its first 6 Bytes went as B.TXT")
                                   : At10("File b.txt has been sent as B.TXT" + std::string(30, ' ')))
        << c.what;
    EXPECT_EQ(Row(t, 9), At10(c.row9)) << c.what;
    // One changed file is enough to spoil the result of the batch, even when the file after it
    // went whole.
    EXPECT_EQ(Has(t.Output(), "completed OK"), c.grows.empty()) << c.what;
  }
}

// The answer to the S begins with the peer's packet length as a character, and in data an X or Z
// at that place would ask to stop. Here they are lengths: X is 88 - 32 = 56 and Z is 90 - 32 = 58,
// which leave 49 and 51 characters of data per packet.
TEST(SendCommand, MaxlOfXOrZIsNoRequestToStop) {
  for (char maxl : {'X', 'Z'}) {
    PacketSession t;
    t.dir.Write("a.txt", Letters(300));
    ReceivingPeer peer(t, std::string(1, maxl) + "* @-#Y1~");
    Send(t, "A.TXT");
    EXPECT_EQ(peer.files, std::vector<std::string>{Letters(300)}) << maxl;
    EXPECT_EQ(t.st().RemotePacketSize, maxl - 32);
    for (const Seen& p : peer.packets)
      if (p.type == 'D') {
        EXPECT_LE(p.data.size(), static_cast<std::size_t>(maxl - 32 - 7)) << maxl;
      }
    EXPECT_EQ(Row(t, 9), At10("Sending FILEs completed OK ")) << maxl;
  }
}

// --- interrupt keys, pressed while the first D of two files is awaited ---

struct KeyCase {
  std::uint8_t key;
  std::string types;
  std::vector<std::string> files;
  std::string row8, row9;
};

TEST(SendCommand, InterruptKeys) {
  const std::string a = Letters(300), b = "second";
  // The keys are Ctrl-X (24), Ctrl-Z (26), Ctrl-E (5) and Ctrl-C (3). For the first two the second
  // D is the same packet sent again, which is why the peer holds just 87 bytes; the file or the
  // batch is ended after that.
  const KeyCase cases[] = {
      {24, "SFDDZFDZB", {a.substr(0, 87), b}, "File b.txt has been sent as B.TXT" + std::string(30, ' '),
       "Sending FILEs completed OK "},
      {26, "SFDDZB", {a.substr(0, 87)}, "File a.txt Partially sent as A.TXT" + std::string(30, ' '),
       "Sending FILEs terminated due to manual Interruption "},
      // Ctrl-E and Ctrl-C act on the wait they end: no resend first, and
      // an E packet takes the peer out of the file.
      {5, "SFDE", {a.substr(0, 87)}, "", "SENDing files ABORTED"},
      {3, "SFDE", {a.substr(0, 87)}, "File a.txt Partially sent as A.TXT" + std::string(30, ' '),
       "Sending FILEs terminated due to manual Interruption "},
  };
  for (const auto& c : cases) {
    PacketSession t;
    t.fake.console.line_mode = false;
    t.dir.Write("a.txt", a);
    t.dir.Write("b.txt", b);
    ReceivingPeer peer(t);
    std::vector<std::string> row8_seen;
    peer.script = [&](ReceivingPeer&, const Seen& s) -> std::optional<std::string> {
      // The packet is already counted when the script sees it, so a count of 1 means its first
      // sending. The resend has the same number and must not press the key again.
      if (s.type == 'D' && s.seq == 2 && peer.Count('D') == 1) t.fake.console.PushKey({c.key, 0}, t.fake.clock.NowMs());
      // After Ctrl-X the second file overwrites row 8, so the line about a.txt is kept from the
      // first Z.
      if (s.type == 'Z' && peer.Count('Z') == 1) row8_seen.push_back(Row(t, 8));
      return std::nullopt;
    };
    Send(t, "*.TXT");
    EXPECT_EQ(peer.Types(), c.types) << int{c.key};
    EXPECT_EQ(peer.files, c.files) << int{c.key};
    if (!c.row8.empty()) {
      EXPECT_EQ(Row(t, 8), At10(c.row8)) << int{c.key};
    }
    EXPECT_EQ(Row(t, 9), c.row9.empty() ? std::string(80, ' ') : At10(c.row9)) << int{c.key};
    if (c.key == 24) {
      ASSERT_EQ(row8_seen.size(), 1u);
      EXPECT_EQ(row8_seen[0], At10("File a.txt Partially sent as A.TXT" + std::string(30, ' ')));
    }
    if (c.key == 5 || c.key == 3) {
      EXPECT_EQ(peer.packets.back().data, "Send file abort");
    }
  }
}

// --- Ctrl-C and Ctrl-E while a packet other than data waits for its reply ---

struct SilentCase {
  char unanswered;  // the packet the peer never answers
  std::uint8_t key;
  std::string types;
  bool cut;  // a.txt is reported partially sent
};

// Either key ends the command with an E packet, so the peer leaves the
// transfer too; Ctrl-C says it was interrupted, Ctrl-E that it aborted.
TEST(SendCommand, CtrlCAndCtrlEEndTheWaitInEveryState) {
  // Ctrl-C at the F is the one case that reports the file as partly sent: at the S no file has
  // begun, and at the Z and the B all of its data has gone. Ctrl-E at the F aborts without that
  // line.
  const SilentCase cases[] = {
      {'S', 3, "SE", false},    {'S', 5, "SE", false},    {'F', 3, "SFE", true},      {'F', 5, "SFE", false},
      {'Z', 3, "SFDZE", false}, {'Z', 5, "SFDZE", false}, {'B', 3, "SFDZBE", false}, {'B', 5, "SFDZBE", false},
  };
  for (const auto& c : cases) {
    PacketSession t;
    t.fake.console.line_mode = false;
    t.dir.Write("a.txt", "short");
    ReceivingPeer peer(t);
    peer.script = [&](ReceivingPeer&, const Seen& p) -> std::optional<std::string> {
      if (p.type != c.unanswered) return std::nullopt;
      // The peer stays silent and the key comes one second into the wait, well before the ten
      // seconds after which the packet would be sent again.
      t.fake.console.PushKey({c.key, 0}, t.fake.clock.NowMs() + 1000);
      return std::string();
    };
    Send(t, "A.TXT");
    const std::string what = std::string(1, c.unanswered) + " then key " + std::to_string(c.key);
    EXPECT_EQ(peer.Types(), c.types) << what;
    EXPECT_EQ(t.ws().RetryCount, 0) << what;  // nothing was sent again
    // The key ended the first wait; not even one of the peer's time-outs ran out.
    EXPECT_LT(t.fake.clock.NowMs(), 5000) << what;
    EXPECT_EQ(peer.packets.back().data, "Send file abort") << what;
    EXPECT_EQ(peer.packets.back().seq, 0) << what;
    if (c.key == 5) {
      EXPECT_EQ(Row(t, 9), At10("SENDing files ABORTED")) << what;
    } else {
      EXPECT_EQ(Row(t, 9), At10("Sending FILEs terminated due to manual Interruption ")) << what;
      EXPECT_FALSE(Has(t.Output(), "ABORTED")) << what;
    }
    EXPECT_FALSE(Has(t.Output(), "completed OK")) << what;
    if (c.cut) {
      EXPECT_EQ(Row(t, 8), At10("File a.txt Partially sent as A.TXT" + std::string(30, ' '))) << what;
    }
  }
}

// --- beside the progress screen: the key hint and the meter ---

TEST(SendCommand, KeyHintAndMeterStandOnRowsOfTheirOwn) {
  for (bool typed_keys : {true, false}) {
    PacketSession t;
    t.fake.console.line_mode = !typed_keys;
    // Forty full packets, so the counts on the screen can be checked against the packet's place in
    // the list.
    const std::size_t size = 87 * 40;
    t.dir.Write("a.txt", Letters(size));
    ReceivingPeer peer(t);
    std::vector<std::string> hint, meter, count;
    peer.script = [&](ReceivingPeer&, const Seen& p) -> std::optional<std::string> {
      if (p.type != 'D') return std::nullopt;
      hint.push_back(Row(t, 1));
      meter.push_back(Row(t, 3));
      count.push_back(Row(t, 4));
      return std::nullopt;
    };
    Send(t, "A.TXT");
    const std::string mode = typed_keys ? "keys" : "pipe";
    ASSERT_EQ(meter.size(), 40u) << mode;
    std::set<std::string> meters;
    for (std::size_t i = 0; i < meter.size(); ++i) {
      // The hint is shown when the keys are read one by one. With piped lines they would not
      // interrupt anything, and the row stays blank.
      EXPECT_EQ(hint[i], typed_keys ? At10("Keys: Ctrl-X file, Ctrl-Z batch, Ctrl-C quit, Ctrl-E abort")
                                    : std::string(80, ' '))
          << mode;
      EXPECT_EQ(count[i], At10(" Number of Packets Sent = " + std::to_string(i + 1))) << mode;
      // The bytes shown are those of a packet already filled.
      std::size_t done = 0;
      // The blank at the start of the format skips the nine blanks before the text.
      ASSERT_EQ(std::sscanf(meter[i].c_str(), " Transferred %zu of 3480 Bytes", &done), 1) << meter[i];
      EXPECT_EQ(done % 87, 0u) << meter[i];
      // The meter may lag behind the packets because it is not written for each of them, but it
      // must not run ahead of the data sent so far.
      EXPECT_LE(done, 87 * (i + 1)) << meter[i];
      meters.insert(meter[i]);
    }
    EXPECT_GT(meters.size(), 2u) << mode;  // it moves on during the transfer
    // The progress screen's own lines, where they always stand.
    EXPECT_EQ(Row(t, 2), At10(" Sending file a.txt as A.TXT" + std::string(35, ' '))) << mode;
    EXPECT_EQ(Row(t, 5), At10(" Number of Retries      = 0")) << mode;
    EXPECT_EQ(Row(t, 6), At10(" File size 3480 Bytes")) << mode;
    EXPECT_EQ(Row(t, 7), At10(" Amount Transmitted     = 100 %   ")) << mode;
    EXPECT_EQ(Row(t, 8), At10("File a.txt has been sent as A.TXT" + std::string(30, ' '))) << mode;
    EXPECT_EQ(Row(t, 9), At10("Sending FILEs completed OK ")) << mode;
    EXPECT_EQ(Row(t, 3).rfind(std::string(9, ' ') + "Transferred 3480 of 3480 Bytes at ", 0), 0u) << Row(t, 3);
    // A transcript gets the meter a few times a second, not once a packet.
    const int written = t.OutputCount("Transferred ");
    // The number of writes is limited by the virtual time that passed, divided by the interval,
    // and two more; it also has to stay below the number of packets.
    EXPECT_LE(written, t.fake.clock.NowMs() / kMeterIntervalMs + 2) << mode << " " << t.fake.clock.NowMs();
    EXPECT_LT(written, 40) << mode;
  }
}

// --- after the transfer: the prompt on a fresh line below all of it ---

void TypeKeys(PacketSession& t, std::string_view text, std::int64_t at_ms = 0) {
  // All characters get the same arrival time and are read in the order of the text. The default of
  // 0 makes them available from the start.
  for (char c : text) t.fake.console.PushKey({static_cast<std::uint8_t>(c), 0}, at_ms);
}

struct PromptCase {
  const char* what;
  // Takes the session as an argument because the table is built before any session exists; the
  // loop below binds the current one.
  std::function<std::optional<std::string>(PacketSession&, ReceivingPeer&, const Seen&)> script;
  std::string row9;
};

TEST(SendCommand, PromptStartsBelowTheLastLineWritten) {
  const PromptCase cases[] = {
      {"completed", nullptr, "Sending FILEs completed OK "},
      // The retries line has no line end: the prompt once came right below it.
      {"Ctrl-C during the resends of the F",
       [](PacketSession& t, ReceivingPeer&, const Seen& p) -> std::optional<std::string> {
         if (p.type != 'F') return std::nullopt;
         // One retry counted means the first resend of the F is now waiting. The key comes a
         // second later, while the retries line is the last thing written.
         if (t.ws().RetryCount == 1) TypeKeys(t, "\x03", t.fake.clock.NowMs() + 1000);
         return std::string();
       },
       "Sending FILEs terminated due to manual Interruption "},
      {"Ctrl-Z during the data",
       [](PacketSession& t, ReceivingPeer&, const Seen& p) -> std::optional<std::string> {
         if (p.type == 'D' && p.seq == 2) TypeKeys(t, "\x1a", t.fake.clock.NowMs());
         return std::nullopt;
       },
       "Sending FILEs terminated due to manual Interruption "},
      {"the peer's error",
       [](PacketSession&, ReceivingPeer&, const Seen& p) -> std::optional<std::string> {
         if (p.type == 'D') return wire::Packet(p.seq, 'E', "No room");
         return std::nullopt;
       },
       "SENDing files ABORTED"},
      {"retries exhausted",
       [](PacketSession&, ReceivingPeer&, const Seen& p) -> std::optional<std::string> {
         if (p.type == 'F') return std::string();
         return std::nullopt;
       },
       "SENDing files ABORTED"},
  };
  for (const auto& c : cases) {
    PacketSession t;
    t.fake.console.line_mode = false;
    t.dir.Write("a.txt", Letters(300));
    ReceivingPeer peer(t);
    if (c.script) {
      peer.script = [&](ReceivingPeer& p, const Seen& seen) { return c.script(t, p, seen); };
    }
    // Typed as keys and run by the command loop, because it is the loop that writes the prompt
    // this test is about. No QUIT follows, so that prompt is the last text on the screen.
    TypeKeys(t, "SEND A.TXT\r");
    RunCommandLoop(t.session);
    const int prompt = t.LastTextRow();
    EXPECT_EQ(Row(t, prompt), PadRight("ZV-Kermit>", 80)) << c.what;
    EXPECT_NE(Row(t, prompt - 1), std::string(80, ' ')) << c.what;  // directly below
    EXPECT_EQ(Row(t, 6), At10(" File size 300 Bytes")) << c.what;
    // The result line has to survive the return to the prompt as well.
    EXPECT_EQ(Row(t, 9), c.row9.empty() ? std::string(80, ' ') : At10(c.row9)) << c.what;
    EXPECT_GE(prompt, 7) << c.what;
  }
}

TEST(SendCommand, KeysArePipedLinesWhenTheConsoleReadsLines) {
  PacketSession t;  // line mode: the queued key is the next command, not an interrupt
  t.dir.Write("a.txt", Letters(300));
  ReceivingPeer peer(t);
  // The same Ctrl-C would cut the transfer if keys were read one by one; here the file must arrive
  // whole.
  t.fake.console.PushKey({3, 0}, 0);
  Send(t, "A.TXT");
  EXPECT_EQ(peer.files, std::vector<std::string>{Letters(300)});
  EXPECT_EQ(t.ws().RetryCount, 0);
  EXPECT_EQ(Row(t, 9), At10("Sending FILEs completed OK "));
}

// --- RAW ---

TEST(SendCommand, RawTypesTheFileUntilCtrlZ) {
  PacketSession t;
  t.dir.Write("up.txt", "AB\rC\x1A" "never");
  // The echo has one bit changed, so it can be told apart from what was sent: A comes back as a,
  // and the return, 13, as 45, a dash. Seeing "ab-c" on the screen therefore proves that the
  // host's characters are shown and not the file's own.
  t.fake.serial.responder = [&](std::uint8_t b) { t.fake.serial.Arrive(std::string(1, static_cast<char>(b ^ 32)), t.fake.clock.NowMs() + 5); };
  Send(t, "UP.TXT RAW STATUS");
  // The Ctrl-Z (1A) ends the file: neither it nor the text behind it is sent, and no packet is
  // wrapped around the characters.
  EXPECT_EQ(t.fake.serial.sent, "AB\rC");
  EXPECT_EQ(t.Row(1), PadRight("       Sending File >>>>>>> up.txt <<<<<<< ", 80));
  EXPECT_EQ(t.Row(2).substr(0, 3), "ab-");  // the echo, as the host sent it
  EXPECT_EQ(t.Row(2)[3], 'c');
  EXPECT_EQ(t.session.CommandLine.str(), "STATUS");
  // Each echo ends the wait for its character after 5 ms; waiting out even one time-out of seconds
  // would go past this.
  EXPECT_LT(t.fake.clock.NowMs(), 1000);
}

TEST(SendCommand, RawWithoutEchoWaitsThePeerTimeoutPerCharacter) {
  PacketSession t;
  t.dir.Write("up.txt", "abc");
  // Nothing answers on the line, so each of the three characters waits until the time-out ends.
  // The bounds allow between one and two seconds for each, and the file still goes out whole.
  t.ws().PeerTimeout = 2;
  Send(t, "UP.TXT RAW");
  EXPECT_EQ(t.fake.serial.sent, "abc");
  EXPECT_GE(t.fake.clock.NowMs(), 3 * 1000);
  EXPECT_LE(t.fake.clock.NowMs(), 3 * 2000);
}

TEST(SendCommand, RawHalfDuplexShowsWhatItSends) {
  PacketSession t;
  t.dir.Write("up.txt", "hi");
  t.st().HalfDuplex = 1;
  Send(t, "UP.TXT RAW");
  EXPECT_EQ(t.fake.serial.sent, "hi");
  EXPECT_EQ(t.Row(2).substr(0, 3), "hi ");
  // The characters are shown by this side, so there is no echo to wait for and the clock has not
  // moved.
  EXPECT_EQ(t.fake.clock.NowMs(), 0);
}

TEST(SendCommand, RawWithIbmXonWaitsForXonAfterAnEchoedReturn) {
  PacketSession t;
  t.dir.Write("up.txt", "a\rb");
  t.st().IbmXon = 1;
  std::vector<std::int64_t> sent_at;
  t.fake.serial.responder = [&](std::uint8_t b) {
    sent_at.push_back(t.fake.clock.NowMs());
    std::string echo(1, static_cast<char>(b));
    if (b == '\r') echo += std::string("\n");  // the XON comes half a second later
    t.fake.serial.Arrive(echo, t.fake.clock.NowMs() + 5);
    // The XON (11 hex) is held back although the echo of the return is there after 5 ms. The b may
    // go out when the XON arrives and not before, which the 500 ms between the last two sendings
    // show.
    if (b == '\r') t.fake.serial.Arrive("\x11", t.fake.clock.NowMs() + 500);
  };
  Send(t, "UP.TXT RAW");
  ASSERT_EQ(sent_at.size(), 3u);
  EXPECT_GE(sent_at[2] - sent_at[1], 500);
}

}  // namespace
