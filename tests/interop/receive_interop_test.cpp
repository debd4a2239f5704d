// RECEIVE against the distribution's Kermit programs as sending peers and
// as a server, run as black boxes on the program's "cmd:" line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"
#include "test_bytes.h"

namespace {

std::string Random(std::size_t n, unsigned seed) { return LcgBytes(n, seed); }

std::string Letters(std::size_t n) { return LetterRun(n, 7); }

std::string AllBytes(int times) { return EveryByte(times); }

struct SourceFile {
  std::string name, bytes;
};

enum class PeerKind {
  GKermitSend,   // gkermit -q ARGS -s FILES
  CKermitSend,   // kermit -Y -q ARGS -s FILES
  CKermitScript, // kermit SCRIPT -Y -q, the script built from ARGS
  CKermitServer, // kermit -Y -q ARGS -x
};

struct Case {
  const char* what;
  PeerKind peer;
  std::vector<SourceFile> files;
  std::string peer_args;   // options before -s, or the script's lines
  std::string send_names;  // the names given to the sender
  std::string commands;    // the lines typed
  std::vector<SourceFile> expected;  // files in the receiving folder afterwards
  std::string transcript_has;        // beside the completion line
  int data_packets = -1;             // D packets counted on the progress screen, when checked
};

// The progress screen writes the byte count of every data packet on a line
// of its own, digits and 8 blanks.
int CountedPackets(const std::string& out) {
  int n = 0;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string_view l(out.data() + start, end - start);
    std::size_t digits = 0;
    while (digits < l.size() && std::isdigit(static_cast<unsigned char>(l[digits]))) ++digits;
    if (digits > 0 && l.substr(digits) == "        ") ++n;
    start = end + 1;
  }
  return n;
}

std::string Line(const Case& c, const TempDir& src, const TempDir& work) {
  const std::string env = "cmd:/usr/bin/env -C " + src.path() + " ";
  switch (c.peer) {
    case PeerKind::GKermitSend:
      return env + "/usr/bin/gkermit -q " + c.peer_args + " -s " + c.send_names;
    case PeerKind::CKermitSend:
      return env + "/usr/bin/kermit -Y -q " + c.peer_args + " -s " + c.send_names;
    case PeerKind::CKermitScript:
      work.Write("send.ksc", c.peer_args + "send " + c.send_names + "\nexit\n");
      return env + "/usr/bin/kermit " + (work / "send.ksc") + " -Y -q";
    case PeerKind::CKermitServer:
      return env + "/usr/bin/kermit -Y -q " + c.peer_args + " -x";
  }
  return "";
}

const std::string kRuns = std::string(3000, 'a') + std::string(2000, '\0') + "xyz" + std::string(500, '\xff');

// Names holding the prefix characters, each arriving as it is named here;
// contents without line ends, which a peer may convert in text files.
const std::vector<SourceFile> kPrefixNames = {{"a#b.txt", "one"}, {"x~y.txt", "two"}, {"c&d.txt", "three"},
                                              {"p%q.txt", "four"}};

