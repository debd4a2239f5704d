// The local file and program commands through the real binary, over a
// temporary folder as its current directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "run_binary.h"
#include "temp_dir.h"

namespace {

// One listing of a folder with mixed-case names pins several rules at once: `Other.DAT` sorts
// before `notes.txt` because capitals come first, the folder `sub` is listed like a file, and the
// count of 5 includes `.` and `..`.
TEST(LocalCommands, DirectoryAndTypeOverAFolder) {
  TempDir dir;
  // A carriage return, then a byte 0x1A with text behind it: TYPE has to drop the first and stop
  // at the second.
  dir.Write("notes.txt", "line one\r\nline two\n\x1Anot shown\n");
  dir.Write("Other.DAT", "12345");
  dir.MakeDir("sub");
  RunResult r = RunBinary({}, "DIR\nDIR *.TXT /P\nTYPE NOTES.TXT\nTYPE gone.txt\nQUIT\n", {}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  const std::string& out = r.out;
  EXPECT_NE(out.find("ZV-Kermit>DIR\n\n directory *.*\n"
                     ".                   ..                  Other.DAT           notes.txt\n"
                     "sub \n     5 files\nDisk Drive C: "),
            std::string::npos)
      << out;
  // The pattern is in capitals and the file's name is not, so the match ignores case; TYPE
  // NOTES.TXT below relies on the same.
  EXPECT_NE(out.find(" directory *.TXT\n       notes.txt  "), std::string::npos);
  // 30 is the size on disk: 10 bytes for the first line with its CR LF, 9 for the second, 1 for
  // the 0x1A and 10 for the text after it, which TYPE leaves out.
  EXPECT_NE(out.find("       30\n \n     1 files\n"), std::string::npos);
  EXPECT_NE(out.find("ZV-Kermit>TYPE NOTES.TXT\n\nline one\nline two\n \n"), std::string::npos);
  EXPECT_EQ(out.find("not shown"), std::string::npos);
  EXPECT_NE(out.find(" No file  - gone.txt\n"), std::string::npos);
}

// /dev/zero has no end, so reading it would keep the run from reaching QUIT; /dev/null would
// merely look like an empty file. Both get the same refusal, and the next prompt follows at once.
TEST(LocalCommands, TypeRefusesDevices) {
  RunResult r = RunBinary({}, "TYPE /dev/zero\nTYPE /dev/null\nQUIT\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("ZV-Kermit>TYPE /dev/zero\n File /dev/zero is not a file - nothing shown.\n"
                       "ZV-Kermit>TYPE /dev/null\n File /dev/null is not a file - nothing shown.\n"
                       "ZV-Kermit>QUIT\n"),
            std::string::npos)
      << r.out;
}

// Both outputs are longer than a screen page. If a page stop read a key from the pipe, it would
// eat the start of FOO or QUIT, so seeing both commands whole proves that nothing was taken.
TEST(LocalCommands, PipedPagesDoNotTakeTheNextCommands) {
  TempDir dir;
  for (int i = 0; i < 60; ++i) dir.Write("f" + std::to_string(i), "line\n");
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "row " + std::to_string(i) + "\n";
  dir.Write("long.txt", text);
  RunResult r = RunBinary({}, "DIR *.* /P\nTYPE long.txt\nFOO\nQUIT\n", {}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  // The 60 small files, long.txt, `.` and `..` make 63.
  EXPECT_NE(r.out.find("    63 files\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("row 60\n \nZV-Kermit>FOO\nInvalid Command >>>>>  FOO <<<<<"), std::string::npos);
  EXPECT_NE(r.out.find("ZV-Kermit>QUIT\n"), std::string::npos);
}

TEST(LocalCommands, RunStartsProgramsWithoutAShell) {
  TempDir dir;
  RunResult r = RunBinary({}, "RUN /bin/echo hello\nRUN a;touch pwned\nRUN $(touch pwned2)\n"
                              "RUN \"b;c\" && touch pwned3\nQUIT\n",
                          {}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("ZV-Kermit>RUN /bin/echo hello\nhello\nZV-Kermit>"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("File a;touch.EXE not Found\n"), std::string::npos);
  EXPECT_NE(r.out.find("File $(touch.EXE not Found\n"), std::string::npos);
  EXPECT_NE(r.out.find("File \"b;c\".EXE not Found\n"), std::string::npos);
  // `pwned2)` is there for the case that touch runs with its argument taken literally, `pwned2`
  // for a shell that evaluates the parentheses.
  for (const char* f : {"pwned", "pwned2)", "pwned2", "pwned3"})
    EXPECT_FALSE(std::filesystem::exists(dir / f)) << f;
}

TEST(LocalCommands, RunFindsABareNameAlongPathAndItsOutputStaysInOrder) {
  TempDir dir;
  dir.MakeDir("bin");
  // `$*` joins the arguments with one blank each, so `greet a b` in the output shows that `a  b`
  // arrived as two arguments and not as one text.
  dir.Write("bin/greet", "#!/bin/sh\necho \"greet $*\"\n", true);
  dir.Write("greet", "#!/bin/sh\necho here\n", true);
  dir.MakeDir("elsewhere");
  const char* path = std::getenv("PATH");
  // The test's own bin comes first, with the usual PATH kept behind it so that echo is still
  // found.
  const std::string search = "PATH=" + dir / "bin" + ":" + (path ? path : "/usr/bin:/bin");
  RunResult r = RunBinary({}, "RUN echo hi\nRUN greet a  b\nCD elsewhere\nRUN greet a  b\nRUN NOPE\n"
                              "RUN sub/greet\nQUIT\n",
                          {search}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  // One expected string for the whole stretch, so the order counts too: a program's output stands
  // between its command and the next prompt. The first greet is the one in the current directory,
  // ahead of PATH; after CD there is none there, and the one in bin runs.
  EXPECT_NE(r.out.find("ZV-Kermit>RUN echo hi\nhi\nZV-Kermit>RUN greet a  b\nhere\n"
                       "ZV-Kermit>CD elsewhere\nDirectory changed to elsewhere\n"
                       "ZV-Kermit>RUN greet a  b\ngreet a b\n"
                       "ZV-Kermit>RUN NOPE\nFile NOPE.EXE not Found\n"
                       "ZV-Kermit>RUN sub/greet\nFile sub/greet.EXE not Found\nZV-Kermit>QUIT\n"),
            std::string::npos)
      << r.out;
}

// A full file system of 1 MB mounted below the current directory, in a
// mount namespace of the binary's own, so nothing is left behind: DIRECTORY
// of a folder on it, from it, and of a drive on it reports it full, while the
// current directory's own file system has room.
TEST(LocalCommands, DirectoryReportsTheFreeSpaceOfTheFolderListed) {
  constexpr const char* kUnshare = "/usr/bin/unshare";
  if (::access(kUnshare, X_OK) != 0) GTEST_SKIP() << "unshare is not installed";
  TempDir dir;
  dir.MakeDir("small");
  // Without the right to a mount namespace (a container) the binary never starts.
  const std::string kMounted = "small file system mounted";
  // The inner shell mounts, reports success on stderr, fills the disk and then becomes the binary
  // through exec, with `sh` as $0 and the binary's path as "$@". dd has no count, so it ends when
  // the space does; its failure is expected and does not stop the script.
  RunningBinary zv(RunningBinary::Command{{kUnshare, "--mount", "--propagation", "private", "/bin/sh", "-c",
                                           "mount -t tmpfs -o size=1m zvk-small small || exit 1\n"
                                           "echo '" + kMounted + "' >&2\n"
                                           "dd if=/dev/zero of=small/fill bs=64k 2>/dev/null\n"
                                           "exec \"$@\"",
                                           "sh", ZVK_BINARY}},
                   {"ZVKERMIT_DRIVE_D=" + (dir / "small")}, dir.path());
  zv.Type("DIR\nDIR SMALL\\\nDIR D:\nCD SMALL\nDIR\nQUIT\n");
  RunResult r = zv.Finish();
  // Checked before the exit code: without the marker the binary was not started, and the exit code
  // would say nothing about DIRECTORY.
  if (r.err.find(kMounted) == std::string::npos) GTEST_SKIP() << "no tmpfs can be mounted here: " << r.err;
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // The free-space line of the first run of command from position from on.
  auto free_line = [&](const std::string& command, std::size_t from = 0) {
    // The newline after the command keeps `DIR` from matching `DIR SMALL\` or `DIR D:`.
    const std::size_t at = r.out.find("ZV-Kermit>" + command + "\n", from);
    const std::size_t line = at == std::string::npos ? at : r.out.find("Disk Drive ", at);
    // An empty result differs from each expected line, so a missing listing shows up as a failed
    // comparison.
    if (line == std::string::npos) return std::string();
    return r.out.substr(line, r.out.find('\n', line) - line);
  };
  // `fill` exists only on the mounted file system, so this listing was made there and not in the
  // folder beneath the mount.
  EXPECT_NE(r.out.find(" directory SMALL\\*.*\n.                   ..                  fill \n"), std::string::npos)
      << r.out;
  EXPECT_EQ(free_line("DIR SMALL\\"), "Disk Drive C:        0 Bytes Free ");
  EXPECT_EQ(free_line("DIR D:"), "Disk Drive D:        0 Bytes Free ");
  // DIR is typed twice; the search for the second one has to start behind the CD.
  const std::size_t after_cd = r.out.find("ZV-Kermit>CD SMALL\n");
  ASSERT_NE(after_cd, std::string::npos) << r.out;
  EXPECT_EQ(free_line("DIR", after_cd), "Disk Drive C:        0 Bytes Free ");
  const std::string roomy = free_line("DIR");  // the first, before CD
  // The amount depends on the machine, so only the form is checked. This also rules out an empty
  // string, which would pass the comparison below.
  EXPECT_TRUE(roomy.starts_with("Disk Drive C: ")) << roomy;
  EXPECT_NE(roomy, "Disk Drive C:        0 Bytes Free ");
}

}  // namespace
