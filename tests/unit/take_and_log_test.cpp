/*
 * Exercises command files and session logging through a fake session: how TAKE swaps the keyboard
 * for a file as the source of command lines, and how LOG copies received characters to disk. Each
 * test or table case builds its own FakeSession, whose directory holds real files, pipes and
 * links. The TAKE tests queue keyboard lines with Type, then Run works through them to the end.
 * Most LOG tests instead call StartUp and hand over single lines with RunLine, so state and files
 * can be checked between commands. INPUT is what draws the fake serial line's bytes through to the
 * log.
 */
#include "interp/take_and_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fake_session.h"
#include "text_search.h"

namespace {

// The transcript from the first prompt on.
std::string FromPrompt(const FakeSession& t) {
  const std::string& out = t.Output();
  std::size_t at = out.find("ZV-Kermit>");
  // Without a prompt the whole transcript comes back, so a failed comparison still shows what was
  // printed.
  return at == std::string::npos ? out : out.substr(at);
}

// PARMS prints nothing here, so settings.Parms == 1 is the proof that the unterminated last line
// ran. The blank line and the CR before LF must leave no trace in the transcript.
TEST(Take, RunsTheFileInPlaceOfTheKeyboardWithoutPromptOrEcho) {
  FakeSession t;
  t.dir.Write("SETUP.CMD", "ECHO one\n\nECHO two\r\nPARMS");  // the last line has no line end
  t.Type({"TAKE SETUP.CMD", "ECHO back"});
  t.Run();
  EXPECT_EQ(FromPrompt(t),
            "ZV-Kermit>TAKE SETUP.CMD\nActivating Command file SETUP.CMD\none\ntwo\n"
            "ZV-Kermit>ECHO back\nback\nZV-Kermit>\n\n G O O D - B Y E ");
  EXPECT_EQ(t.session.settings.Parms, 1);
  EXPECT_FALSE(t.session.TakeActive);
  EXPECT_FALSE(t.session.TakeFile.IsOpen());
}

TEST(Take, TheRestOfTheLineRunsBeforeTheFile) {
  FakeSession t;
  // The name on disk is lower case and the one typed is upper case, so the lookup has to ignore
  // case.
  t.dir.Write("setup.cmd", "ECHO from the file\n");
  t.Type({"TAKE SETUP.CMD ECHO first"});
  t.Run();
  const std::string out = t.Output();
  EXPECT_LT(out.find("first\n"), out.find("from the file\n")) << out;
  EXPECT_NE(out.find("Activating Command file SETUP.CMD\n"), std::string::npos) << "the name as typed";
}

TEST(Take, ANewTakeSwitchesFilesAndTheRestOfTheOldOneNeverRuns) {
  FakeSession t;
  // Command files do not nest: B.CMD takes the place of A.CMD, so the prompt follows b1 directly
  // and a2 is lost.
  t.dir.Write("A.CMD", "ECHO a1\nTAKE B.CMD\nECHO a2\n");
  t.dir.Write("B.CMD", "ECHO b1\n");
  t.Type({"TAKE A.CMD"});
  t.Run();
  const std::string out = FromPrompt(t);
  EXPECT_NE(out.find("a1\nActivating Command file B.CMD\nb1\nZV-Kermit>"), std::string::npos) << out;
  EXPECT_EQ(out.find("a2"), std::string::npos) << out;
}

TEST(Take, QuitInTheFileEndsTheRun) {
  FakeSession t;
  t.dir.Write("BYE.CMD", "ECHO leaving\nQUIT\nECHO never\n");
  t.Type({"TAKE BYE.CMD", "ECHO not read"});
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(t.Output().find("never"), std::string::npos);
  EXPECT_EQ(t.Output().find("not read"), std::string::npos);
  EXPECT_NE(t.Output().find("leaving\n"), std::string::npos);
}

TEST(Take, AsTheProgramsArguments) {
  FakeSession t;
  t.dir.Write("LOGIN.CMD", "ECHO scripted\nQUIT\n");
  // The arguments serve as the first command line, and QUIT in the file ends the run before the
  // keyboard is asked.
  t.fake.platform.arguments = {"TAKE", "LOGIN.CMD"};
  t.Run();
  EXPECT_EQ(t.Output().find("ZV-Kermit>"), std::string::npos) << t.Output();
  EXPECT_NE(t.Output().find("Activating Command file LOGIN.CMD\nscripted\n"), std::string::npos);
}

TEST(Take, AnEmptyFileRunsNothingAndALongLineIsCut) {
  FakeSession t;
  t.dir.Write("EMPTY.CMD", "");
  t.dir.Write("LONG.CMD", "ECHO " + std::string(300, 'x') + "\n");
  t.Type({"TAKE EMPTY.CMD", "TAKE LONG.CMD"});
  t.Run();
  const std::string out = FromPrompt(t);
  EXPECT_NE(out.find("Activating Command file EMPTY.CMD\nZV-Kermit>TAKE LONG.CMD"), std::string::npos) << out;
  // "ECHO " takes 5 of the 255 characters, which leaves 250 of the 300 x's. The line ends on both
  // sides pin the count.
  EXPECT_NE(out.find("\n" + std::string(250, 'x') + "\n"), std::string::npos) << "255 characters, ECHO and its blank included";
  EXPECT_EQ(out.find(std::string(251, 'x')), std::string::npos);
}

TEST(Take, NamesThatCannotServeAreReportedAndTheActiveFileGoesOn) {
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"", "TAKE needs the name of a command file"},
      {"X", "No file X - a command file name has two or more characters"},
      {"NOPE.CMD", "No file NOPE.CMD"},
      {"*.CMD", "No file *.CMD"},
      {"FOLDER", "Not a command file: FOLDER is a directory"},
      {"PIPE", "Not a command file: PIPE is a device or a pipe"},
      {"/dev/zero", "Not a command file: /dev/zero is a device or a pipe"},
      {"GONE.CMD", "Unable to read command file GONE.CMD - result 2"},  // a link to nothing
  };
  // Every bad name is tried from inside FIRST.CMD, so the ECHO after it shows that a failed TAKE
  // neither closes nor replaces the active file.
  for (const Case& c : cases) {
    FakeSession t;
    // X really exists, so its case fails on the length of the name and not on a missing file.
    t.dir.Write("X", "ECHO never\n");
    t.dir.MakeDir("folder");
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo((t.dir / "pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(t.dir / "nowhere", t.dir / "GONE.CMD");
    t.dir.Write("FIRST.CMD", std::string("TAKE ") + c.name + "\nECHO still the first file\n");
    t.Type({"TAKE FIRST.CMD"});
    t.Run();
    const std::string out = t.Output();
    EXPECT_NE(out.find(std::string("\n") + c.message + "\nstill the first file\n"), std::string::npos)
        << c.name << "\n" << out;
    EXPECT_EQ(out.find("never"), std::string::npos) << c.name;
    // The one activation is that of FIRST.CMD; the bad name must not be announced as well.
    EXPECT_EQ(Occurrences(out, "Activating"), 1) << c.name;
  }
}

TEST(Take, AnUnreadableFileIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  FakeSession t;
  t.dir.Write("SECRET.CMD", "ECHO never\n");
  ::chmod((t.dir / "SECRET.CMD").c_str(), 0);
  t.Type({"TAKE SECRET.CMD"});
  t.Run();
  // Result 5 marks a file that is there but refuses reading, where the dangling link above gives
  // 2.
  EXPECT_NE(t.Output().find("Unable to read command file SECRET.CMD - result 5\n"), std::string::npos);
  EXPECT_FALSE(t.session.TakeActive);
}

TEST(Take, DefinedWordsApplyToTheFilesLines) {
  FakeSession t;
  // HI stands for ECHO hello, so the second line runs as ECHO hello there.
  t.dir.Write("W.CMD", "DEFINE HI ECHO hello\nHI there\n");
  t.Type({"TAKE W.CMD"});
  t.Run();
  EXPECT_NE(t.Output().find("hello there\n"), std::string::npos) << t.Output();
}

// ---- LOG ----

TEST(Log, ShortNamesAndOffTurnLoggingOffAndSaySoOnlyWhenALogWasOpen) {
  struct Case {
    const char* line;
    bool open_first;
    const char* said;  // after the LOG line
  } cases[] = {
      {"LOG", true, " Logging is turned off \n"},
      {"LOG AB", true, " Logging is turned off \n"},
      {"LOG OFF", true, " Logging is turned off \n"},
      {"LOG", false, ""},
      {"LOG OFF", false, ""},
      {"LOG X", false, ""},
  };
  for (const Case& c : cases) {
    FakeSession t;
    StartUp(t.session);
    if (c.open_first) t.RunLine("LOG FIRST.LOG");
    // A fresh transcript drops the start-up text and the message of the first LOG, leaving only
    // what the tested line prints.
    t.fake.console.transcript = Transcript();
    t.RunLine(c.line);
    EXPECT_EQ(t.Output(), c.said) << c.line;
    EXPECT_EQ(t.session.settings.Logging, 0) << c.line;
    EXPECT_FALSE(t.session.LogFile.IsOpen()) << c.line;
    if (c.open_first) {
      EXPECT_EQ(t.session.settings.log_file_name, "FIRST.LOG") << "the name stays";
    }
  }
}

TEST(Log, OffInLowerCaseIsAFileName) {
  FakeSession t;
  StartUp(t.session);
  t.RunLine("LOG off");
  EXPECT_EQ(t.session.settings.Logging, 1);
  EXPECT_TRUE(std::filesystem::exists(t.dir / "off"));
  EXPECT_NE(t.Output().find(" Logging data to file off\n"), std::string::npos);
}

TEST(Log, ANewLogClosesTheOldOneAndStartsEmpty) {
  FakeSession t;
  t.dir.Write("A.LOG", "old contents");
  StartUp(t.session);
  // Each INPUT waits for the last character of its burst, so all four bytes are in the current log
  // before the next LOG switches files. The switch itself is silent; only LOG OFF reports, hence
  // the count of 1.
  t.RunLine("LOG B.LOG");
  t.fake.serial.Arrive("to b");
  t.RunLine("INPUT 1 b");
  t.RunLine("LOG A.LOG");
  t.fake.serial.Arrive("to a");
  t.RunLine("INPUT 1 a");
  t.RunLine("LOG OFF");
  EXPECT_EQ(t.dir.Read("B.LOG"), "to b");
  EXPECT_EQ(t.dir.Read("A.LOG"), "to a");
  EXPECT_EQ(Occurrences(t.Output(), " Logging is turned off "), 1);
}

TEST(Log, AFileThatCannotBeCreatedLeavesLoggingOff) {
  struct Case {
    const char* name;
  } cases[] = {{"NOFOLDER/X.LOG"}, {"FOLDER"}, {"PIPE"}, {"Q:X.LOG"}};
  for (const Case& c : cases) {
    FakeSession t;
    t.dir.MakeDir("FOLDER");
    ASSERT_EQ(::mkfifo((t.dir / "PIPE").c_str(), 0600), 0);  // no reader: it must not hang
    StartUp(t.session);
    // A good log is open first, because the old file is closed before the new one is tried: a
    // failure ends with no log at all, and the settings keep the failed name.
    t.RunLine("LOG GOOD.LOG");
    t.fake.console.transcript = Transcript();
    t.RunLine(std::string("LOG ") + c.name);
    EXPECT_EQ(t.Output(), std::string(" Unable to open file") + c.name + " for Logging\n") << c.name;
    EXPECT_EQ(t.session.settings.Logging, 0) << c.name;
    EXPECT_EQ(t.session.settings.log_file_name, c.name);
    EXPECT_FALSE(t.session.LogFile.IsOpen()) << c.name << ": the old log was closed";
  }
}

TEST(Log, AFullDiskIsSaidOnceAndLoggingStops) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  FakeSession t;
  StartUp(t.session);
  // Linux lets /dev/full be opened but fails writes to it with a disk-full error, so logging
  // starts normally and breaks on data.
  t.RunLine("LOG /dev/full");
  ASSERT_EQ(t.session.settings.Logging, 1);
  t.fake.serial.Arrive("first burst", 100);
  t.fake.serial.Arrive("second burst", 300);
  // Waiting for the second burst carries the session past the failed write, which shows that the
  // error neither repeats nor cuts INPUT short.
  t.RunLine("INPUT 2 second burst");
  EXPECT_EQ(Occurrences(t.Output(), " Disk is Full - logging teminated\n"), 1) << t.Output();
  EXPECT_EQ(t.session.settings.Logging, 0);
  EXPECT_EQ(t.Output().find("Timed Out"), std::string::npos) << "the wait went on to its text";
  t.fake.console.transcript = Transcript();
  t.RunLine("LOG OFF");
  EXPECT_EQ(t.Output(), "") << "no log was open any more";
}

TEST(Log, HoldsWhatGetCharHandsOutSevenBitAndNothingElse) {
  FakeSession t;
  t.fake.platform.arguments = {"LOG", "SESSION.LOG"};
  // The top bit is stripped before logging: 0xC8 becomes 0x48, H, and 0xE9 becomes 0x69, i. The
  // 0x80 would become a NUL, and none may show up in the file.
  t.fake.serial.Arrive("\xC8\xE9 host\r\n\x80", 0);
  t.Type({"ECHO not in the log", "INPUT 1 \r\n", "OUTPUT sent~", "STATUS"});
  t.Run();  // the log is closed at the end of the run
  EXPECT_EQ(t.dir.Read("SESSION.LOG"), "Hi host\r\n");
  EXPECT_NE(t.Output().find(" Logging data to file SESSION.LOG\n"), std::string::npos);
}

TEST(Log, StatusShowsTheLogWhileItIsOn) {
  FakeSession t;
  StartUp(t.session);
  // LOG prints the message once when it opens the file, and STATUS on the rest of the line prints
  // it again.
  t.RunLine("LOG S.LOG STATUS");
  EXPECT_EQ(Occurrences(t.Output(), " Logging data to file S.LOG\n"), 2) << t.Output();
}

}  // namespace
