// The logout request to C-Kermit's server running as the program of the
// "cmd:" line itself: on logout that server sends SIGHUP to its parent,
// which is this program. The run goes on, and its defined words are saved
// when it ends.
#include <gtest/gtest.h>

#include <string>

#include "run_binary.h"
#include "temp_dir.h"

namespace {

struct LogoutCase {
  const char* name;
  const char* command;
};

class ServerLogout : public ::testing::TestWithParam<LogoutCase> {};

TEST_P(ServerLogout, ASignalFromTheLinesProgramDoesNotEndTheRun) {
  TempDir there, here;
  const std::string line = "cmd:/usr/bin/env -C " + there.path() + " /usr/bin/kermit -Y -q -x";
  // The pause lets the server log out, signal and exit before the next command.
  RunResult r = RunBinary({"--port1", line},
                          std::string("DEFINE FOO STATUS\n") + GetParam().command +
                              "\nPAUSE 2000\nECHO still here\nQUIT\n",
                          {}, here.path(), 60000);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Port " + line + " has ended with exit status 0\n"), std::string::npos)
      << "the server logged out and exited\n" << r.out;
  EXPECT_NE(r.out.find("ZV-Kermit>ECHO still here\nstill here\nZV-Kermit>QUIT\n"
                       "Saving  DEFINE words in file KERMIT.DEF\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(here.Read("KERMIT.DEF"), "FOO STATUS\n");
}

INSTANTIATE_TEST_SUITE_P(CKermitServer, ServerLogout,
                         ::testing::Values(LogoutCase{"QuitDiscon", "QUIT DISCON"},
                                           LogoutCase{"RemoteLogout", "REMOTE LOGOUT"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
