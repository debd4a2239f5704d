/*
 * Tests the directory listing in its wide form, four names to a row, and its long form, one entry
 * to a row, with the count and free-space lines that close both. DirectoryCommand takes its
 * pattern and option off the line it is given and leaves the rest. Checks on single cells read the
 * fake screen, and checks on the whole listing read the transcript, which also keeps what scrolled
 * away. The paging tests turn line mode off and queue keys; a key that answers the wait before the
 * free-space line is kept in the session for the next command line.
 */
#include "localcmd/directory_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/text_utils.h"
#include "fake_session.h"
#include "free_space.h"
#include "local_files.h"

namespace {

// The names listed between the heading and the count, in order.
std::vector<std::string> ListedNames(const std::string& output) {
  std::vector<std::string> names;
  bool inside = false;
  for (const std::string& line : Lines(output)) {
    // Both headings open the list, so a search that finds nothing gives an empty result and not
    // text from elsewhere.
    if (line.starts_with(" directory ") || line.starts_with(" no file -")) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (line.ends_with(" files")) break;
    std::istringstream words(line);
    // Splits at blanks, which suits the wide form with names free of blanks; a long-form row would
    // add its date, time and size as names.
    for (std::string w; words >> w;) names.push_back(w);
  }
  return names;
}

// Gives the first line that starts so, or an empty string when there is none.
std::string LineEndingWith(const std::string& output, std::string_view start) {
  for (const std::string& line : Lines(output))
    if (line.starts_with(start)) return line;
  return "";
}

TEST(Directory, PatternsDrivesAndSummary) {
  struct Case {
    std::string args, heading;
    std::vector<std::string> names;
    std::string drive_line;  // its start; "" for drive C
  };
  const Case cases[] = {
      {"", " directory *.*", {".", "..", "README", "alpha.txt", "beta.TXT", "docs", "gamma.dat"}, ""},
      {"*.TXT", " directory *.TXT", {"alpha.txt", "beta.TXT"}, ""},
      {"ALPHA", " directory ALPHA*.*", {"alpha.txt"}, ""},
      {"readme", " directory readme*.*", {"README"}, ""},
      {"DOCS\\", " directory DOCS\\*.*", {".", "..", "one.txt"}, ""},
      {"docs/*.txt", " directory docs/*.txt", {"one.txt"}, ""},
      {"*.xyz", " no file -*.xyz- found ", {}, ""},
      {"b:\\", " directory B:\\*.*", {".", "..", "onb.txt"}, "Disk Drive B: "},
      {"b:", " directory B:*.*", {".", "..", "onb.txt"}, "Disk Drive B: "},
      {"d:\\ON", " directory D:\\ON*.*", {"ond.txt"}, "Disk Drive D: "},
      {"a:", " no file -A:*.*- found ", {}, "Disk Drive A:       -1 Bytes Free "},
      {"z:\\x.*", " no file -Z:\\x.*- found ", {}, "Disk Drive Z:       -1 Bytes Free "},
      {"1:", " no file -1:*.*- found ", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    DriveSession t;
    for (const char* f : {"alpha.txt", "beta.TXT", "gamma.dat", "README", "docs/one.txt"})
      t.dir.Write(f, "x");
    t.b.Write("onb.txt", "b");
    t.d.Write("ond.txt", "d");
    Text line(c.args);
    DirectoryCommand(t.session, line);
    EXPECT_EQ(t.Row(1), PadRight(c.heading, 80));
    EXPECT_EQ(ListedNames(t.Output()), c.names);
    // The number is right-aligned in six columns: five blanks before a 7, four before a two-digit
    // count. The entries "." and ".." are counted.
    std::string count = "  " + std::string(c.names.size() < 10 ? "   " : "  ") +
                        std::to_string(c.names.size()) + " files";
    EXPECT_NE(t.Output().find("\n" + count + "\n"), std::string::npos) << t.Output();
    std::string drive = LineEndingWith(t.Output(), "Disk Drive ");
    EXPECT_TRUE(drive.starts_with(c.drive_line.empty() ? "Disk Drive C: " : c.drive_line)) << drive;
    EXPECT_TRUE(drive.ends_with(" Bytes Free ")) << drive;
    // Drive C exists in each of these sessions, so its figure must be a real one.
    if (c.drive_line.empty()) {
      EXPECT_EQ(drive.find("-1"), std::string::npos) << drive;
    }
  }
}

TEST(Directory, OptionWordsAndWhatStaysOnTheLine) {
  struct Case {
    std::string args;
    bool long_form;
    std::string left;
  };
  // The word after the pattern is taken off the line even when it is no option, as P and /x show;
  // only a slash or dash followed by p in either case turns on the long form. A third word is left
  // for the command loop.
  const Case cases[] = {
      {"*.* /P", true, ""},     {"*.* -p", true, ""},         {"*.* P", false, ""},
      {"*.* /x", false, ""},    {"*.* /P STATUS", true, "STATUS"},
      {"*.* /Pages", true, ""}, {"", false, ""},
      // the option first: the long form, with the second word as the pattern
      {"/P", true, ""},         {"-p", true, ""},             {"/P *.*", true, ""},
      {"-P *.* STATUS", true, "STATUS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    FakeSession t;
    // In the long form "." and ".." fill rows 2 and 3, which puts this file on row 4. The wide
    // form has all three names on row 2.
    t.dir.Write("only.txt", "12345");
    Text line(c.args);
    DirectoryCommand(t.session, line);
    // The long form puts the name right-aligned in 16 columns.
    EXPECT_EQ(t.Row(4).substr(0, 16) == "        only.txt", c.long_form) << t.Row(4);
    EXPECT_EQ(line.str(), c.left);
  }
}

TEST(Directory, LongFormLineCellByCell) {
  FakeSession t;
  t.dir.Write("alpha.txt", std::string(1234, 'a'));
  ASSERT_TRUE(SetFileTime(t.dir / "alpha.txt", 2026, 4, 5, 7, 8, 9));
  // The pattern keeps "." and ".." out, so the file stands right below the heading. The year is
  // counted from 1900, which makes 2026 appear as 126, and a blank row separates the entries from
  // the count.
  Text line("alpha.* /p");
  DirectoryCommand(t.session, line);
  EXPECT_EQ(t.Row(1), PadRight(" directory alpha.*", 80));
  EXPECT_EQ(t.Row(2), PadRight("       alpha.txt  126- 4- 5   7: 8: 9     1234", 80));
  EXPECT_EQ(t.Row(3), PadRight(" ", 80));
  EXPECT_EQ(t.Row(4), PadRight("     1 files", 80));
  EXPECT_TRUE(t.Row(5).starts_with("Disk Drive C: "));
}

// Wide values push the line to the right and are not cut: the name has 16 columns but one of
// twenty letters is printed whole, and the size has 8 but 4294967295 takes ten. Years are counted
// from 1900, giving 99, 100 and 130.
TEST(Directory, LongFormFields) {
  struct Case {
    DirEntry entry;
    std::string line;
  };
  const Case cases[] = {
      {{"X", 0, 1999, 12, 31, 23, 59, 59, EntryKind::File, false},
       "               X  99-12-31  23:59:59        0"},
      {{"2000.DAT", 7, 2000, 1, 2, 0, 0, 0, EntryKind::File, false},
       "        2000.DAT  100- 1- 2   0: 0: 0        7"},
      {{"a-name-of-twenty-two", 4294967295u, 2030, 10, 10, 10, 10, 10, EntryKind::Directory, false},
       "a-name-of-twenty-two  130-10-10  10:10:10 4294967295"},
  };
  for (const Case& c : cases) EXPECT_EQ(DirectoryLine(c.entry), c.line);
}

// Rows 2 and on, each cut to what the names fill.
void ExpectWideRows(const FakeSession& t, const std::vector<std::string>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(t.Row(static_cast<int>(i) + 2), PadRight(rows[i], 80)) << "row " << i + 2;
}

TEST(Directory, WideFormFourNamesARowCellByCell) {
  FakeSession t;
  // With "." and ".." these make nine entries: two full rows of four, each name in 20 columns, and
  // one name on row 4. The count follows on row 5 and the drive line on row 6.
  for (int i = 1; i <= 7; ++i) t.dir.Write("f" + std::to_string(i) + ".txt", "");
  Text line;
  DirectoryCommand(t.session, line);
  EXPECT_EQ(t.Row(1), PadRight(" directory *.*", 80));
  // The fifth name at column 1 of row 3, the ninth at column 1 of row 4.
  ExpectWideRows(t, {PadRight(".", 20) + PadRight("..", 20) + PadRight("f1.txt", 20) + "f2.txt",
                     PadRight("f3.txt", 20) + PadRight("f4.txt", 20) + PadRight("f5.txt", 20) + "f6.txt",
                     "f7.txt", "     9 files"});
  EXPECT_TRUE(t.Row(6).starts_with("Disk Drive C: "));
  // A transcript keeps the names apart.
  EXPECT_NE(t.Output().find("\n.                   ..                  f1.txt              f2.txt\n"),
            std::string::npos)
      << t.Output();
}

// A name of 25 letters takes two columns of 20, so zz starts 40 cells further on. The name of 100
// letters is cut to 79, one less than the row is wide.
TEST(Directory, WideFormGivesLongNamesTheColumnsTheyNeed) {
  FakeSession t;
  const std::string wide(25, 'w');    // two columns
  const std::string huge(100, 'h');  // one whole row, cut
  t.dir.Write(wide, "");
  t.dir.Write(huge, "");
  t.dir.Write("zz", "");
  Text line;
  DirectoryCommand(t.session, line);
  // The cut name needs a row of its own; the next name starts the row after it.
  ExpectWideRows(t, {PadRight(".", 20) + "..", std::string(79, 'h'), PadRight(wide, 40) + "zz",
                     "     5 files"});
}

TEST(Directory, WideFormPastTheBottomScrollsAndWritesEveryName) {
  FakeSession t;
  std::vector<std::string> names = {".", ".."};
  for (int i = 0; i < 118; ++i) {
    char name[16];
    // Leading zeros make the order by name the same as the order by number, so the expected list
    // needs no sorting.
    std::snprintf(name, sizeof name, "n%03d", i);
    names.push_back(name);
    t.dir.Write(name, "");
  }
  Text line;
  DirectoryCommand(t.session, line);
  // 120 names fill 30 rows, more than the screen holds, so the full list can only be checked in
  // the transcript.
  EXPECT_EQ(ListedNames(t.Output()), names);
  // 30 rows of names do not fit: the last ones stand above the summary.
  EXPECT_EQ(t.Row(22), PadRight(PadRight("n114", 20) + PadRight("n115", 20) + PadRight("n116", 20) + "n117", 80));
  EXPECT_EQ(t.Row(23), PadRight("   120 files", 80));
  EXPECT_TRUE(t.Row(24).starts_with("Disk Drive C: ")) << t.Row(24);
  EXPECT_EQ(t.Row(21).substr(0, 4), "n110");
}

// Entries in the long form, counting "." and "..": the pages turned by a key
// and whether the summary waited for one.
TEST(Directory, LongFormPagesAfter23ThenEvery22) {
  struct Case {
    int entries, page_waits;
    bool summary_wait;
  };
  // The first page ends after 23 entries and each later one after 22 more, that is at 23, 45 and
  // 67. With one entry less than a full page, as at 22 and 44, the wait comes before the
  // free-space line instead.
  const Case cases[] = {{22, 0, true}, {23, 1, false}, {24, 1, false},
                        {44, 1, true}, {45, 2, false}, {67, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    FakeSession t;
    // Two fewer files than entries, since "." and ".." are listed as well.
    for (int i = 0; i < c.entries - 2; ++i) t.dir.Write("e" + std::to_string(i), "");
    t.fake.console.line_mode = false;
    for (char k : std::string("abcd")) t.fake.console.PushKey({static_cast<std::uint8_t>(k), 0});
    Text line("*.* /P");
    DirectoryCommand(t.session, line);
    // Each wait uses one of the four keys. With 44 entries the page takes a and the summary takes
    // b, which leaves two keys and b as the kept one.
    EXPECT_EQ(static_cast<int>(t.fake.console.keys.size()), 4 - c.page_waits - (c.summary_wait ? 1 : 0));
    EXPECT_EQ(t.session.kept_key.has_value(), c.summary_wait);
    if (c.summary_wait) {
      EXPECT_EQ(t.session.kept_key->ch, 'a' + c.page_waits);
    }
  }
}

TEST(Directory, PageWaitIdlesUntilAKeyAndShowsTheScreenFirst) {
  FakeSession t;
  // With "." and ".." this gives 23 entries, just enough for one page wait and no wait before the
  // summary.
  for (int i = 0; i < 21; ++i) t.dir.Write("e" + std::to_string(i), "");
  t.fake.console.line_mode = false;
  t.fake.console.PushKey({' ', 57}, 5000);
  Text line("*.* /P");
  DirectoryCommand(t.session, line);
  EXPECT_GE(t.fake.clock.now_ms, 5000);
  EXPECT_GT(t.fake.console.presents, 0);
  // Row 24 holds the 23rd entry below the heading, and a name right-aligned in 16 columns ends in
  // the cell with offset 15. By name e9 sorts after e20, so its 9 stands there. The page must have
  // been presented before the wait, or the user would be asked for a key with nothing to read.
  EXPECT_EQ(t.fake.console.shown[(24 - 1) * kScreenColumns + 15].ch, '9');  // e9, the last entry shown
  EXPECT_TRUE(t.fake.console.keys.empty());
  EXPECT_FALSE(t.session.kept_key.has_value());
}

TEST(Directory, KeyForTheFreeSpaceLineStartsTheNextCommandLine) {
  FakeSession t;
  for (int i = 0; i < 78; ++i) t.dir.Write("k" + std::to_string(i), "");  // 80 entries: row 22
  t.fake.console.line_mode = false;
  // The wait before the free-space line swallows the Q. It has to come back as the first letter of
  // the next command line, otherwise the loop would read UIT.
  for (char k : std::string("DIR\rQUIT\r")) t.fake.console.PushKey({static_cast<std::uint8_t>(k), 0});
  t.Run();
  std::vector<std::string> lines = Lines(t.Output());
  ASSERT_GE(lines.size(), 4u);
  auto quit = std::find(lines.begin(), lines.end(), "ZV-Kermit>QUIT");
  ASSERT_NE(quit, lines.end()) << t.Output();
  // The count and the free-space line stand directly above the prompt, so the kept key left no
  // trace in between.
  EXPECT_EQ(*(quit - 2), "    80 files");
  EXPECT_TRUE((quit - 1)->starts_with("Disk Drive C: "));
}

// Lines that arrive whole are no key presses: no wait takes from them.
TEST(Directory, PipedInputNeverWaits) {
  for (const char* command : {"DIR", "DIR *.* /P"}) {
    SCOPED_TRACE(command);
    FakeSession t;
    for (int i = 0; i < 78; ++i) t.dir.Write("k" + std::to_string(i), "");
    // A key lies ready, so a wait that wrongly took place would use it up and be noticed; the idle
    // count shows that no time was spent waiting either.
    t.fake.console.PushKey({'x', 45});
    t.Type({command, "FOO", "QUIT"});
    t.Run();
    EXPECT_EQ(t.fake.console.keys.size(), 1u);
    EXPECT_EQ(t.fake.clock.idles, 0);
    EXPECT_NE(t.Output().find("    80 files\nDisk Drive C: "), std::string::npos);
    EXPECT_NE(t.Output().find("ZV-Kermit>FOO\nInvalid Command"), std::string::npos);
  }
}

// Line mode is off but no key is queued, so both the page wait and the summary wait meet the end
// of input. Each form must still finish its listing and keep no key.
TEST(Directory, EndOfInputEndsEveryWait) {
  FakeSession t;
  for (int i = 0; i < 78; ++i) t.dir.Write("k" + std::to_string(i), "");
  t.fake.console.line_mode = false;
  Text line("*.* /P");
  DirectoryCommand(t.session, line);
  line = "";
  DirectoryCommand(t.session, line);
  EXPECT_TRUE(Lines(t.Output()).back().starts_with("Disk Drive C: "));
  EXPECT_FALSE(t.session.kept_key.has_value());
}

TEST(Directory, ThroughTheCommandTableRestRunsNext) {
  FakeSession t;
  t.dir.Write("one.txt", "");
  // D reaches the command as an abbreviation and LOCAL DIRECTORY by its full name; in the first
  // line FOO is left over after pattern and option.
  t.Type({"D one.txt /p FOO", "LOCAL DIRECTORY none", "QUIT"});
  t.Run();
  EXPECT_NE(t.Output().find("         one.txt  "), std::string::npos) << t.Output();
  EXPECT_NE(t.Output().find("Invalid Command >>>>>  FOO <<<<<"), std::string::npos);
  EXPECT_NE(t.Output().find(" no file -none*.*- found "), std::string::npos);
}

// The free-space line measures the file system of the folder listed; when
// the line names a drive the folder does not lie on, that drive's folder.
TEST(Directory, FreeSpaceIsThatOfTheFolderListed) {
  FoldersApart apart;
  if (const std::string why = apart.WhyNot(); !why.empty()) GTEST_SKIP() << why;
  std::filesystem::create_directories(apart.shm() + "/sub");
  // Gives the pattern "d\\" a folder to list on the C side, while its free-space line still speaks
  // of drive D.
  std::filesystem::create_directories(apart.here() + "/d");
  struct Case {
    std::string pattern;
    const std::string& on;
    char drive;
  };
  // A path that does not exist, like NOT\THERE, is still measured on the file system its existing
  // part lies on. Folder names are found in any letter case, so SUB stands for sub.
  const Case cases[] = {
      {"", apart.here(), 'C'},
      {apart.shm() + "/", apart.shm(), 'C'},
      {apart.shm() + "\\SUB\\*.*", apart.shm(), 'C'},
      {"C:" + apart.shm() + "\\NOT\\THERE\\", apart.shm(), 'C'},
      {"d:", apart.shm(), 'D'},
      {"D:\\SUB\\", apart.shm(), 'D'},
      {"d\\", apart.shm(), 'D'},  // folder d of the current directory, yet drive D's line
      {"1:", apart.here(), 'C'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // C: is the root with its current directory in the temporary directory;
    // D: is a folder in /dev/shm.
    FakePlatform fake(apart.here(), DriveMap{{"", "", "", apart.shm()}});
    Session session{fake.platform};
    Text line(c.pattern);
    DirectoryCommand(session, line);
    const std::string head = std::string("Disk Drive ") + c.drive + ": ";
    const std::string drive = LineEndingWith(fake.Output(), head);
    // Must hold before the number is read: with no such line the text is empty and substr would
    // throw. The conversion stops by itself at the words after the number.
    ASSERT_TRUE(drive.ends_with(" Bytes Free ")) << fake.Output();
    const std::int64_t free = std::stoll(drive.substr(head.size()));
    EXPECT_TRUE(apart.MeasuredOn(free, c.on)) << drive;
  }
}

}  // namespace
