/*
 * Runs real programs and scripts from a temporary folder and judges them by the result code and by
 * what they write to a file. kResultOk means the program was started, whatever its own exit
 * status; the other codes tell why it could not be. Run hands back a code and no output, so the
 * scripts redirect theirs into the working directory, where the test reads it.
 */
#include "platform/posix/program_runner.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "temp_dir.h"

namespace {

TEST(PosixProgramRunner, ReportsWhetherTheProgramRanNotHowItEnded) {
  TempDir tmp;
  tmp.Write("plain.txt", "echo hi\n");
  tmp.Write("garbage", std::string("\x01\x02garbage\xff\n", 11), true);
  tmp.MakeDir("dir");
  PosixProgramRunner runner;
  struct Case {
    std::string path;
    int result;
  };
  // /bin/true and /bin/false end with different statuses, yet both must give kResultOk.
  const Case cases[] = {
      {"/bin/true", kResultOk},
      {"/bin/false", kResultOk},
      {tmp / "missing", kResultFileNotFound},
      {tmp / "nodir/missing", kResultFileNotFound},
      {tmp / "plain.txt", kResultAccessDenied},  // no exec bit
      {tmp / "dir", kResultAccessDenied},
      {tmp / "garbage", 11},  // glibc's posix_spawn hands back ENOEXEC
      {"true", kResultFileNotFound},  // no search of PATH
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(runner.Run(c.path, {}, tmp.path()), c.result);
  }
}

TEST(PosixProgramRunner, PassesArgumentsAndWorkingDirectory) {
  TempDir tmp;
  tmp.MakeDir("work");
  // The quoted $@ prints one bracketed line per argument, so a split "two words" or a dropped
  // empty argument would show.
  tmp.Write("tool", "#!/bin/sh\npwd > out.txt\nprintf '[%s]\\n' \"$@\" >> out.txt\n", true);
  PosixProgramRunner runner;
  // Named for the PC, the program is found without its ".EXE".
  ASSERT_EQ(runner.Run(tmp / "tool.exe", {"one", "two words", ""}, tmp / "work"), kResultOk);
  EXPECT_EQ(tmp.Read("work/out.txt"), tmp / "work\n[one]\n[two words]\n[]\n");
  ASSERT_EQ(runner.Run(tmp / "TOOL.EXE", {}, tmp / "work"), kResultFileNotFound);  // case kept
  // Nothing but ".EXE" is no name, never the folder it stands in.
  EXPECT_EQ(runner.Run(tmp / ".EXE", {}, tmp / "work"), kResultFileNotFound);
  EXPECT_EQ(runner.Run(".EXE", {}, tmp / "work"), kResultFileNotFound);
}

TEST(PosixProgramRunner, GivesThePathAsArgumentZero) {
  TempDir tmp;
  PosixProgramRunner runner;
  ASSERT_EQ(runner.Run("/bin/sh", {"-c", "printf %s \"$0\" > zero.txt"}, tmp.path()), kResultOk);
  EXPECT_EQ(tmp.Read("zero.txt"), "/bin/sh");
}

TEST(PosixProgramRunner, PrefersAnExistingExeFileAndRejectsMissingDirectory) {
  TempDir tmp;
  tmp.Write("run.EXE", "#!/bin/sh\necho exe > which.txt\n", true);
  tmp.Write("run", "#!/bin/sh\necho plain > which.txt\n", true);
  PosixProgramRunner runner;
  // Both files exist, so "exe" proves that the name is tried as given before its ending is cut
  // off.
  ASSERT_EQ(runner.Run(tmp / "run.EXE", {}, tmp.path()), kResultOk);
  EXPECT_EQ(tmp.Read("which.txt"), "exe\n");
  EXPECT_EQ(runner.Run(tmp / "run", {}, tmp / "nowhere"), kResultPathNotFound);
}

}  // namespace