const Case kCases[] = {
    {"gkermit: a text file", PeerKind::GKermitSend, {{"hello.txt", "hello world\nline two\n"}}, "", "hello.txt",
     "RECEIVE", {{"HELLO.TXT", "hello world\nline two\n"}}, ""},
    {"gkermit: binary through 8th-bit prefixing", PeerKind::GKermitSend, {{"bin.dat", AllBytes(4)}}, "-i", "bin.dat",
     "RECEIVE", {{"BIN.DAT", AllBytes(4)}}, ""},
    {"gkermit: 0 bytes", PeerKind::GKermitSend, {{"empty.dat", ""}}, "-i", "empty.dat", "RECEIVE",
     {{"EMPTY.DAT", ""}}, "Receiving file EMPTY.DAT as EMPTY.DAT", 0},
    {"gkermit: 1 byte", PeerKind::GKermitSend, {{"one.dat", "\x81"}}, "-i", "one.dat", "RECEIVE",
     {{"ONE.DAT", "\x81"}}, "\n1\n0\n1        \nTransferred 1 Bytes at ", 1},
    {"gkermit: exactly one packet of data", PeerKind::GKermitSend, {{"full.txt", Letters(88)}}, "-i", "full.txt",
     "RECEIVE", {{"FULL.TXT", Letters(88)}}, "\n1\n0\n88        \nTransferred 88 Bytes at ", 1},
    {"gkermit: one byte past a packet", PeerKind::GKermitSend, {{"over.txt", Letters(89)}}, "-i", "over.txt",
     "RECEIVE", {{"OVER.TXT", Letters(89)}}, "\n2\n0\n89        \nTransferred 89 Bytes at ", 2},
    {"gkermit: many packets", PeerKind::GKermitSend, {{"many.dat", Random(6000, 7)}}, "-i", "many.dat", "RECEIVE",
     {{"MANY.DAT", Random(6000, 7)}}, ""},
    {"gkermit: runs of repeated bytes", PeerKind::GKermitSend, {{"runs.dat", kRuns}}, "-i", "runs.dat", "RECEIVE",
     {{"RUNS.DAT", kRuns}}, ""},
    {"gkermit: packets of 4000", PeerKind::GKermitSend, {{"big.dat", Random(12000, 3)}}, "-i", "big.dat",
     "SET PACKETSIZE 4000\nRECEIVE", {{"BIG.DAT", Random(12000, 3)}}, ""},
    {"gkermit: a batch", PeerKind::GKermitSend,
     {{"a.txt", "first\n"}, {"b.dat", Random(700, 1)}, {"c.txt", ""}}, "-i", "a.txt b.dat c.txt", "RECEIVE",
     {{"A.TXT", "first\n"}, {"B.DAT", Random(700, 1)}, {"C.TXT", ""}}, ""},
    {"gkermit: names with prefix characters", PeerKind::GKermitSend, kPrefixNames, "-P",
     "a#b.txt x~y.txt c&d.txt p%q.txt", "RECEIVE", kPrefixNames, ""},
    {"gkermit: every byte unprefixed without parity", PeerKind::GKermitSend, {{"bin.dat", AllBytes(4)}}, "-i",
     "bin.dat", "PARMS\nSET NONE BIT8QUOTE N\nRECEIVE\nSTATUS", {{"BIN.DAT", AllBytes(4)}},
     "Bit8Quote =    | use"},
    {"C-Kermit: binary", PeerKind::CKermitSend, {{"bin.dat", AllBytes(3)}}, "-i", "bin.dat", "RECEIVE",
     {{"BIN.DAT", AllBytes(3)}}, ""},
    {"C-Kermit: a wild-card batch", PeerKind::CKermitSend,
     {{"X1.TXT", "one\n"}, {"X2.TXT", Random(300, 9)}, {"Y.BIN", "not sent"}}, "-i", "X*.TXT", "RECEIVE",
     {{"X1.TXT", "one\n"}, {"X2.TXT", Random(300, 9)}}, ""},
    {"C-Kermit: block check 1", PeerKind::CKermitScript, {{"c1.dat", Random(2000, 11)}},
     "set block-check 1\nset file type binary\n", "c1.dat", "RECEIVE", {{"C1.DAT", Random(2000, 11)}}, ""},
    {"C-Kermit: block check 2", PeerKind::CKermitScript, {{"c2.dat", Random(2000, 12)}},
     "set block-check 2\nset file type binary\n", "c2.dat", "RECEIVE", {{"C2.DAT", Random(2000, 12)}}, ""},
    {"C-Kermit: block check 3", PeerKind::CKermitScript, {{"c3.dat", Random(2000, 13)}},
     "set block-check 3\nset file type binary\n", "c3.dat", "RECEIVE", {{"C3.DAT", Random(2000, 13)}}, ""},
    {"C-Kermit: packets of 4000", PeerKind::CKermitScript, {{"long.dat", Random(9000, 14)}},
     "set file type binary\n", "long.dat", "SET PACKETSIZE 4000\nRECEIVE", {{"LONG.DAT", Random(9000, 14)}}, ""},
    {"C-Kermit: names with prefix characters", PeerKind::CKermitScript, kPrefixNames, "set file names literal\n",
     "*.txt", "RECEIVE", kPrefixNames, ""},
    {"C-Kermit: every byte unprefixed without parity", PeerKind::CKermitSend, {{"bin.dat", AllBytes(4)}}, "-i",
     "bin.dat", "PARMS\nSET NONE BIT8QUOTE N\nRECEIVE\nSTATUS", {{"BIN.DAT", AllBytes(4)}},
     "Bit8Quote =    | use"},
    {"C-Kermit: every byte unprefixed with CRC", PeerKind::CKermitScript, {{"crc8.dat", AllBytes(4)}},
     "set block-check 3\nset file type binary\n", "crc8.dat", "PARMS\nSET NONE BIT8QUOTE N\nRECEIVE\nSTATUS",
     {{"CRC8.DAT", AllBytes(4)}}, "Bit8Quote =    | use"},
    {"C-Kermit server: RECEIVE with a name", PeerKind::CKermitServer, {{"SERVED.TXT", "from the server\n"}}, "-i", "",
     "RECEIVE SERVED.TXT", {{"SERVED.TXT", "from the server\n"}}, "Filenames=SERVED.TXT length =10\n"},
    {"C-Kermit server: wild cards and an AS template", PeerKind::CKermitServer,
     {{"P.TXT", "p\n"}, {"Q.TXT", Random(500, 5)}, {"R.BIN", "no"}}, "-i", "", "RECEIVE *.TXT AS *.DOC",
     {{"P.DOC", "p\n"}, {"Q.DOC", Random(500, 5)}}, ""},
    {"C-Kermit server: a requested name with a prefix character", PeerKind::CKermitServer, {{"a#b.txt", "asked\n"}},
     "-i", "", "RECEIVE a#b.txt", {{"A#B.TXT", "asked\n"}}, "Filenames=a#b.txt length =7\n"},
    {"C-Kermit server: SET CHECKTYPE 3 before the request", PeerKind::CKermitServer,
     {{"CRC.DAT", Random(1500, 6)}}, "-i", "", "SET CHECKTYPE 3\nRECEIVE CRC.DAT", {{"CRC.DAT", Random(1500, 6)}}, ""},
    // The first exchange agrees a CRC; the second request opens an exchange
    // of its own and goes with the 1-character check all the same.
    {"C-Kermit server: two fetches in a row", PeerKind::CKermitServer,
     {{"notes.txt", "some notes\nline two\n"}, {"bin30k.dat", Random(30 * 1024, 15)}}, "-i", "",
     "RECEIVE notes.txt\nRECEIVE bin30k.dat",
     {{"NOTES.TXT", "some notes\nline two\n"}, {"BIN30K.DAT", Random(30 * 1024, 15)}},
     "Receiving files completed OK.\nZV-Kermit>RECEIVE bin30k.dat\n"},
    {"C-Kermit server: a request after CHECKTYPE 3 is set", PeerKind::CKermitServer,
     {{"CRC.DAT", Random(1500, 16)}}, "-i", "", "PARMS\nSET CHECKTYPE 3\nRECEIVE CRC.DAT",
     {{"CRC.DAT", Random(1500, 16)}}, "CheckType  =  3"},
};

