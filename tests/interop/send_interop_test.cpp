// SEND through the real binary to the packaged Kermit programs receiving on
// a pseudo-terminal, each in a folder of its own: what arrives must be the
// files, byte for byte, under the names asked for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <map>
#include <string>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"
#include "test_bytes.h"

namespace {

using Files = std::map<std::string, std::string>;

// One row of the table below. The keys of local are paths under the sending folder and may name a
// subfolder, such as sub/s.txt. The keys of expect are plain file names, because Folder() drops
// the path.
struct InteropCase {
  const char* name;  // the test's name
  const char* peer;  // the receiving program and its options
  // Each command here ends with its own newline, since the test puts SEND straight after this
  // text.
  std::string setup;  // commands before SEND
  Files local;
  std::string send;  // the arguments of SEND
  Files expect;      // what the peer's folder holds afterwards
  char check;        // the block check in force afterwards
  int remote_at_least;  // the negotiated packet size, at least
  // GoogleTest finds this by argument lookup and prints the case's name in its messages, instead
  // of a dump of the object's bytes.
  friend void PrintTo(const InteropCase& c, std::ostream* os) { *os << c.name; }
};

const char* const kGkermit = "/usr/bin/gkermit -r -q";
// The larger receive length is for the cases that ask for packets of 4000; with kGkermit the table
// expects no more than 94.
const char* const kGkermitLong = "/usr/bin/gkermit -r -q -e 9000";
const char* const kCkermit = "/usr/bin/kermit -Y -q -i -r";

std::string Letters(std::size_t n) {
  return LetterRun(n);
}

// The loop adds 256 bytes to the pseudo-random ones, so control characters, bytes with the high
// bit set and the prefix characters all occur whatever the generator gives.
std::string AllBytes(std::size_t n) {
  std::string s = LcgBytes(n, 2024u);
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);  // every value at least once
  return s;
}

// Mixes CRLF with a bare LF, so a line-end conversion on either side would show as a difference.
const std::string kText = "first line\r\nsecond line\n\ttabbed # & ~ line\r\n\r\n";
const std::string kBinary = AllBytes(12000);
// The NULs come from a count and a character, because a plain literal would end at the first one.
// Kermit's repeat count is a single printable character, at most 94, so the run of 500 cannot go
// as one group.
const std::string kRuns = "a" + std::string(500, 'z') + "bb" + std::string(3, '~') + std::string(200, '\0') +
                          std::string(120, '\xFF') + "end";
const std::string kOnePacket = Letters(87);  // the data room of a 94-character packet

