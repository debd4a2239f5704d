// Scripts, the log and KERMIT.DEF with the real binary in a pipe: a host that
// floods the line, a log on a full device, and KERMIT.DEF across runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_binary.h"
#include "temp_dir.h"
#include "text_search.h"

namespace {

// Puts the program's files and its line under stress and checks that the session still goes on to
// a normal end. The DEFINE words are written to KERMIT.DEF in the current folder at QUIT and read
// at the next start, so runs that share a folder share them. The file is therefore compared on
// disk as well as through the transcript.
TEST(ScriptFiles, AFloodingHostNeitherHoldsInputNorFillsAFullDiskTwice) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  // yes sends "y" lines without end and without the text INPUT waits for.
  RunResult r = RunBinary({"--port1", "cmd:/usr/bin/yes"},
                          "LOG /dev/full\nINPUT 2 never sent\nECHO still here\nQUIT\n", {}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Occurrences(r.out, " Disk is Full - logging teminated\n"), 1) << r.out.substr(0, 2000);
  // INPUT has to give up by the clock, as the line never falls silent. The size check in the
  // message keeps the unsigned subtraction from wrapping, which would make substr throw.
  EXPECT_NE(r.out.find("Timed Out\nZV-Kermit>ECHO still here\nstill here\n"), std::string::npos)
      << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
}

TEST(ScriptFiles, DefinedWordsSurviveARestartAndAListingLeavesTheFile) {
  TempDir dir;
  RunResult first = RunBinary({}, "DEFINE hello ECHO from the last run\nQUIT\n", {}, dir.path());
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_NE(first.out.find("Saving  DEFINE words in file KERMIT.DEF\n"), std::string::npos) << first.out;
  // The defined name is stored in upper case, its text as typed.
  EXPECT_EQ(dir.Read("KERMIT.DEF"), "HELLO ECHO from the last run\n");
  const auto file = std::filesystem::path(dir / "KERMIT.DEF");
  // Set back an hour, so that a rewrite by the second run shows even where file times are coarse.
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::hours(1));
  // Read back rather than computed, since the file system may round the time it was given.
  const auto written = std::filesystem::last_write_time(file);
  RunResult second = RunBinary({}, "hello\nDEFINE\nQUIT\n", {}, dir.path());
  EXPECT_NE(second.out.find("ZV-Kermit>hello\nfrom the last run \n"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("HELLO := ECHO from the last run\n"), std::string::npos) << second.out;
  EXPECT_EQ(second.out.find("Saving"), std::string::npos);
  EXPECT_EQ(std::filesystem::last_write_time(file), written);
}

TEST(ScriptFiles, ASaveThatDoesNotFitKeepsTheOldFileAndTheRunEndsWell) {
  TempDir dir;
  const std::string old = "OLD ECHO the words of an earlier run\n";
  dir.Write("KERMIT.DEF", old);
  // Even cut to the 126 characters of a typed line, this leaves 119 after "DEFINE ", more than the
  // limit of 100.
  const std::string input = "DEFINE LONG ECHO " + std::string(200, 'x') + "\nQUIT\n";
  RunResult r = RunBinaryWithFileSizeLimit(100, {}, input, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Saving  DEFINE words in file KERMIT.DEF\n"
                       " Unable to write KERMIT.DEF - result 101, the file stays as it was \n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" G O O D - B Y E "), std::string::npos);
  EXPECT_EQ(dir.Read("KERMIT.DEF"), old);
  // The one entry is KERMIT.DEF itself; a leftover temporary file would make it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "nothing left beside it";
}

}  // namespace