class ReceiveInterop : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ReceiveInterop, FilesArriveByteForByte) {
  const Case& c = kCases[GetParam()];
  TempDir src, dst, work;
  for (const auto& f : c.files) src.Write(f.name, f.bytes);
  const std::string line = Line(c, src, work);
  // No QUIT line after the commands: the end of input quits at the prompt.
  // Lines typed ahead would reach the transfer's waits as key presses, each
  // ending a wait with a NAK.
  RunResult r = RunBinary({"--port1", line}, c.commands + "\n", {}, dst.path(), 90000);
  SCOPED_TRACE(c.what);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Receiving files completed OK."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("ABORTED"), std::string::npos) << r.out;
  if (!c.transcript_has.empty()) {
    EXPECT_NE(r.out.find(c.transcript_has), std::string::npos) << r.out;
  }
  if (c.data_packets >= 0) {
    EXPECT_EQ(CountedPackets(r.out), c.data_packets) << r.out;
  }
  std::size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dst.path())) entries += e.is_regular_file();
  EXPECT_EQ(entries, c.expected.size()) << r.out;
  for (const auto& f : c.expected) {
    ASSERT_TRUE(std::filesystem::exists(dst / f.name)) << f.name << "\n" << r.out;
    const std::string got = dst.Read(f.name);
    EXPECT_EQ(got.size(), f.bytes.size()) << f.name;
    EXPECT_TRUE(got == f.bytes) << f.name << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, ReceiveInterop, ::testing::Range<std::size_t>(0, std::size(kCases)),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           std::string n;
                           for (const char* p = kCases[param.param].what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// A write past the file-size limit is a full disk: the transfer is
// abandoned with the disk-full message, what was written stays, and the
// program goes on to its prompt.
TEST(ReceiveLimits, FileSizeLimitIsAFullDisk) {
  // The limit falls inside a buffer's worth: the last write is cut short.
  constexpr std::size_t kLimit = 5000;
  TempDir src, dst;
  const std::string bytes = Random(4 * kLimit, 21);
  src.Write("big.dat", bytes);
  const std::string line = "cmd:/usr/bin/env -C " + src.path() + " /usr/bin/gkermit -q -i -s big.dat";
  RunResult r = RunBinaryWithFileSizeLimit(kLimit, {"--port1", line}, "RECEIVE\n", dst.path(), 90000);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::size_t aborted = r.out.find(" Disk is Full or file too large\n \nRECEIVEing file(s)   ABORTED\n");
  ASSERT_NE(aborted, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nZV-Kermit>", aborted), std::string::npos) << r.out;
  EXPECT_EQ(dst.Read("BIG.DAT"), bytes.substr(0, kLimit));
}

struct LinkCase {
  const char* what;
  std::string peer;      // the program on the line, in the folder of OUT.TXT
  std::string commands;  // typed
  bool dangling;         // the link in the receiving folder points at nothing
  std::string written;   // the file that gets the data
};

const std::string kServer = "/usr/bin/kermit -Y -q -i -x";
const std::string kPusher = "/usr/bin/gkermit -q -i -s OUT.TXT";

const LinkCase kLinkCases[] = {
    {"REPLACE replaces the link", kServer, "RECEIVE OUT.TXT REPLACE", false, "OUT.TXT"},
    {"REPLACE replaces a dangling link", kServer, "RECEIVE OUT.TXT AS OUT.TXT R", true, "OUT.TXT"},
    {"a link takes the name", kServer, "RECEIVE OUT.TXT", false, "OUT&.TXT"},
    {"a pushed file beside a link", kPusher, "RECEIVE", false, "OUT&.TXT"},
    {"a pushed file beside a dangling link", kPusher, "RECEIVE", true, "OUT&.TXT"},
};

// A received file never goes through a symbolic link to somewhere else.
TEST(ReceiveLimits, SymbolicLinksAreNeverWrittenThrough) {
  for (const LinkCase& c : kLinkCases) {
    SCOPED_TRACE(c.what);
    TempDir src, dst, elsewhere;
    src.Write("OUT.TXT", "from the peer\n");
    if (!c.dangling) elsewhere.Write("A.TXT", "precious\n");
    ASSERT_EQ(::symlink((elsewhere / "A.TXT").c_str(), (dst / "OUT.TXT").c_str()), 0);
    const std::string line = "cmd:/usr/bin/env -C " + src.path() + " " + c.peer;
    RunResult r = RunBinary({"--port1", line}, c.commands + "\n", {}, dst.path(), 60000);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Receiving files completed OK."), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dst / c.written)));
    EXPECT_EQ(dst.Read(c.written), "from the peer\n");
    EXPECT_EQ(std::filesystem::is_symlink(dst / "OUT.TXT"), c.written != "OUT.TXT");
    if (c.dangling) {
      EXPECT_FALSE(std::filesystem::exists(elsewhere / "A.TXT"));
    } else {
      EXPECT_EQ(elsewhere.Read("A.TXT"), "precious\n");
    }
  }
}

}  // namespace
