// Transfers the host starts while the program is its terminal: the
// distribution's Kermit programs, told to send or to fetch a file, run as
// the host on the program's "cmd:" line, and CONNECT answers their packets.
// Piped: the received text goes to the transcript and the line's end (the
// host program exits) ends CONNECT mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "kermit_wire.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "test_bytes.h"

namespace {

struct Case {
  const char* what;
  std::string host;         // the host's command, run in its own folder
  std::string host_file;    // put in the host's folder first, when not empty
  std::string local_file;   // put in the program's folder first, when not empty
  std::string expect_here;  // the file that must end up in the program's folder (name) ...
  std::string expect_there; // ... or in the host's folder
  std::string transcript_has;
};

TEST(ConnectRequests, HostKermitsSendAndFetchThroughConnectMode) {
  const std::string data = LcgBytes(3000, 3);
  const Case cases[] = {
      {"gkermit sends", "/usr/bin/gkermit -q -s up.bin", "up.bin", "", "UP.BIN", "", "Got a Send    request "},
      {"gkermit fetches", "/usr/bin/gkermit -q -g down.bin", "", "down.bin", "", "down.bin",
       "Got a receive request "},
      {"C-Kermit sends", "/usr/bin/kermit -Y -q -s up.bin", "up.bin", "", "UP.BIN", "", "Got a Send    request "},
      {"C-Kermit fetches", "/usr/bin/kermit -Y -q -g down.bin", "", "down.bin", "", "down.bin",
       "Got a receive request "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir here, there;
    if (!c.host_file.empty()) there.Write(c.host_file, data);
    if (!c.local_file.empty()) here.Write(c.local_file, data);
    RunResult r = RunBinary({"--port1", "cmd:/usr/bin/env -C " + there.path() + " " + c.host, "SET", "NONE", ";",
                             "CONNECT"},
                            "", {}, here.path(), 60000);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("has ended with exit status 0\nZV-Kermit>"), std::string::npos) << r.out;  // no packets in the report
    EXPECT_NE(r.out.find(c.transcript_has), std::string::npos) << r.out;
    if (!c.expect_here.empty()) {
      EXPECT_EQ(here.Read(c.expect_here), data);
    }
    if (!c.expect_there.empty()) {
      EXPECT_EQ(there.Read(c.expect_there), data);
    }
  }
}

TEST(ConnectRequests, AFetchOutsideTheCurrentFolderIsRefused) {
  TempDir top;
  top.MakeDir("here");
  top.MakeDir("there");
  top.Write("secret.txt", "not for the host");
  // A link in the current folder that leads out of it is refused as a path is.
  ASSERT_EQ(::symlink("../secret.txt", (top / "here/LINK.TXT").c_str()), 0);
  const std::string there = top / "there";
  for (const char* name : {"../secret.txt", "/etc/passwd", "LINK.TXT"}) {
    SCOPED_TRACE(name);
    RunResult r = RunBinary({"--port1", "cmd:/usr/bin/env -C " + there + " /usr/bin/gkermit -q -g " + name, "CONNECT"},
                            "", {}, top / "here", 60000);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" Request refused - Only files of the current folder are sent"), std::string::npos)
        << r.out;
    EXPECT_TRUE(std::filesystem::is_empty(there)) << "the host got a file";
  }
}

// A C-Kermit on the host asks for a folder change while the program is its
// terminal: the I that settles the parameters and the request that follows
// are both answered, and the host's script goes on at once.
TEST(ConnectRequests, AHostKermitsRemoteCwdIsAnswered) {
  TempDir there, here;
  // Short time-outs and few retries: an unanswered request fails in seconds.
  there.Write("cwd.ksc",
              "set send timeout 2\nset retry-limit 4\nremote cwd /tmp\n"
              "if success echo HOST-CWD-OK\nif fail echo HOST-CWD-FAILED\nexit\n");
  RunResult r = RunBinary({"--port1", "cmd:/usr/bin/env -C " + there.path() + " /usr/bin/kermit cwd.ksc -Y -q", "SET",
                           "NONE", ";", "CONNECT"},
                          "", {}, here.path(), 60000);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Got a General request \n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("HOST-CWD-OK"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("HOST-CWD-FAILED"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("has ended with exit status 0\nZV-Kermit>"), std::string::npos) << r.out;
}

// How often text occurs in the file at path; 0 when it cannot be read.
int CountInFile(const std::string& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int n = 0;
  for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
  return n;
}

// gkermit -r on the host NAKs when no Send-Init comes in time. The NAK
// reaches CONNECT mode and is left unanswered, so the host is still waiting
// when the user escapes back and types SEND.
TEST(ConnectRequests, AWaitingReceiverOnTheHostGetsTheFileSentAfterTheEscape) {
  TempDir there, here, logs;
  const std::string data = LcgBytes(5000, 8);
  here.Write("up.bin", data);
  const std::string log = logs / "line.log";
  RunningBinary zv({"--port1", "cmd:/usr/bin/env -C " + there.path() + " /usr/bin/gkermit -q -i -b 2 -r"}, {},
                   here.path());
  zv.Type("LOG " + log + "\nCONNECT\n");
  // The log shows what reached the line: the NAK, read in CONNECT mode.
  const std::string nak = wire::Packet(0, 'N', "");
  bool nak_seen = false;
  for (int i = 0; i < 200 && !nak_seen; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    nak_seen = CountInFile(log, nak) >= 1;
  }
  ASSERT_TRUE(nak_seen) << zv.out();
  zv.Type("\x1c");  // Ctrl-\ goes back to the prompt
  ASSERT_TRUE(zv.WaitFor("ZV-Kermit>", zv.out().find("CONNECT"))) << zv.out();
  zv.Type("SEND up.bin\n");
  EXPECT_TRUE(zv.WaitFor("Sending FILEs completed OK ", 0, 60000)) << zv.out();
  RunResult r = zv.Finish(20000);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(there.Read("up.bin"), data);
}

}  // namespace
