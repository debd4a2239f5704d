// REMOTE commands and the server requests of QUIT against the distribution's
// C-Kermit running as a server, a black box on the program's line: started
// on the "cmd:" line, or on the far side of the line simulator when its exit
// or a noisy line is what the test is about.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "run_binary.h"
#include "simulated_line.h"
#include "temp_dir.h"

namespace {

std::string LongText(int lines) {
  std::string s;
  for (int i = 1; i <= lines; ++i) s += "line " + std::to_string(i) + " of the long file, to pass a packet\n";
  return s;
}

const std::string kServer = "/usr/bin/kermit -Y -q -x";

void Populate(const TempDir& dir) {
  dir.Write("abc.txt", "hello\nworld\n");
  dir.Write("long.txt", LongText(300));
  std::filesystem::create_directory(dir / "sub");
  dir.Write("sub/inner.txt", "inside\n");
}

// What the program showed between the command line typed and the next prompt.
std::string AnswerTo(const std::string& out, const std::string& command) {
  const std::string typed = "ZV-Kermit>" + command + "\n";
  std::size_t at = out.find(typed);
  if (at == std::string::npos) return "<" + command + " not found>";
  at += typed.size();
  const std::size_t end = out.find("ZV-Kermit>", at);
  return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

struct Case {
  const char* what;
  std::string typed;
  std::string command;  // the line whose answer is checked
  std::string answer;   // the whole answer; empty: only answer_has is checked
  std::vector<std::string> answer_has;
  std::function<void(const TempDir&)> after;  // checks on the server's folder
};

const Case kCases[] = {
    {"DIRECTORY", "REMOTE DIRECTORY", "REMOTE DIRECTORY", "", {"DIRECTORY ", " abc.txt\n", " long.txt\n", " sub\n"}, {}},
    {"TYPE of a file longer than one packet", "REMOTE TYPE long.txt", "REMOTE TYPE long.txt",
     "type \n" + LongText(300), {}, {}},
    {"TYPE of a file that is not there", "REMOTE TYPE nothere.txt", "REMOTE TYPE nothere.txt", "Can't type file \n", {}, {}},
    {"CWD with its password prompt", "REMOTE CWD sub\ns3cret\nREMOTE DIR", "REMOTE CWD sub",
     "", {" Enter Password \n\n", "/sub \n"}, {}},
    {"HELP", "REMOTE HELP", "REMOTE HELP", "", {"REMOTE DIRECTORY", "FINISH"}, {}},
    {"ERASE", "REMOTE ERASE abc.txt", "REMOTE ERASE abc.txt", "", {"deleted"},
     [](const TempDir& d) { EXPECT_FALSE(std::filesystem::exists(d / "abc.txt")); }},
    {"RENAME", "REMOTE RENAME abc.txt\nnew.txt", "REMOTE RENAME abc.txt", " Enter New Name \nnew.txt\n \n", {},
     [](const TempDir& d) {
       EXPECT_FALSE(std::filesystem::exists(d / "abc.txt"));
       EXPECT_EQ(d.Read("new.txt"), "hello\nworld\n");
     }},
    {"COPY", "REMOTE COPY abc.txt\ncopy.txt", "REMOTE COPY abc.txt", " Enter destination \ncopy.txt\n \n", {},
     [](const TempDir& d) { EXPECT_EQ(d.Read("copy.txt"), "hello\nworld\n"); }},
    {"WHO", "REMOTE WHO\n", "REMOTE WHO", "", {" Enter Options \n\nwho  \n"}, {}},
    {"USAGE", "REMOTE USAGE", "REMOTE USAGE", "", {"Filesystem"}, {}},
    {"VARIABLE: a query the server answers", "REMOTE VARIABLE Q\nK\nprogram", "REMOTE VARIABLE Q",
     " Enter First Argument \nK\n Enter Second Argument \nprogram\nC-Kermit \n", {}, {}},
    {"LOGIN, which this server ignores", "REMOTE LOGIN me\npw\nacct", "REMOTE LOGIN me",
     " Enter Password \n\n Enter Account Number \nacct\nLogin ignored. \n", {}, {}},
    // What this server refuses, as it refuses it.
    {"QUERY refused", "REMOTE QUERY", "REMOTE QUERY", "Unimplemented REMOTE command \n", {}, {}},
    {"KERMIT refused", "REMOTE KERMIT show version", "REMOTE KERMIT show version",
     "Unimplemented server function \n", {}, {}},
    {"JOURNAL refused", "REMOTE JOURNAL x\ny", "REMOTE JOURNAL x", " Enter Journal Argument \ny\nUnimplemented REMOTE command \n",
     {}, {}},
    {"PROGRAM refused", "REMOTE PROGRAM ls\nx", "REMOTE PROGRAM ls",
     " Enter Program commands \nx\nUnimplemented REMOTE command \n", {}, {}},
};

class RemoteInterop : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RemoteInterop, TheServersAnswerIsShown) {
  const Case& c = kCases[GetParam()];
  TempDir there, here;
  Populate(there);
  const std::string line = "cmd:/usr/bin/env -C " + there.path() + " " + kServer;
  RunResult r = RunBinary({"--port1", line}, c.typed + "\n", {}, here.path(), 60000);
  SCOPED_TRACE(c.what);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string answer = AnswerTo(r.out, c.command);
  if (!c.answer.empty()) {
    EXPECT_EQ(answer, c.answer) << r.out;
  }
  for (const std::string& has : c.answer_has) EXPECT_NE(answer.find(has), std::string::npos) << has << "\n" << r.out;
  EXPECT_EQ(r.out.find("ABORTED"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Retries"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("s3cret"), std::string::npos) << "the password is never shown";
  if (c.after) c.after(there);
}

INSTANTIATE_TEST_SUITE_P(CKermitServer, RemoteInterop, ::testing::Range<std::size_t>(0, std::size(kCases)),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           std::string n;
                           for (const char* p = kCases[param.param].what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// A CWD into sub shows in the next listing: the server keeps its folder.
TEST(RemoteInteropDialogue, CwdThenDirectoryListsTheNewFolder) {
  TempDir there, here;
  Populate(there);
  const std::string line = "cmd:/usr/bin/env -C " + there.path() + " " + kServer;
  RunResult r = RunBinary({"--port1", line}, "REMOTE CWD sub\n\nREMOTE DIR\n", {}, here.path(), 60000);
  const std::string listing = AnswerTo(r.out, "REMOTE DIR");
  EXPECT_NE(listing.find(" inner.txt\n"), std::string::npos) << r.out;
  EXPECT_EQ(listing.find("long.txt"), std::string::npos) << r.out;
}

// --- the requests of QUIT: the server process ends ---

struct QuitCase {
  const char* option;
  const char* message;
  bool program_ends;
};

class QuitInterop : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitInterop, TheServerExits) {
  const QuitCase& c = GetParam();
  TempDir there, here;
  Populate(there);
  SimulatedLine line(here, {}, "/usr/bin/env -C " + there.path() + " " + kServer);
  ASSERT_FALSE(line.a_path.empty());
  // A REMOTE command first, so the request follows a whole dialogue.
  const std::string typed = std::string("REMOTE DIR\nQUIT ") + c.option + "\n" + (c.program_ends ? "" : "STATUS\n");
  RunResult r = RunBinary({"--port1", line.a_path}, typed, {}, here.path(), 60000);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find(std::string("ZV-Kermit>QUIT ") + c.option + "\n" + c.message + "\n"), std::string::npos)
      << r.out;
  // QUIT ALL ends the program; the others leave it at its prompt.
  EXPECT_EQ(r.out.find("ZV-Kermit>STATUS") != std::string::npos, !c.program_ends) << r.out;
  EXPECT_TRUE(line.EndsBy(10000)) << "the server is still running";
}

INSTANTIATE_TEST_SUITE_P(CKermitServer, QuitInterop,
                         ::testing::Values(QuitCase{"REMOTE", " Remote Kermit terminated. ", false},
                                           QuitCase{"DISCON", " Remote host is logging off ", false},
                                           QuitCase{"ALL", " Remote host is logging off ", true}),
                         [](const auto& p) { return std::string(p.param.option); });

// --- a noisy line: the whole answer, or the abort ---

class NoisyRemote : public ::testing::TestWithParam<const char*> {};

TEST_P(NoisyRemote, EndsWithTheWholeAnswerOrTheAbort) {
  TempDir there, here;
  Populate(there);
  SimulatedLine line(here, {"--flip", "0.0004", "--drop", "0.0001", "--seed", GetParam()},
                     "/usr/bin/env -C " + there.path() + " " + kServer);
  ASSERT_FALSE(line.a_path.empty());
  // A 16-bit check, so a damaged packet is not taken for a good one.
  RunResult r = RunBinary({"--port1", line.a_path}, "PARMS\nSET CHECKTYPE 3\nREMOTE TYPE long.txt\nQUIT\n", {},
                          here.path(), 240000);
  line.Finish();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_GT(line.flipped + line.dropped, 0) << "the line made no noise";
  std::string answer = AnswerTo(r.out, "REMOTE TYPE long.txt");
  // Resends of the request come before any text, each on a line of its own.
  while (answer.starts_with(" Number of Retries"))
    answer.erase(0, answer.find('\n') + 1);
  if (answer.find("REMOTE command ABORTED\n") == std::string::npos) {
    EXPECT_EQ(answer, "type \n" + LongText(300)) << r.out;
  } else {
    EXPECT_TRUE(answer.ends_with("REMOTE command ABORTED\n")) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, NoisyRemote, ::testing::Values("31", "32", "33", "34"));

}  // namespace
