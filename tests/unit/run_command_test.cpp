/*
 * Checks what the command that starts another program hands to the host. RunCommand is given a
 * typed line and a session built on fakes; the tests then read back the recorded program call, the
 * text on the screen and how often the console was handed over and taken back. Where the moment of
 * a console step matters, a runner of the test's own copies the console's counters while the
 * program would be running. The last test goes through the command loop instead, to show how the
 * line ends there.
 */
#include "localcmd/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_session.h"
#include "local_files.h"

namespace {

TEST(Run, NamesPathsAndArguments) {
  struct Case {
    std::string line;
    std::string path;  // below the current folder; "^" stands for its parent
    std::vector<std::string> args;
    bool search;  // a bare name: the host's search list may hold it
  };
  // A word without a dot gets .EXE in upper case, whatever the case of the name; a dot anywhere in
  // it, as in ..\BIN\TOOL, keeps the extension off. A folder or a drive in the word turns the
  // search off. Words split at blanks, so quotes and tabs stay inside them.
  const Case cases[] = {
      {"EDIT", "EDIT.EXE", {}, true},
      {"TOOL.COM", "TOOL.COM", {}, true},
      {"^..\\BIN\\TOOL", "^BIN/TOOL", {}, false},
      {"PROG A B", "PROG.EXE", {"A", "B"}, true},
      {"prog  a   b  ", "prog.EXE", {"a", "b"}, true},
      {"PROG \"two words\" x\ty", "PROG.EXE", {"\"two", "words\"", "x\ty"}, true},
      {"sub/prog.sh -v", "sub/prog.sh", {"-v"}, false},
      {"sub\\prog", "sub/prog.EXE", {}, false},
      {"C:prog", "prog.EXE", {}, false},
      // Nothing here is a shell: these are names and words as typed.
      {"x;rm -rf /", "x;rm.EXE", {"-rf", "/"}, true},
      {"$(reboot)", "$(reboot).EXE", {}, true},
      {"`id`|cat >out", "`id`|cat.EXE", {">out"}, true},
      {"a&&b", "a&&b.EXE", {}, true},
      {"", ".EXE", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FakeSession t;
    t.dir.MakeDir("sub");
    std::string typed = c.line;
    std::string parent = std::filesystem::path(t.dir.path()).parent_path().string();
    std::string want = c.path.starts_with("^") ? parent + "/" + c.path.substr(1) : t.dir / c.path;
    // The caret is a mark of the table and never reaches RunCommand: "^..\BIN\TOOL" is typed as
    // "..\BIN\TOOL" and expected as the parent folder followed by "/BIN/TOOL".
    if (typed.starts_with("^")) typed = typed.substr(1);
    Text line(typed);
    RunCommand(t.session, line);
    // Stops here if nothing was started, since the lines below index the first call.
    ASSERT_EQ(t.fake.programs.calls.size(), 1u);
    EXPECT_EQ(t.fake.programs.calls[0].path, want);
    EXPECT_EQ(t.fake.programs.calls[0].args, c.args);
    EXPECT_EQ(t.fake.programs.calls[0].cwd, t.dir.path());
    EXPECT_EQ(t.fake.programs.calls[0].search, c.search);
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(t.Output(), "");  // the fake runner reports success
  }
}

TEST(Run, OneLinePerErrorCode) {
  struct Case {
    int code;
    std::string line;  // "" for nothing written
  };
  const Case cases[] = {
      {0, ""},
      {2, "File EDIT.EXE not Found"},
      {5, "Acess Denied"},
      {8, "Insufficient Memory to load program"},
      {10, "Invalid Environment."},
      {11, "Unable to Execute file"},
      {3, ""},
      {15, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    FakeSession t;
    t.fake.programs.result = c.code;
    Text line("EDIT");
    RunCommand(t.session, line);
    EXPECT_EQ(t.Output(), c.line.empty() ? "" : c.line + "\n");
    // Only a program that ran left output to read before the screen comes back.
    EXPECT_EQ(t.fake.console.return_waits, c.code == 0 ? 1 : 0);
    // The screen comes back after a failed start as well as after a good one.
    EXPECT_EQ(t.fake.console.takebacks, 1);
  }
}

TEST(Run, MissingDriveStartsNothing) {
  FakeSession t;
  Text line("Q:TOOL arg");
  RunCommand(t.session, line);
  EXPECT_TRUE(t.fake.programs.calls.empty());
  EXPECT_EQ(t.Output(), "File Q:TOOL.EXE not Found\n");
  // The drive is refused before the console is given away, so there is nothing to take back.
  EXPECT_EQ(t.fake.console.handovers, 0);
  EXPECT_TRUE(line.empty());
}

// A runner that notes how the console stood while the program ran.
class WatchingRunner : public ProgramRunner {
 public:
  // Keeps a reference, so the console has to outlive the runner.
  explicit WatchingRunner(FakeConsole& console) : console_(console) {}
  Fault Run(const std::string&, const std::vector<std::string>&, const std::string&, bool) override {
    handovers = console_.handovers;
    return_waits = console_.return_waits;
    takebacks = console_.takebacks;
    presents = console_.presents;
    return {};
  }
  // Starting at -1 makes a runner that was never called fail the checks for 0.
  int handovers = -1, return_waits = -1, takebacks = -1, presents = -1;

 private:
  FakeConsole& console_;
};

TEST(Run, TheProgramHasTheTerminalWhileItRuns) {
  TempDir dir;
  FakePlatform fake(dir.path());
  WatchingRunner runner(fake.console);
  Platform platform = fake.platform;
  // The members are given by position; the runner takes the place of the fake's program runner and
  // the rest stays shared with the fake.
  Platform watched{platform.console, platform.clock, platform.speaker, platform.printer,
                   platform.files,   runner,         platform.serial,  platform.ring,
                   platform.canvas,  platform.port_specs, platform.arguments, platform.data_folder};
  Session session(watched);
  Text line("TOOL");
  RunCommand(session, line);
  EXPECT_EQ(runner.handovers, 1);
  EXPECT_EQ(runner.return_waits, 0);
  EXPECT_EQ(runner.takebacks, 0);
  EXPECT_EQ(runner.presents, 1);  // the screen was shown before it went
  EXPECT_EQ(fake.console.handovers, 1);
  EXPECT_EQ(fake.console.return_waits, 1);
  EXPECT_EQ(fake.console.takebacks, 1);
}

TEST(Run, ThroughTheCommandTableNothingOfTheLineRunsAfter) {
  FakeSession t;
  t.Type({"CD sub", "EX PROG A STATUS", "RUN", "QUIT"});
  t.dir.MakeDir("sub");
  t.fake.programs.result = 2;
  t.Run();
  // Both EX and a bare RUN reach the runner, the second with an empty name that becomes ".EXE".
  ASSERT_EQ(t.fake.programs.calls.size(), 2u);
  EXPECT_EQ(t.fake.programs.calls[0].path, t.dir / "sub/PROG.EXE");
  EXPECT_EQ(t.fake.programs.calls[0].args, (std::vector<std::string>{"A", "STATUS"}));
  EXPECT_EQ(t.fake.programs.calls[0].cwd, t.dir / "sub");
  // STATUS went to the program as an argument; had the loop run it as a command, its settings
  // would show here.
  EXPECT_EQ(t.Output().find("Baud Rate"), std::string::npos);
  EXPECT_NE(t.Output().find("ZV-Kermit>RUN\nFile .EXE not Found\nZV-Kermit>QUIT"), std::string::npos)
      << t.Output();
}

}  // namespace
