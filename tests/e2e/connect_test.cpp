// CONNECT mode of the real binary: piped (the received text in the
// transcript, keys from stdin) and full screen in a tmux pane with a shell
// as the host, as a new user meets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"
#include "tmux_pane.h"

namespace {

// A host program in the folder: a shell script.
std::string Host(const TempDir& dir, const std::string& script) {
  dir.Write("host.sh", "#!/bin/sh\n" + script + "\n", true);
  return "cmd:" + (dir / "host.sh");
}

TEST(PipedConnect, KeysFromStdinReachTheHostAndItsEndEndsConnectMode) {
  TempDir dir;
  const std::string host = Host(dir, "echo 'login:'; read name; echo \"welcome $name\"");
  RunResult r = RunBinary({"--port1", host}, "CONNECT\nguest\r", {}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("login:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("welcome guest"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("has ended with exit status 0"), std::string::npos) << r.out;
}

TEST(PipedConnect, TheEndOfStdinAloneDoesNotEndIt) {
  TempDir dir;
  const std::string host = Host(dir, "sleep 1; echo 'late news'");
  RunResult r = RunBinary({"--port1", host}, "CONNECT\n", {}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("late news"), std::string::npos) << r.out;
}

TEST(PipedConnect, EotFromTheHostEndsIt) {
  TempDir dir;
  RunResult r = RunBinary({"--port1", Host(dir, "printf 'bye\\004'; sleep 100")}, "CONNECT\n", {}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::size_t bye = r.out.find("bye");
  ASSERT_NE(bye, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ZV-Kermit>", bye), std::string::npos) << r.out;  // back at the prompt, where stdin ends
}

// The exit key as a byte: the lines after it are commands again.
TEST(PipedConnect, TheExitKeyEndsItAndTheNextLinesAreCommands) {
  TempDir dir;
  RunResult r = RunBinary({"--port1", Host(dir, "echo hi; sleep 100")}, "CONNECT\n\x1c" "STATUS\n", {}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Line       = cmd:"), std::string::npos) << r.out;  // STATUS ran at the prompt
}

struct ShellPane {
  TempDir dir;
  Tmux tmux;
  std::string pane;

  // options before the line's; command, if any, runs before CONNECT.
  bool Start(const std::string& options = "", const std::string& command = "", int rows = 25) {
    dir.MakeDir("host");
    tmux.Start(80, rows, options + "--port1 cmd:/bin/bash", dir.path());
    if (!tmux.WaitFor("ZV-Kermit>", pane)) return false;
    if (!command.empty()) tmux.Type(command);
    tmux.Type("CONNECT");
    if (rows > 24) return tmux.WaitFor("ExitChar=CTL \\", pane);
    std::string title;  // 80 x 24: the status line is the window's title
    return PollFor("ExitChar=CTL \\", title, [&] { return tmux.Run("display-message -p '#{pane_title}'"); });
  }
  void Shell(const std::string& line) { tmux.Type(line); }
  bool Shows(const std::string& text, int timeout_ms = 10000) { return tmux.WaitFor(text, pane, timeout_ms); }
};

TEST(TmuxConnect, AShellOnTheLineIsAUsableTerminal) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  ShellPane p;
  ASSERT_TRUE(p.Start()) << p.pane;
  p.Shell("cd host; echo \"$TERM $(stty size)\"");
  ASSERT_TRUE(p.Shows("vt100 24 80")) << p.pane;
  // Colours and a full-screen redraw come through the interpreter.
  // Octal escapes keep the echo of the typed line from showing the texts looked for.
  p.Shell("clear; printf \"\\033[31m\\162ed\\033[0m \\033[10;20Hat\\04020,10\\n\"");
  ASSERT_TRUE(p.Shows("at 20,10")) << p.pane;
  std::string row10 = p.tmux.Run("capture-pane -p -S 9 -E 9");
  EXPECT_EQ(row10.find("at 20,10"), 19u) << row10;
  std::string colours = p.tmux.Run("capture-pane -p -e -S 0 -E 0");
  EXPECT_NE(colours.find("red"), std::string::npos) << colours;
  EXPECT_NE(colours.find("\033[31m"), std::string::npos) << colours;
  // The status line stays on row 25.
  std::string row25 = p.tmux.Run("capture-pane -p -S 24 -E 24");
  EXPECT_EQ(row25.find(" Port One : 9600 baud"), 0u) << row25;

  // Ctrl-\ goes back to the prompt; CONNECT comes back to the same screen.
  p.tmux.Run("send-keys 'C-\\'");
  ASSERT_TRUE(p.Shows("ZV-Kermit>")) << p.pane;
  EXPECT_EQ(p.pane.find("at 20,10"), std::string::npos) << p.pane;
  p.tmux.Type("CONNECT");
  ASSERT_TRUE(p.Shows("at 20,10")) << p.pane;
  EXPECT_EQ(p.tmux.Run("capture-pane -p -S 9 -E 9").find("at 20,10"), 19u);

  // Ctrl-] sends a BREAK and says so on row 24.
  p.tmux.Run("send-keys 'C-]'");
  ASSERT_TRUE(p.Shows(" *** BREAK ***")) << p.pane;  // the pane trims the trailing blank
  EXPECT_NE(p.tmux.Run("capture-pane -p -S 23 -E 23").find(" *** BREAK ***"), std::string::npos);
  p.tmux.Run("send-keys 'C-\\'");
  ASSERT_TRUE(p.Shows("ZV-Kermit>")) << p.pane;
  ASSERT_TRUE(p.tmux.Quit(p.pane)) << p.pane;
}

TEST(TmuxConnect, AnEightyByTwentyFourWindowShowsTheHostWithTheStatusLineAsItsTitle) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  ShellPane p;
  ASSERT_TRUE(p.Start("", "", 24)) << p.pane;
  EXPECT_EQ(p.pane.find("needs a terminal"), std::string::npos) << p.pane;
  std::string title;
  EXPECT_TRUE(PollFor(" Port One : 9600 baud", title, [&] { return p.tmux.Run("display-message -p '#{pane_title}'"); }))
      << title;
  // The host's 24 rows fill the window: its last row is the window's last.
  p.Shell("clear; stty size; printf \"\\033[24;1Hbott\\157m\"");
  ASSERT_TRUE(p.Shows("bottom")) << p.pane;
  EXPECT_NE(p.pane.find("24 80"), std::string::npos) << p.pane;
  EXPECT_EQ(p.tmux.Run("capture-pane -p -S 23 -E 23").find("bottom"), 0u) << p.pane;
  p.tmux.Run("send-keys 'C-\\'");
  ASSERT_TRUE(p.Shows("ZV-Kermit>")) << p.pane;
  // The command page shows the rows that hold its cursor.
  for (int i = 0; i < 14; ++i) p.tmux.Type("ECHO line" + std::to_string(i));
  ASSERT_TRUE(p.Shows("line13")) << p.pane;
  std::string last = p.tmux.Run("capture-pane -p -S 23 -E 23");
  EXPECT_EQ(last.find("ZV-Kermit>"), 0u) << p.pane;
  ASSERT_TRUE(p.tmux.Quit(p.pane)) << p.pane;
}

TEST(TmuxConnect, ShiftPgUpShowsWhatScrolledOffAndAnotherKeyReturns) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  ShellPane p;
  ASSERT_TRUE(p.Start()) << p.pane;
  p.Shell("seq 1001 1100");
  ASSERT_TRUE(p.Shows("\n1100\n")) << p.pane;
  p.tmux.Run("send-keys S-PPage");
  ASSERT_TRUE(p.Shows(" Scrollback: 23 of ")) << p.pane;
  EXPECT_NE(p.pane.find("1055\n"), std::string::npos) << p.pane;
  EXPECT_EQ(p.pane.find("1100\n"), std::string::npos) << p.pane;
  p.tmux.Run("send-keys S-PPage S-NPage S-NPage");
  ASSERT_TRUE(p.Shows("ExitChar=CTL")) << p.pane;
  p.tmux.Run("send-keys S-PPage");
  ASSERT_TRUE(p.Shows(" Scrollback: 23 of ")) << p.pane;
  p.tmux.Run("send-keys q");  // returns to the live page and goes nowhere else
  ASSERT_TRUE(p.Shows("ExitChar=CTL")) << p.pane;
  EXPECT_NE(p.pane.find("1100\n"), std::string::npos) << p.pane;
  p.Shell("printf \"do\\156e\\n\"");
  ASSERT_TRUE(p.Shows("\ndone")) << p.pane;
  EXPECT_EQ(p.pane.find("qecho"), std::string::npos) << p.pane;
  p.tmux.Run("send-keys 'C-\\'");
  ASSERT_TRUE(p.Shows("ZV-Kermit>")) << p.pane;
  ASSERT_TRUE(p.tmux.Quit(p.pane)) << p.pane;
}

// The rows of the pane, trailing blanks trimmed as capture-pane trims them.
std::vector<std::string> PaneRows(Tmux& tmux) {
  std::vector<std::string> rows;
  const std::string all = tmux.Run("capture-pane -p");
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    rows.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return rows;
}

// What a shell told it is on a VT100 writes shows as the shell meant it:
// the attribute reset of the vt100 description (which ends in SI) leaves
// '#' alone, and auto wrap, off or on, does what it says in 80 columns.
TEST(TmuxConnect, AVt100HostsTextShowsAsMeant) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  ShellPane p;
  ASSERT_TRUE(p.Start()) << p.pane;
  // The shell's arithmetic keeps the typed line from showing what is looked for.
  p.Shell("tput sgr0; echo \"#$((6*7))\"");
  ASSERT_TRUE(p.Shows("\n#42")) << p.pane;
  EXPECT_EQ(p.pane.find("\u00a342"), std::string::npos) << p.pane;

  // 100 characters: without wrap the last stands in column 80.
  p.Shell("clear; printf \"\\033[?7l\"; printf \"W%.0s\" $(seq 99); echo E");
  ASSERT_TRUE(p.Shows(std::string(79, 'W') + "E")) << p.pane;
  std::vector<std::string> rows = PaneRows(p.tmux);
  EXPECT_NE(std::find(rows.begin(), rows.end(), std::string(79, 'W') + "E"), rows.end()) << p.pane;
  EXPECT_EQ(std::find(rows.begin(), rows.end(), std::string(19, 'W') + "E"), rows.end()) << p.pane;

  p.Shell("clear; printf \"\\033[?7h\"; printf \"W%.0s\" $(seq 99); echo E");
  ASSERT_TRUE(p.Shows("\n" + std::string(19, 'W') + "E")) << p.pane;
  rows = PaneRows(p.tmux);
  const auto tail = std::find(rows.begin(), rows.end(), std::string(19, 'W') + "E");
  ASSERT_NE(tail, rows.end()) << p.pane;
  ASSERT_NE(tail, rows.begin()) << p.pane;
  EXPECT_EQ(*(tail - 1), std::string(80, 'W')) << p.pane;  // the first 80 on the row above
  p.tmux.Run("send-keys 'C-\\'");
  ASSERT_TRUE(p.Shows("ZV-Kermit>")) << p.pane;
  ASSERT_TRUE(p.tmux.Quit(p.pane)) << p.pane;
}

// Full-screen programs of the host: the cursor keys go through the key
// table as a VT100 sends them.
TEST(TmuxConnect, AnEditorAndTopOnTheHost) {
  if (!OnPath("tmux") || !OnPath("vi") || !OnPath("top")) GTEST_SKIP() << "tmux, vi or top is not installed";
  ShellPane p;
  p.dir.Write("host/v.txt", "line one\nline two\nline three\n");
  ASSERT_TRUE(p.Start()) << p.pane;
  // The echo is typed with vi, not after it: vi may flush what is typed while it ends.
  p.Shell("cd host; vi v.txt; echo saved-$?");
  ASSERT_TRUE(p.Shows("line three")) << p.pane;
  p.tmux.Run("send-keys Down");
  p.tmux.Run("send-keys -l x");
  ASSERT_TRUE(p.Shows("\nine two")) << p.pane;
  p.tmux.Type(":wq");
  ASSERT_TRUE(p.Shows("\nsaved-0")) << p.pane;
  EXPECT_EQ(p.dir.Read("host/v.txt"), "line one\nine two\nline three\n");
  // top too flushes what is typed while it ends: the echo goes with it.
  p.Shell("top -d 1; echo after-top");
  ASSERT_TRUE(p.Shows("load average")) << p.pane;
  EXPECT_NE(p.pane.find("PID"), std::string::npos) << p.pane;
  p.tmux.Run("send-keys -l q");
  ASSERT_TRUE(p.Shows("\nafter-top")) << p.pane;
  EXPECT_NE(p.tmux.Run("capture-pane -p -S 24 -E 24").find("ExitChar=CTL"), std::string::npos);
}

// Every full-screen program puts the keypad back to numeric as it ends
// (ESC >); the arrow keys still send their cursor codes after it.
TEST(TmuxConnect, AfterAnEditorTheArrowKeysStillRecallTheShellsHistory) {
  if (!OnPath("tmux") || !OnPath("vim")) GTEST_SKIP() << "tmux or vim is not installed";
  ShellPane p;
  ASSERT_TRUE(p.Start()) << p.pane;
  p.Shell("cd host; echo first-$((20+22))");
  ASSERT_TRUE(p.Shows("\nfirst-42")) << p.pane;
  p.Shell("vim -u NONE -N; echo vim-$((1+1))");
  ASSERT_TRUE(p.Shows("\n~")) << p.pane;  // vim's empty buffer
  p.tmux.Type(":q");
  ASSERT_TRUE(p.Shows("\nvim-2")) << p.pane;
  // Up twice: past the vim line to the echo before it, run again.
  p.tmux.Run("send-keys Up");
  p.tmux.Run("send-keys Up");
  p.tmux.Run("send-keys Enter");
  std::string since;  // the pane from vim's end on
  EXPECT_TRUE(PollFor("first-42", since, [&] {
    const std::string pane = p.tmux.Pane();
    const std::size_t at = pane.find("vim-2");
    return at == std::string::npos ? std::string() : pane.substr(at);
  })) << since;
}

// 0x84 is EOT with its top bit: on a line without parity it is a glyph and
// the terminal goes on.
TEST(TmuxConnect, ATopBitByteWithoutParityIsAGlyphAndNoEndOfTheSession) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  ShellPane p;
  ASSERT_TRUE(p.Start("", "SET NONE")) << p.pane;  // the start value is Even
  p.Shell("printf \"before \\303\\204 after\\n\"; echo still-$((2+3))");
  ASSERT_TRUE(p.Shows("\nstill-5")) << p.pane;
  EXPECT_NE(p.pane.find("before \u251c\u00e4 after"), std::string::npos) << p.pane;  // code page 437: 0xC3 0x84
  EXPECT_NE(p.tmux.Run("capture-pane -p -S 24 -E 24").find("ExitChar=CTL"), std::string::npos);
}

// With --utf8 the host gets a UTF-8 locale and its characters show as their
// code page 437 glyphs, one cell each.
TEST(TmuxConnect, Utf8FromTheHostShowsAsItsGlyphs) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  ShellPane p;
  ASSERT_TRUE(p.Start("--utf8 ", "SET NONE")) << p.pane;
  p.Shell("echo \"[$LC_ALL]\"; printf \"gr\\303\\274n \\342\\224\\214\\342\\224\\200 \\316\\261 \\342\\202\\254|\\n\"");
  ASSERT_TRUE(p.Shows("\n[C.UTF-8]")) << p.pane;
  ASSERT_TRUE(p.Shows("gr\u00fcn \u250c\u2500 \u03b1 \u25a0|")) << p.pane;  // the euro has no glyph: a block
}

