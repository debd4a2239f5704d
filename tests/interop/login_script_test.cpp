// A command file that logs into a host, fetches a file with RECEIVE and logs
// the session, run three ways: TAKE typed at the prompt on a terminal, TAKE
// as the program's arguments on a terminal, and TAKE piped in without one.
// The host is a small script on the cmd: line that ends in gkermit -s.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_binary.h"
#include "temp_dir.h"
#include "test_bytes.h"
#include "tmux_pane.h"

namespace {

const char kLoginScript[] =
    "LOG SESSION.LOG\n"
    "INPUT 20 login:\n"
    "OUTPUT guest~\n"
    "INPUT 20 Password:\n"
    "OUTPUT secret~\n"
    "INPUT 20 transfer.\n"
    "RECEIVE\n"
    "LOG OFF\n"
    "QUIT";  // the last line has no line end

struct Outcome {
  std::string received, log, transcript;
};

enum class Way { TypedInTmux, ArgumentsInTmux, Piped };

Outcome RunLogin(Way way, const std::string& data) {
  TempDir host, work;
  host.Write("report.dat", data);
  work.Write("LOGIN.CMD", kLoginScript);
  const std::string line = std::string("cmd:/bin/bash ") + ZVK_LOGIN_HOST + " " + host.path() + " report.dat";
  Outcome o;
  if (way == Way::Piped) {
    RunResult r = RunBinary({"--port1", line}, "TAKE LOGIN.CMD\n", {}, work.path(), 60000);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    o.transcript = r.out;
  } else {
    Tmux tmux;
    std::string args = "--port1 '" + line + "'";
    if (way == Way::ArgumentsInTmux) args += " TAKE LOGIN.CMD";
    tmux.Start(80, 25, args, work.path());
    std::string pane;
    if (way == Way::TypedInTmux) {
      EXPECT_TRUE(tmux.WaitFor("ZV-Kermit>", pane)) << pane;
      tmux.Type("TAKE LOGIN.CMD");
    }
    EXPECT_TRUE(tmux.WaitFor("ZVK-EXIT=0", pane, 60000)) << pane;
    o.transcript = pane;
  }
  for (const char* name : {"REPORT.DAT", "report.dat"})
    if (std::filesystem::exists(work / name)) o.received = work.Read(name);
  o.log = work.Read("SESSION.LOG");
  return o;
}

TEST(LoginScript, TheSameFileAndTheSameLogWhicheverWayItRuns) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  if (!std::filesystem::exists("/usr/bin/gkermit")) GTEST_SKIP() << "gkermit is not installed";
  const std::string data = LcgBytes(3000, 14);
  const Outcome typed = RunLogin(Way::TypedInTmux, data);
  const Outcome args = RunLogin(Way::ArgumentsInTmux, data);
  const Outcome piped = RunLogin(Way::Piped, data);
  for (const Outcome* o : {&typed, &args, &piped}) {
    EXPECT_TRUE(o->received == data) << "the file did not arrive whole\n" << o->transcript;
    EXPECT_EQ(o->transcript.find("Timed Out"), std::string::npos) << o->transcript;
    // The host's side of the dialogue, and nothing of ours: the host does not echo.
    EXPECT_EQ(o->log.rfind("Welcome to the test host\r\nlogin: \r\nPassword: \r\nStarting the transfer.", 0), 0u)
        << o->log.substr(0, 200);
    EXPECT_EQ(o->log.find("guest"), std::string::npos);
    EXPECT_GT(o->log.size(), data.size()) << "the packets are in the log";
  }
  EXPECT_EQ(typed.log, args.log);
  EXPECT_EQ(typed.log, piped.log);
  EXPECT_NE(piped.transcript.find("Activating Command file LOGIN.CMD"), std::string::npos) << piped.transcript;
  EXPECT_NE(piped.transcript.find(" Logging is turned off "), std::string::npos) << piped.transcript;
}

}  // namespace
