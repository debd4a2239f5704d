// The program as a script or a pipe runs it: commands on stdin, a plain
// transcript on stdout.
#include <gtest/gtest.h>

#include "run_binary.h"
#include "text_search.h"

namespace {

// Runs the program to its end with given arguments and stdin, then checks the exit code and the
// exact transcript. Commands come from the argument words first and then from stdin, and the end
// of stdin closes the run as QUIT would. The farewell text is shared by the tests as the sign of
// an orderly end.
const std::string kGoodbye = " G O O D - B Y E ";

TEST(PipedConsole, InvalidWordsThenQuit) {
  RunResult r = RunBinary({}, "FOO BAR\nQUIT\n");
  EXPECT_EQ(r.exit_code, 0);
  std::size_t banner = r.out.find("* ======================================== *");
  std::size_t foo = r.out.find("ZV-Kermit>FOO BAR\nInvalid Command >>>>>  FOO <<<<<\n"
                               "--- Type HELP to see valid Commands.--- \n"
                               "Invalid Command >>>>>  BAR <<<<<\n"
                               "--- Type HELP to see valid Commands.--- \n"
                               "ZV-Kermit>QUIT\n");
  std::size_t bye = r.out.rfind(kGoodbye);
  // These must come before the order checks: npos is the largest size_t, so a missing text would
  // pass as "later".
  ASSERT_NE(banner, std::string::npos) << r.out;
  ASSERT_NE(foo, std::string::npos) << r.out;
  ASSERT_NE(bye, std::string::npos) << r.out;
  EXPECT_LT(banner, foo);
  EXPECT_LT(foo, bye);
}

TEST(PipedConsole, EmptyInputEndsLikeQuit) {
  RunResult r = RunBinary({}, "");
  EXPECT_EQ(r.exit_code, 0);
  // No command is echoed at the end of input, so a bare line end closes the prompt line.
  EXPECT_NE(r.out.find("ZV-Kermit>\n\n" + kGoodbye), std::string::npos) << r.out;
}

TEST(PipedConsole, ArgumentsRunWithoutPrompt) {
  RunResult r = RunBinary({"DO", "DO", "QUIT"}, "");
  EXPECT_EQ(r.exit_code, 0);
  // Empty stdin would have ended the run at a prompt, so its absence shows that QUIT among the
  // arguments did it.
  EXPECT_EQ(r.out.find("ZV-Kermit>"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(kGoodbye), std::string::npos);
}

TEST(PipedConsole, LastLineWithoutLineEndStillRuns) {
  RunResult r = RunBinary({}, "FOO");
  EXPECT_NE(r.out.find("Invalid Command >>>>>  FOO <<<<<"), std::string::npos) << r.out;
  EXPECT_EQ(r.exit_code, 0);
}

TEST(PipedConsole, VeryLongLineIsCutToOneTypedLine) {
  // 16 MiB in one line, hence the longer time-out of 120000 ms.
  const std::string xs(16 * 1024 * 1024, 'X');
  RunResult r = RunBinary({}, xs + "\nQUIT\n", {}, "", 120000);
  EXPECT_EQ(r.exit_code, 0);
  const std::string typed(126, 'X');
  // 126 characters are kept, and both the echo and the command see the same cut line.
  EXPECT_NE(r.out.find("ZV-Kermit>" + typed + "\nInvalid Command >>>>>  " + typed + " <<<<<\n"),
            std::string::npos)
      << r.out.substr(0, 2000);
  EXPECT_NE(r.out.find("ZV-Kermit>QUIT\n"), std::string::npos);
  // Not even 127 in a row may appear anywhere in the output.
  EXPECT_EQ(r.out.find(typed + "X"), std::string::npos);
}

TEST(PipedConsole, OptionsBeforeTheFirstWord) {
  RunResult help = RunBinary({"--help"}, "");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("Usage: zvkermit"), std::string::npos);
  RunResult version = RunBinary({"--version"}, "");
  EXPECT_EQ(version.exit_code, 0);
  // rfind with position 0 can match at the start alone, so this is a starts-with test.
  EXPECT_EQ(version.out.rfind("ZV-Kermit ", 0), 0u) << version.out;
  RunResult bad = RunBinary({"--frobnicate"}, "");
  // A bad option gives exit code 2 and a message on stderr, unlike an invalid command word, which
  // leaves the code at 0.
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.err.find("--frobnicate"), std::string::npos);
  // After the first command word a "--" word is no option: it is a command
  // word of its own here, and invalid.
  RunResult late = RunBinary({"DO", "--help"}, "");
  EXPECT_EQ(late.exit_code, 0);
  // The word is reported in upper case, as it was taken for a command.
  EXPECT_NE(late.out.find("Invalid Command >>>>>  --HELP <<<<<"), std::string::npos) << late.out;
}

}  // namespace

namespace {

TEST(PipedConsole, MissingPortIsReportedOnceAndTheProgramGoesOn) {
  // SET re-opens the port after every word: the message still comes once.
  RunResult r = RunBinary({"--port1", "/dev/does-not-exist", "STATUS"}, "SET EVEN 2400 XYZ\nQUIT\n");
  EXPECT_EQ(r.exit_code, 0);
  // This text contains the one counted next. With both counts at 1, the sole report is the one at
  // the start, followed directly by the state of the port.
  EXPECT_EQ(Occurrences(r.out, "Port /dev/does-not-exist: No such file or directory\n"
                               "Port One: /dev/does-not-exist at 9600 baud, closed\n"), 1) << r.out;
  EXPECT_EQ(Occurrences(r.out, "Port /dev/does-not-exist: No such file or directory"), 1) << r.out;
  EXPECT_EQ(Occurrences(r.out, "Line       = /dev/does-not-exist at 2400 baud, closed\n"), 1) << r.out;
  // A report after each word of SET would show 9600 a second time, after EVEN. One report before
  // SET and one after all its words give a single line for each rate.
  EXPECT_EQ(Occurrences(r.out, "Baud Rate  = 9600"), 1) << r.out;
  EXPECT_EQ(Occurrences(r.out, "Baud Rate  = 2400"), 1) << r.out;
}

TEST(PipedConsole, EndOfInputAbandonsWaitForCaller) {
  // A line that is not open has no carrier: only the keyboard could end the wait.
  RunResult r = RunBinary({"--port1", "/dev/does-not-exist"}, "WAIT\n");
  EXPECT_EQ(r.exit_code, 0);
  // The prompt returns after the wait is given up. The same end of input then closes the run
  // there.
  EXPECT_NE(r.out.find(" Waiting for someone to connect  0\n  Waiting abandoned \nZV-Kermit>"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(kGoodbye), std::string::npos);
}

TEST(PipedConsole, ProgramOnAPseudoTerminalIsAWorkingLine) {
  // The ";" ends the words of SET, so QUIT is a command again and not a setting.
  RunResult r = RunBinary({"--port1", "cmd:/bin/cat", "SET", "NONE", ";", "QUIT"}, "");
  EXPECT_EQ(r.exit_code, 0);
  // Position 0: nothing, not even the banner, comes before the port's state when commands are
  // given as arguments.
  EXPECT_EQ(r.out.find("Port One: cmd:/bin/cat at 9600 baud, open\n"), 0u) << r.out;
  EXPECT_NE(r.out.find("Parity     = None"), std::string::npos) << r.out;
}

}  // namespace
