#include "platform/posix/program_runner.h"

#include <gtest/gtest.h>

#include <filesystem>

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
  const Case cases[] = {
      {"/bin/true", kResultOk},
      {"/bin/false", kResultOk},
      {tmp / "missing", kResultFileNotFound},
      {tmp / "nodir/missing", kResultFileNotFound},
      {tmp / "plain.txt", kResultAccessDenied},  // no exec bit
      {tmp / "dir", kResultAccessDenied},
      {tmp / "garbage", 11},  // glibc's posix_spawn hands back ENOEXEC
      {"true", kResultFileNotFound},  // no search of PATH unless asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(runner.Run(c.path, {}, tmp.path(), false), c.result);
  }
}

TEST(PosixProgramRunner, PassesArgumentsAndWorkingDirectory) {
  TempDir tmp;
  tmp.MakeDir("work");
  tmp.Write("tool", "#!/bin/sh\npwd > out.txt\nprintf '[%s]\\n' \"$@\" >> out.txt\n", true);
  PosixProgramRunner runner;
  // Named for the PC, the program is found without its ".EXE".
  ASSERT_EQ(runner.Run(tmp / "tool.exe", {"one", "two words", ""}, tmp / "work", false), kResultOk);
  EXPECT_EQ(tmp.Read("work/out.txt"), tmp / "work\n[one]\n[two words]\n[]\n");
  ASSERT_EQ(runner.Run(tmp / "TOOL.EXE", {}, tmp / "work", false), kResultFileNotFound);  // case kept
  // Nothing but ".EXE" is no name, never the folder it stands in.
  EXPECT_EQ(runner.Run(tmp / ".EXE", {}, tmp / "work", true), kResultFileNotFound);
  EXPECT_EQ(runner.Run(".EXE", {}, tmp / "work", true), kResultFileNotFound);
}

TEST(PosixProgramRunner, GivesThePathAsArgumentZero) {
  TempDir tmp;
  PosixProgramRunner runner;
  ASSERT_EQ(runner.Run("/bin/sh", {"-c", "printf %s \"$0\" > zero.txt"}, tmp.path(), false), kResultOk);
  EXPECT_EQ(tmp.Read("zero.txt"), "/bin/sh");
}

TEST(PosixProgramRunner, PrefersAnExistingExeFileAndRejectsMissingDirectory) {
  TempDir tmp;
  tmp.Write("run.EXE", "#!/bin/sh\necho exe > which.txt\n", true);
  tmp.Write("run", "#!/bin/sh\necho plain > which.txt\n", true);
  PosixProgramRunner runner;
  ASSERT_EQ(runner.Run(tmp / "run.EXE", {}, tmp.path(), false), kResultOk);
  EXPECT_EQ(tmp.Read("which.txt"), "exe\n");
  EXPECT_EQ(runner.Run(tmp / "run", {}, tmp / "nowhere", true), kResultPathNotFound);
}

// Each "tool" writes the folder it was found in to which.txt of the working folder.
TEST(PosixProgramRunner, ABareNameIsLookedUpAlongTheSearchListAsAShellWould) {
  TempDir tmp;
  const auto tool = [&](const std::string& rel, bool executable) {
    tmp.Write(rel, "#!/bin/sh\necho " + rel + " > which.txt\n", executable);
  };
  tool("plain/tool", false);   // not executable: passed over
  tmp.MakeDir("folders/tool");  // a folder: passed over
  tool("first/tool", true);
  tool("later/tool", true);
  tool("work/rel/only", true);
  tool("first/pc.EXE", true);
  tool("later/pc", true);
  tmp.MakeDir("work/tool.EXE");  // a folder in the working folder is no program either
  PosixProgramRunner runner(tmp / "plain:" + tmp / "folders:" + tmp / "first:" + tmp / "later:rel");
  struct Case {
    std::string name;  // as it reaches the runner: in the working folder
    bool search;
    int result;
    std::string ran;  // what which.txt then says
  };
  const Case cases[] = {
      {"tool.EXE", true, kResultOk, "first/tool"},
      {"tool", true, kResultOk, "first/tool"},
      {"pc.EXE", true, kResultOk, "first/pc.EXE"},  // as named for the PC, in the first folder having it
      {"only.EXE", true, kResultOk, "work/rel/only"},  // a relative folder counts from the working one
      {"tool.EXE", false, kResultAccessDenied, ""},  // the folder itself
      {"nothing.EXE", true, kResultFileNotFound, ""},
      {".EXE", true, kResultFileNotFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(tmp / "work/which.txt");
    EXPECT_EQ(runner.Run(tmp / ("work/" + c.name), {}, tmp / "work", c.search), c.result);
    EXPECT_EQ(tmp.Read("work/which.txt"), c.ran.empty() ? "" : c.ran + "\n");
  }
  // What the working folder holds comes first.
  tool("work/tool", true);
  ASSERT_EQ(runner.Run(tmp / "work/tool", {}, tmp / "work", true), kResultOk);
  EXPECT_EQ(tmp.Read("work/which.txt"), "work/tool\n");
}

}  // namespace
