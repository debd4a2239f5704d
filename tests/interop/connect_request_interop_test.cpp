// Transfers the host starts while the program is its terminal: the
// distribution's Kermit programs, told to send or to fetch a file, run as
// the host on the program's "cmd:" line, and CONNECT answers their packets.
// Piped: the received text goes to the transcript and the line's end (the
// host program exits) ends CONNECT mode.
#include <gtest/gtest.h>

#include <string>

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
  const std::string there = top / "there";
  for (const char* name : {"../secret.txt", "/etc/passwd"}) {
    SCOPED_TRACE(name);
    RunResult r = RunBinary({"--port1", "cmd:/usr/bin/env -C " + there + " /usr/bin/gkermit -q -g " + name, "CONNECT"},
                            "", {}, top / "here", 60000);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" Request refused - Only files of the current folder are sent"), std::string::npos)
        << r.out;
    EXPECT_FALSE(std::filesystem::exists(there + "/secret.txt"));
    EXPECT_FALSE(std::filesystem::exists(there + "/passwd"));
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

}  // namespace
