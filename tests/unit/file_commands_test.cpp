/*
 * Checks the commands that erase, rename and show files, using a temporary folder, the fake screen
 * and the output transcript. Most tests call a handler with a Text of arguments; when a name is
 * missing, the handler prompts and reads its answer from the lines queued on the fake console.
 * Others type whole lines through the command loop to see that words left over run as the next
 * command. The paging tests turn line mode off so that pushed keys answer the waits.
 */
#include "localcmd/file_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/text_utils.h"
#include "fake_session.h"
#include "local_files.h"

namespace {

// Looks for the exact spelling given. The rename cases depend on a file system that tells case
// apart, since renaming old.txt to Old.Txt must leave OLD.TXT and no old.txt.
bool Exists(const TempDir& dir, const std::string& rel) { return std::filesystem::exists(dir / rel); }

std::string LastLine(const std::string& output) {
  std::vector<std::string> lines = Lines(output);
  // Taking the last element of an empty vector is undefined, so empty output gives an empty
  // string.
  return lines.empty() ? "" : lines.back();
}

// ---- ERASE ----

TEST(Erase, ErasesEveryMatchWithoutAsking) {
  FakeSession t;
  // The three .bak spellings must all match *.BAK, while the one under sub must survive because
  // the pattern does not reach into folders.
  for (const char* f : {"a.bak", "B.BAK", "c.Bak", "keep.txt", "sub/d.bak"}) t.dir.Write(f, "x");
  Text pattern("*.BAK");
  EraseCommand(t.session, pattern);
  EXPECT_EQ(t.Row(1), PadRight(" Erasing file(s) *.BAK", 80));
  EXPECT_EQ(t.Row(2), PadRight(PadRight("B.BAK", 20) + PadRight("a.bak", 20) + "c.Bak", 80));
  EXPECT_EQ(t.Row(3), PadRight("The above file(s) have been erased. ", 80));
  for (const char* f : {"a.bak", "B.BAK", "c.Bak"}) EXPECT_FALSE(Exists(t.dir, f)) << f;
  EXPECT_TRUE(Exists(t.dir, "keep.txt"));
  EXPECT_TRUE(Exists(t.dir, "sub/d.bak"));
}

TEST(Erase, PatternsAndRefusals) {
  struct Case {
    std::string pattern;
    std::vector<std::string> gone, kept;
    std::vector<std::string> tail;  // the last lines written
  };
  // The names are listed without their folder, as x.tmp shows for sub\*.TMP. When a folder is the
  // sole match, the row of names is just a blank and the refusal is the last line.
  const Case cases[] = {
      {"nothing.*", {}, {"f.txt", "sub"}, {" no file found "}},
      {"sub\\*.TMP", {"sub/x.tmp"}, {"sub/y.txt"}, {"x.tmp ", "The above file(s) have been erased. "}},
      // "." and ".." are passed over; a folder is refused and the rest goes on.
      {"*", {"f.txt"}, {"sub", "sub/y.txt"},
       {"f.txt ", "The above file(s) have been erased. ", "Unable to erase file - sub"}},
      {"s*", {}, {"sub"}, {" ", "Unable to erase file - sub"}},
      {"F.TXT", {"f.txt"}, {}, {"f.txt ", "The above file(s) have been erased. "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    FakeSession t;
    for (const char* f : {"f.txt", "sub/x.tmp", "sub/y.txt"}) t.dir.Write(f, "x");
    // Marks row 1, so that the last check can tell whether the screen was cleared.
    WriteLn(t.session, "before");
    Text pattern(c.pattern);
    EraseCommand(t.session, pattern);
    for (const auto& f : c.gone) EXPECT_FALSE(Exists(t.dir, f)) << f;
    for (const auto& f : c.kept) EXPECT_TRUE(Exists(t.dir, f)) << f;
    std::vector<std::string> lines = Lines(t.Output());
    // Stops the test before the subtraction below could step in front of the first line.
    ASSERT_GE(lines.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(c.tail.size()), lines.end()), c.tail);
    // Only a pattern that matched clears the screen.
    EXPECT_EQ(t.Row(1) == PadRight("before", 80), c.tail.front() == " no file found ");
  }
}

TEST(Erase, AsksUntilAPatternIsTyped) {
  FakeSession t;
  t.dir.Write("x.tmp", "");
  // The empty answer brings the prompt back, so it must appear twice before the name is accepted.
  t.Type({"", "X.TMP"});
  Text pattern;
  EraseCommand(t.session, pattern);
  const std::string prompt = " enter name of file to be erased > ";
  EXPECT_NE(t.Output().find(prompt + "\n" + prompt + "X.TMP\n"), std::string::npos) << t.Output();
  EXPECT_FALSE(Exists(t.dir, "x.tmp"));
}

TEST(Erase, GivesUpWhenInputHasEnded) {
  FakeSession t;
  // With no pattern and no lines queued, the prompt must appear once and the command return
  // instead of asking forever.
  Text pattern;
  EraseCommand(t.session, pattern);
  EXPECT_EQ(t.Output(), " enter name of file to be erased > ");
}

// ---- RENAME ----

TEST(Rename, NamesPlacesAndRefusals) {
  struct Case {
    std::string args;
    std::vector<std::string> typed;
    std::vector<std::string> gone, present;
    std::string last;
  };
  const Case cases[] = {
      {"OLD.TXT NEW.TXT", {}, {"old.txt"}, {"NEW.TXT"}, "File OLD.TXT renamed to NEW.TXT"},
      {"old.txt C:\\X\\NEW.TXT", {}, {"old.txt"}, {"NEW.TXT"}, "File OLD.TXT renamed to NEW.TXT"},
      {"x*.txt y.txt", {}, {"x1.txt"}, {"Y.TXT", "x2.txt"}, "File X*.TXT renamed to Y.TXT"},
      {"sub\\in.txt ../out.txt", {}, {"sub/in.txt"}, {"sub/OUT.TXT"}, "File SUB\\IN.TXT renamed to OUT.TXT"},
      {"old.txt Old.Txt", {}, {"old.txt"}, {"OLD.TXT"}, "File OLD.TXT renamed to OLD.TXT"},
      {"none.txt a.txt", {}, {}, {"old.txt"}, " No file  - NONE.TXT"},
      {"old.txt x1.txt", {}, {}, {"old.txt", "x1.txt"}, "Unable to rename OLD.TXT to X1.TXT"},
      {"old.txt *.bak", {}, {}, {"old.txt"}, "Unable to rename OLD.TXT to *.BAK"},
      {"old.txt sub\\", {}, {}, {"old.txt", "sub/in.txt"}, "Unable to rename OLD.TXT to "},
      {"", {"old.txt", "new.txt"}, {"old.txt"}, {"NEW.TXT"}, "File OLD.TXT renamed to NEW.TXT"},
      {"old.txt", {"new.txt"}, {"old.txt"}, {"NEW.TXT"}, "File OLD.TXT renamed to NEW.TXT"},
      {"", {""}, {}, {"old.txt"}, " Enter old file name  > "},
      {"", {}, {}, {"old.txt"}, " Enter old file name  > "},
      {"old.txt", {""}, {}, {"old.txt"}, " Enter new file name  > "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    FakeSession t;
    for (const char* f : {"old.txt", "x1.txt", "x2.txt", "sub/in.txt"}) t.dir.Write(f, f);
    for (const auto& l : c.typed) t.fake.console.lines.push_back(l);
    Text line(c.args);
    RenameCommand(t.session, line);
    for (const auto& f : c.gone) EXPECT_FALSE(Exists(t.dir, f)) << f;
    for (const auto& f : c.present) EXPECT_TRUE(Exists(t.dir, f)) << f;
    EXPECT_EQ(LastLine(t.Output()), c.last) << t.Output();
  }
}

TEST(Rename, RenamedFileKeepsItsContent) {
  FakeSession t;
  t.dir.Write("data.txt", "payload");
  Text line("DATA.TXT KEPT.TXT");
  RenameCommand(t.session, line);
  EXPECT_EQ(t.dir.Read("KEPT.TXT"), "payload");
}

TEST(Rename, WordsAfterTheNamesRunNext) {
  FakeSession t;
  t.dir.Write("a.txt", "");
  // The second REN has no new name, so the following line answers its prompt: c.txt becomes the
  // name and BAR is left to run as a command.
  t.Type({"REN a.txt b.txt FOO", "REN b.txt", "c.txt BAR", "QUIT"});
  t.Run();
  EXPECT_TRUE(Exists(t.dir, "C.TXT"));
  EXPECT_NE(t.Output().find("File A.TXT renamed to B.TXT\nInvalid Command >>>>>  FOO <<<<<"),
            std::string::npos)
      << t.Output();
  EXPECT_NE(t.Output().find("File B.TXT renamed to C.TXT\nInvalid Command >>>>>  BAR <<<<<"),
            std::string::npos);
}

// ---- TYPE ----

std::string NumberedLines(int count, std::string_view end = "\r\n") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "L" + std::to_string(i) + std::string(end);
  return text;
}

TEST(Type, ShowsTheTextAndStopsAtCtrlZ) {
  FakeSession t;
  // The hex escape ends at the h because that is no hex digit; a hidden text starting with a digit
  // or a letter from a to f would become part of the escape.
  t.dir.Write("note.txt", "first\r\nsecond\nthird\x1Ahidden\r\n");
  Text name("NOTE.TXT");
  TypeCommand(t.session, name);
  EXPECT_EQ(t.Row(1), PadRight("first", 80));
  EXPECT_EQ(t.Row(2), PadRight("second", 80));  // LF alone ends a line as CR LF does
  EXPECT_EQ(t.Row(3), PadRight("third ", 80));
  EXPECT_EQ(t.Output().find("hidden"), std::string::npos);
  EXPECT_EQ(t.Row(4), PadRight("", 80));
}

// Text lines, how many rows they fill, and the pages turned by a key.
TEST(Type, PagesEvery23RowsCountingWrappedLines) {
  struct Case {
    std::string text;
    int waits;
  };
  // A wait comes each time 23 rows are full, so 45 lines give one and 46 give two. The unbroken
  // text of 23 * 80 characters fills its last row and waits; one character fewer does not.
  const Case cases[] = {
      {NumberedLines(22), 0},
      {NumberedLines(23), 1},
      {NumberedLines(45), 1},
      {NumberedLines(46), 2},
      {NumberedLines(46, "\n"), 2},
      {std::string(23 * 80, 'w'), 1},  // 80 characters are a row
      {std::string(23 * 80 - 1, 'w'), 0},
  };
  for (std::size_t i = 0; i < 7; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    FakeSession t;
    t.dir.Write("t.txt", c.text);
    t.fake.console.line_mode = false;
    // Three keys are one more than the largest case needs, so an extra wait would show up in the
    // count.
    for (char k : std::string("abc")) t.fake.console.PushKey({static_cast<std::uint8_t>(k), 0});
    Text name("t.txt");
    TypeCommand(t.session, name);
    EXPECT_EQ(3 - static_cast<int>(t.fake.console.keys.size()), c.waits);
  }
  // Lines of 200 characters take three rows each: the eighth line turns the page.
  for (int lines : {7, 8}) {
    // Seven lines make 21 rows, short of a page, while eight make 24 and pass row 23, so the key
    // is used in the second round alone.
    FakeSession t;
    std::string text;
    for (int l = 0; l < lines; ++l) text += std::string(200, 'x') + "\r\n";
    t.dir.Write("long.txt", text);
    t.fake.console.line_mode = false;
    t.fake.console.PushKey({' ', 57});
    Text name("long.txt");
    TypeCommand(t.session, name);
    EXPECT_EQ(t.fake.console.keys.empty(), lines == 8) << lines;
  }
}

TEST(Type, CtrlCAndEscapeEndTheDisplayOtherKeysGoOn) {
  struct Case {
    std::uint8_t ch, scan;
    bool to_the_end;
  };
  // A key without a character, with just a scan code, goes on like the space bar does.
  const Case cases[] = {{3, 46, false}, {27, 1, false}, {' ', 57, true}, {0, 59, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.ch));
    FakeSession t;
    t.dir.Write("t.txt", NumberedLines(40));
    t.fake.console.line_mode = false;
    t.fake.console.PushKey({c.ch, c.scan}, 1000);
    Text name("t.txt");
    TypeCommand(t.session, name);
    // The wait comes after L23, so L24 appears only if the key let the display go on.
    EXPECT_NE(t.Output().find("\nL23\n"), std::string::npos);
    EXPECT_EQ(t.Output().find("\nL24\n") != std::string::npos, c.to_the_end);
    EXPECT_EQ(t.Output().find("\nL40\n") != std::string::npos, c.to_the_end);
    EXPECT_GE(t.fake.clock.now_ms, 1000);
    // The closing line with a single blank is written whether the text was shown in full or broken
    // off.
    EXPECT_EQ(LastLine(t.Output()), " ");
  }
}

TEST(Type, PipedInputNeverWaits) {
  FakeSession t;
  t.dir.Write("t.txt", NumberedLines(60));
  // Escape would end the display at the first wait, so reaching L60 with this key still queued
  // shows that no wait took it.
  t.fake.console.PushKey({27, 1});
  t.Type({"TYPE t.txt", "QUIT"});
  t.Run();
  EXPECT_NE(t.Output().find("\nL60\n \nZV-Kermit>QUIT"), std::string::npos) << t.Output();
  EXPECT_EQ(t.fake.console.keys.size(), 1u);
}

TEST(Type, EndOfInputShowsTheRest) {
  FakeSession t;
  t.dir.Write("t.txt", NumberedLines(60));
  // Sixty lines call for two waits and no key ever comes: the end of input has to count as going
  // on, not as a stop.
  t.fake.console.line_mode = false;
  Text name("t.txt");
  TypeCommand(t.session, name);
  EXPECT_NE(t.Output().find("\nL60\n"), std::string::npos);
}

TEST(Type, MissingFilesAndPrompts) {
  struct Case {
    std::string name;
    std::vector<std::string> typed;
    std::string last;
  };
  // The message repeats the name as typed, unlike RENAME, which puts it in upper case. When the
  // file is found, the last line is the closing blank; after an empty answer or the end of input
  // it is the prompt itself.
  const Case cases[] = {
      {"nofile.txt", {}, " No file  - nofile.txt"},
      {"sub", {}, " No file  - sub"},  // a folder is no text file
      {"Z:X.TXT", {}, " No file  - Z:X.TXT"},
      {"", {"nofile.txt"}, " No file  - nofile.txt"},
      {"", {"T.TXT"}, " "},
      {"", {""}, " Enter  file name  > "},
      {"", {}, " Enter  file name  > "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSession t;
    t.dir.MakeDir("sub");
    t.dir.Write("t.txt", "text\r\n");
    for (const auto& l : c.typed) t.fake.console.lines.push_back(l);
    Text name(c.name);
    TypeCommand(t.session, name);
    EXPECT_EQ(LastLine(t.Output()), c.last) << t.Output();
  }
}

TEST(Type, ThroughTheCommandTableRestRunsNext) {
  FakeSession t;
  t.dir.Write("t.txt", "content\r\n");
  t.Type({"T t.txt FOO", "QUIT"});
  t.Run();
  EXPECT_NE(t.Output().find("content\n \nInvalid Command >>>>>  FOO <<<<<"), std::string::npos)
      << t.Output();
}

}  // namespace