TEST(TmuxConnect, TheHostsKermitSendsAndFetchesThroughTheTerminal) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  ShellPane p;
  p.dir.Write("host/FROMHOST.TXT", "made on the host\n");
  p.dir.Write("local.txt", "made here\n");
  ASSERT_TRUE(p.Start()) << p.pane;
  p.Shell("cd host; gkermit -q -s FROMHOST.TXT; gkermit -q -g local.txt; echo done-$?");
  ASSERT_TRUE(p.Shows("done-0", 30000)) << p.pane;
  EXPECT_EQ(p.dir.Read("FROMHOST.TXT"), "made on the host\n");
  EXPECT_EQ(p.dir.Read("host/local.txt"), "made here\n");
  // The transfers ran on the command page; the terminal page is back, its
  // status line telling how the last one ended, then the settings again.
  EXPECT_NE(p.pane.find(" Host transfer of local.txt: Sending FILEs completed OK"), std::string::npos) << p.pane;
  EXPECT_TRUE(p.Shows("ExitChar=CTL \\")) << p.pane;
  p.tmux.Run("send-keys 'C-\\'");
  ASSERT_TRUE(p.Shows("ZV-Kermit>")) << p.pane;
  EXPECT_NE(p.pane.find("completed OK"), std::string::npos) << p.pane;
  ASSERT_TRUE(p.tmux.Quit(p.pane)) << p.pane;
}

}  // namespace