// Reads one level of the folder into a map from name to content. An empty file still gets an
// entry, with an empty string, so it differs from a file that never arrived.
Files Folder(const std::string& dir) {
  Files out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    out[e.path().filename().string()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  return out;
}

// The value after the last occurrence of label in text.
std::string LastValue(const std::string& text, const std::string& label) {
  // Searching from the end skips values shown earlier in the session and finds those of the
  // closing STATUS.
  std::size_t at = text.rfind(label);
  // An empty result makes both callers fail: it differs from the one-character check type, and
  // atoi turns it into 0, below every remote_at_least in the table.
  if (at == std::string::npos) return "";
  std::size_t begin = at + label.size();
  std::size_t end = text.find_first_of(" \n", begin);
  // If the value runs to the end of the text, end is npos and the count is huge; substr cuts it to
  // what is there.
  return text.substr(begin, end - begin);
}

class SendInterop : public ::testing::TestWithParam<InteropCase> {};

// Runs one whole session per case: fills the local folder, starts the peer as the program's line,
// types the commands, then compares the peer's folder and the last STATUS with the row.
TEST_P(SendInterop, FilesArriveByteForByte) {
  const InteropCase& c = GetParam();
  TempDir here, there;
  for (const auto& [name, content] : c.local) here.Write(name, content);
  // env -C starts the peer inside its own folder, so received files cannot land on top of the
  // sources.
  const std::string port = "cmd:/usr/bin/env -C " + there.path() + " " + c.peer;
  // STATUS shows the packet parameters while PARMS is on.
  const std::string parms = c.setup.find("PARMS") == std::string::npos ? "PARMS\n" : "";
  // PARMS is typed once per run, here or in setup. GkText types SEND NOTES.TXT, PARMS, STATUS,
  // QUIT; CkCheck2 types PARMS, SET CHECKTYPE 2, SEND NOTES.TXT, STATUS, QUIT.
  const std::string input = c.setup + "SEND " + c.send + "\n" + parms + "STATUS\nQUIT\n";
  RunResult r = RunBinary({"--port1", port}, input, {}, here.path(), 40000);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("Sending FILEs completed OK "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("retries exhausted"), std::string::npos) << r.out;
  const Files got = Folder(there.path());
  // Catches files that should not have been sent, such as d.doc in GkWildCardBatch. The test goes
  // on after a mismatch, so the loop can name the missing file.
  EXPECT_EQ(got.size(), c.expect.size());
  for (const auto& [name, content] : c.expect) {
    auto it = got.find(name);
    // Must stop the test here, as the next lines dereference the iterator.
    ASSERT_NE(it, got.end()) << name << "\n" << r.out;
    EXPECT_EQ(it->second.size(), content.size()) << name;
    // Compared as a bool so that a failure does not print thousands of binary bytes; the size
    // check above gives the first hint.
    EXPECT_TRUE(it->second == content) << name << " differs";
  }
  // The STATUS after the transfer shows what was negotiated.
  EXPECT_EQ(LastValue(r.out, "CheckType  =  "), std::string(1, c.check)) << r.out;
  EXPECT_GE(std::atoi(LastValue(r.out, "RemotePacketsize = ").c_str()), c.remote_at_least) << r.out;
}

const std::string kParms = "PARMS\n";
// Names holding the prefix characters: they arrive as they are named here.
const Files kPrefixNames = {{"a#b.txt", "one"}, {"x~y.txt", "two"}, {"c&d.txt", "three"}, {"p%q.txt", "four"}};

// The contents are copied from the constants above when the program starts, in order of
// definition, so those constants must stay above this table. Names are typed in upper case while
// the files on both sides are lower case: A.TXT AS COPY.BIN must arrive as copy.bin.
const InteropCase kCases[] = {
    {"GkText", kGkermit, "", {{"notes.txt", kText}}, "NOTES.TXT", {{"notes.txt", kText}}, '1', 94},
    {"GkBinaryPrefixedEven", kGkermit, "", {{"bin.dat", kBinary}}, "BIN.DAT", {{"bin.dat", kBinary}}, '1', 94},
    {"GkBinaryNoParity", kGkermit, "SET NONE\n", {{"bin.dat", kBinary}}, "BIN.DAT", {{"bin.dat", kBinary}}, '1', 94},
    {"GkBinaryUnprefixed", kGkermit, kParms + "SET NONE BIT8QUOTE N\n", {{"bin.dat", kBinary}}, "BIN.DAT",
     {{"bin.dat", kBinary}}, '1', 94},
    // This peer answers a request for check 2 with 1; the transfer follows its answer.
    {"GkCheck2Declined", kGkermit, kParms + "SET CHECKTYPE 2\n", {{"bin.dat", kBinary}, {"notes.txt", kText}}, "*.*",
     {{"bin.dat", kBinary}, {"notes.txt", kText}}, '1', 94},
    {"GkCheck3", kGkermit, kParms + "SET CHECKTYPE 3\n", {{"bin.dat", kBinary}, {"notes.txt", kText}}, "*.*",
     {{"bin.dat", kBinary}, {"notes.txt", kText}}, '3', 94},
    {"GkPacket4000Check3", kGkermitLong, kParms + "SET PACKETSIZE 4000 CHECKTYPE 3\n", {{"bin.dat", kBinary}},
     "BIN.DAT", {{"bin.dat", kBinary}}, '3', 4000},
    {"GkPacket4000Check1", kGkermitLong, kParms + "SET PACKETSIZE 4000\n", {{"many.txt", Letters(30000)}},
     "MANY.TXT", {{"many.txt", Letters(30000)}}, '1', 4000},
    {"GkEmpty", kGkermit, "", {{"empty.dat", ""}}, "EMPTY.DAT", {{"empty.dat", ""}}, '1', 94},
    {"GkOneByte", kGkermit, "", {{"one.dat", "\x85"}}, "ONE.DAT", {{"one.dat", "\x85"}}, '1', 94},
    {"GkOnePacket", kGkermit, "", {{"one.txt", kOnePacket}}, "ONE.TXT", {{"one.txt", kOnePacket}}, '1', 94},
    {"GkManyPackets", kGkermit, "", {{"many.txt", Letters(20000)}}, "MANY.TXT", {{"many.txt", Letters(20000)}}, '1',
     94},
    {"GkRuns", kGkermit, "", {{"runs.dat", kRuns}}, "RUNS.DAT", {{"runs.dat", kRuns}}, '1', 94},
    {"GkWildCardBatch", kGkermit, "",
     {{"a.txt", "alpha\n"}, {"b.txt", kText}, {"c.txt", ""}, {"d.doc", "not sent"}, {"dir.txt/inner", "x"}}, "*.TXT",
     {{"a.txt", "alpha\n"}, {"b.txt", kText}, {"c.txt", ""}}, '1', 94},
    {"GkAsTemplate", kGkermit, "", {{"a.txt", "alpha\n"}, {"b.txt", kText}}, "*.TXT AS *.DOC",
     {{"a.doc", "alpha\n"}, {"b.doc", kText}}, '1', 94},
    {"GkAsName", kGkermit, "", {{"a.txt", kBinary}}, "A.TXT AS COPY.BIN", {{"copy.bin", kBinary}}, '1', 94},
    {"GkFromAFolder", kGkermit, "", {{"sub/s.txt", kText}}, "SUB/*.TXT", {{"s.txt", kText}}, '1', 94},
    {"GkNamesWithPrefixCharacters", kGkermit, "", kPrefixNames, "*.TXT", kPrefixNames, '1', 94},
    {"CkBinaryPrefixedEven", kCkermit, "", {{"bin.dat", kBinary}}, "BIN.DAT", {{"bin.dat", kBinary}}, '1', 94},
    {"CkBinaryUnprefixed", kCkermit, kParms + "SET NONE BIT8QUOTE N\n", {{"bin.dat", kBinary}}, "BIN.DAT",
     {{"bin.dat", kBinary}}, '1', 94},
    {"CkCheck2", kCkermit, kParms + "SET CHECKTYPE 2\n", {{"notes.txt", kText}}, "NOTES.TXT", {{"notes.txt", kText}},
     '2', 94},
    {"CkCheck2Binary", kCkermit, kParms + "SET CHECKTYPE 2\n", {{"bin.dat", kBinary}}, "BIN.DAT",
     {{"bin.dat", kBinary}}, '2', 94},
    // This peer offers one less than asked.
    {"CkPacket4000Check3", kCkermit, kParms + "SET PACKETSIZE 4000 CHECKTYPE 3\n", {{"bin.dat", kBinary}}, "BIN.DAT",
     {{"bin.dat", kBinary}}, '3', 3999},
    {"CkEmptyAndOneByte", kCkermit, "", {{"empty.dat", ""}, {"one.dat", "1"}}, "*.DAT",
     {{"empty.dat", ""}, {"one.dat", "1"}}, '1', 94},
    {"CkOnePacketAndRuns", kCkermit, "", {{"one.txt", kOnePacket}, {"runs.txt", kRuns}}, "*.TXT",
     {{"one.txt", kOnePacket}, {"runs.txt", kRuns}}, '1', 94},
    {"CkAsTemplate", kCkermit, "", {{"a.txt", "alpha\n"}, {"b.txt", kBinary}}, "*.TXT AS *.DOC",
     {{"a.doc", "alpha\n"}, {"b.doc", kBinary}}, '1', 94},
    {"CkNamesWithPrefixCharacters", kCkermit, "", kPrefixNames, "*.TXT", kPrefixNames, '1', 94},
};

// The case name becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Peers, SendInterop, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<InteropCase>& i) { return std::string(i.param.name); });

}  // namespace
