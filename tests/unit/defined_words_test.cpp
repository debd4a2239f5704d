/*
 * Exercises defined words from the DEFINE command to the file that keeps them: listing, storing,
 * substituting a typed command word, and loading and saving KERMIT.DEF. WordsSession runs single
 * command lines and leaves the end of the run to the test, which calls ShutDown or
 * SaveDefinedWords itself. Tests using FakeSession queue typed lines and call Run, so start-up,
 * commands and the save at the end happen in one go. A file meant to be loaded must be written
 * before start-up; WordsSession starts up in its constructor, so a KERMIT.DEF written afterwards
 * is only the old file that a save meets.
 */
#include "interp/defined_words.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_session.h"
#include "text_search.h"

namespace {

// A session already past start-up. The transcript and the sent bytes are emptied at the end of the
// constructor, so that a test comparing the whole output sees only what its own commands produced
// and not the banner.
struct WordsSession : FakeSession {
  WordsSession() {
    StartUp(session);
    fake.console.transcript = Transcript();
    fake.serial.sent.clear();
  }
  // The line as the loop runs it, substitution included.
  void Command(const std::string& line) {
    session.CommandLine = line;
    // Each pass takes one word off the front of the line and runs it as a command, which takes its
    // own arguments off in turn. Whatever is left runs as the next command, and the loop ends when
    // the line is used up.
    while (!session.CommandLine.empty()) {
      session.CommandWord = UpperCase(FirstWord(session.CommandLine));
      // Substitution comes after the word is in upper case, because names are stored that way, and
      // before the key is built, so that the value's first word is what gets executed.
      SubstituteDefinedWord(session, session.CommandWord, session.CommandLine);
      Text key(" ");
      key += session.CommandWord.view();
      ExecuteCommand(session, key);
    }
  }
  // Drops the output so far, so the result holds the list alone and can be compared as a whole.
  std::string Listing() {
    fake.console.transcript = Transcript();
    Command("DEFINE");
    return Output();
  }
};

// DEFINE has three forms here: without a name it lists, with a name and a value it sets, and with
// a name alone it removes. Setting LOGIN a second time leaves it ahead of B.
TEST(Define, ListsNoWordsOrEveryWordInTheOrderFirstDefined) {
  WordsSession t;
  EXPECT_EQ(t.Listing(), " No Defined Words \n");
  EXPECT_FALSE(t.session.DefinesChanged) << "listing changes nothing";
  t.Command("DEFINE login OUTPUT user~");
  t.Command("def b STATUS HELP");
  t.Command("DEFINE LOGIN OUTPUT admin~");  // a new value keeps its place
  EXPECT_EQ(t.Listing(), "LOGIN := OUTPUT admin~\nB := STATUS HELP\n");
  t.Command("DEFINE LOGIN");
  EXPECT_EQ(t.Listing(), "B := STATUS HELP\n");
  EXPECT_TRUE(t.session.DefinesChanged);
}

// Names are put in upper case and cut to ten letters, so the twelve of ABCDEFGHIJKL become
// ABCDEFGHIJ. A value keeps its letter case and its inner blanks. DEFINE ONLY has a name but no
// value, so it asks for a removal and the list stays empty.
TEST(Define, NamesAndValuesAsTheyAreStored) {
  struct Case {
    const char* line;
    const char* listed;
  } cases[] = {
      {"DEFINE X   a  b", "X := a  b\n"},  // leading blanks gone, inner ones kept
      {"DEFINE ABCDEFGHIJKL STATUS", "ABCDEFGHIJ := STATUS\n"},
      {"DEFINE   spaced   ECHO hi", "SPACED := ECHO hi\n"},
      {"DEFINE ONLY", " No Defined Words \n"},
  };
  for (const Case& c : cases) {
    // A new session for each case, since words left by an earlier one would show up in the
    // listing.
    WordsSession t;
    t.Command(c.line);
    EXPECT_EQ(t.Output(), "") << c.line;
    EXPECT_EQ(t.Listing(), c.listed) << c.line;
  }
}

// Only a blank ends the name. The tab stays inside it, and the value starts after the next blank.
TEST(Define, ATabIsPartOfTheName) {
  WordsSession t;
  t.Command("DEFINE tab\tname ECHO");
  const auto& words = t.session.DefinedWords.words;
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words.front().Name, "TAB\tNAME");
  EXPECT_EQ(words.front().Value, "ECHO");
}

// The changed mark is set by the request to remove, not by a difference in the list, so it is true
// here although the list was empty before and after.
TEST(Define, RemovingANameNotDefinedChangesNothingButCounts) {
  WordsSession t;
  t.Command("DEFINE NOTHERE");
  EXPECT_EQ(t.Output(), "");
  EXPECT_TRUE(t.session.DefinesChanged);
  EXPECT_TRUE(t.session.DefinedWords.words.empty());
}

// The line is the value, one added blank and the rest of what was typed. For "login pw~" that
// gives "OUTPUT user~ pw~", which goes out as "user\r pw\r". With nothing typed after the name the
// blank is still added, hence the trailing blank in "user\r " and "hello \n". The typed word is
// not cut to ten letters before it is compared, so ABCDEFGHIJKL misses the stored ABCDEFGHIJ while
// abcdefghij finds it.
TEST(SubstituteDefinedWord, ReplacesTheCommandWordOnceByItsWholeName) {
  struct Case {
    const char* what;
    const char* defines[2];
    const char* typed;
    const char* sent;   // on the line
    const char* shown;  // on the screen
  } cases[] = {
      {"a value that sends gets the added blank", {"DEFINE login OUTPUT user~", nullptr}, "login", "user\r ", ""},
      {"any letter case", {"DEFINE login OUTPUT user~", nullptr}, "LoGiN", "user\r ", ""},
      {"the rest follows the blank", {"DEFINE login OUTPUT user~", nullptr}, "login pw~", "user\r pw\r", ""},
      {"ECHO writes a trailing blank", {"DEFINE HI ECHO hello", nullptr}, "HI", "", "hello \n"},
      {"an abbreviation is no defined word", {"DEFINE HELLO ECHO hi", nullptr}, "HEL", "", "COMMANDS"},
      {"the value's own first word is not replaced", {"DEFINE A B", "DEFINE B STATUS"}, "A",
       "", "Invalid Command >>>>>  B <<<<<\n"},
      {"a word further on is never replaced", {"DEFINE X ECHO", "DEFINE Y never"}, "X Y", "", "Y\n"},
      {"a name hides a command", {"DEFINE S ECHO not sending", nullptr}, "S", "", "not sending \n"},
      {"an eleven-letter word matches no name", {"DEFINE ABCDEFGHIJKL ECHO cut", nullptr}, "ABCDEFGHIJKL", "",
       "Invalid Command >>>>>  ABCDEFGHIJKL <<<<<\n"},
      {"the name cut to ten letters", {"DEFINE ABCDEFGHIJKL ECHO cut", nullptr}, "abcdefghij", "", "cut \n"},
      {"several commands in one value", {"DEFINE TWO ECHO one", nullptr}, "TWO", "", "one \n"},
  };
  for (const Case& c : cases) {
    WordsSession t;
    // Cases with a single definition fill the second place with a null pointer.
    for (const char* d : c.defines)
      if (d) t.Command(d);
    t.fake.console.transcript = Transcript();
    t.Command(c.typed);
    EXPECT_EQ(t.fake.serial.sent, c.sent) << c.what;
    // An empty expected text is found in any output, so the cases that send are really decided by
    // the bytes on the serial line.
    EXPECT_NE(t.Output().find(c.shown), std::string::npos) << c.what << "\n" << t.Output();
    // This is the value of Y in the "X Y" case; seeing it would mean that a word beyond the first
    // had been replaced.
    EXPECT_EQ(t.Output().find("never"), std::string::npos) << c.what;
  }
}

// The names are compared whole, so a defined S does not catch the longer word SE. When S itself is
// given, its value is split again: STATUS becomes the command word and HELP stays on the line.
TEST(SubstituteDefinedWord, SELeavesSendWhileSIsDefined) {
  WordsSession t;
  t.Command("DEFINE S STATUS");
  Text word("SE"), line("X.TXT");
  SubstituteDefinedWord(t.session, word, line);
  EXPECT_EQ(word, "SE");
  EXPECT_EQ(line, "X.TXT");
  Text s("S"), rest("HELP");
  SubstituteDefinedWord(t.session, s, rest);
  EXPECT_EQ(s, "STATUS");
  EXPECT_EQ(rest, "HELP");
}

// "ECHO " takes 5 characters, the value's text 200 and the added blank 1, which makes 206. Of the
// 100 typed letters 49 still fit before 255.
TEST(SubstituteDefinedWord, TheJoinedLineIsCutAt255) {
  WordsSession t;
  t.Command("DEFINE LONG ECHO " + std::string(200, 'v'));
  t.Command("LONG " + std::string(100, 'r'));
  const std::string shown = t.Output();
  EXPECT_EQ(shown, std::string(200, 'v') + " " + std::string(49, 'r') + "\n");
}

// ---- KERMIT.DEF ----

TEST(KermitDef, IsReadAtStartUpAboveTheBanner) {
  FakeSession t;
  // Each line acts like the text after DEFINE: leading blanks are skipped, a second HI replaces
  // the first value, and GONE without a value removes gone. The carriage return before the last
  // line feed belongs to the line ending; kept in the name, it would stop GONE from matching.
  t.dir.Write("KERMIT.DEF", "HI ECHO hello\n\n  lower   STATUS\nHI ECHO again\ngone x\nGONE\r\n");
  t.Type({"HI", "DEFINE"});
  t.Run();
  const std::string out = t.Output();
  // The empty line lists the words so far, above the banner.
  EXPECT_LT(out.find("HI := ECHO hello\n"), out.find("* ======")) << out;
  // HI runs the value of the later line, while the listing printed during loading still showed the
  // earlier one.
  EXPECT_NE(out.find("ZV-Kermit>HI\nagain \n"), std::string::npos) << out;
  EXPECT_NE(out.find("ZV-Kermit>DEFINE\nHI := ECHO again\nLOWER := STATUS\nZV-Kermit>"), std::string::npos) << out;
  EXPECT_EQ(out.find("Saving"), std::string::npos) << "loading is no change";
}

// A long KERMIT.DEF of new words, new values, removals and names that come
// back after their removal, against the plain list the words are: first
// match by whole name, a new value in place, a removal out of the list, a
// name defined again at the end. What DEFINE lists, what a typed name runs
// and what is saved back all follow that list.
TEST(KermitDef, AManyWordFileKeepsTheOrderOfAPlainList) {
  struct Word {
    std::string name, value;
  };
  std::vector<Word> plain;
  // The model of the list: an empty value erases the entry, a known name gets its value in place,
  // and a new name goes to the end. Removing an unknown name does nothing.
  auto define = [&](const std::string& name, const std::string& value) {
    auto w = std::find_if(plain.begin(), plain.end(), [&](const Word& x) { return x.name == name; });
    if (w != plain.end()) {
      if (value.empty())
        plain.erase(w);
      else
        w->value = value;
    } else if (!value.empty()) {
      plain.push_back({name, value});
    }
  };
  auto listing = [&] {
    std::string out;
    for (const Word& w : plain) out += w.name + " := " + w.value + "\n";
    return out;
  };
  std::string file;
  for (int i = 0; i < 3000; ++i) {
    // 701 names, each in turn defined, given a new value, removed, defined again.
    std::string name = "w" + std::to_string(i % 701), value = "ECHO value " + std::to_string(i);
    // A name returns every 701 lines, and 701 leaves 1 when divided by 7, so its removal falls in
    // a different round from its definitions. W2 is defined at i = 2, removed at 703 and defined
    // again at 1404, which moves it to the end.
    if (i % 7 == 3) value.clear();
    // At i = 5 the file says w5longerthanten, stored as W5LONGERTH, a word separate from W5.
    if (i % 11 == 5) name += "longerthanten";  // cut to its first ten letters
    file += name + (value.empty() ? "" : "   " + value) + "\n";
    // The file keeps the small letters; only the model gets the name as it is stored, in upper
    // case and cut.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    define(name.substr(0, kDefinedNameLength), value);
  }
  // Guards the test itself: with few words left, a wrong order could go unnoticed.
  ASSERT_GT(plain.size(), 300u);
  const std::string loaded = listing();
  // Copies, not references, because the define calls below erase from the vector and add to it.
  const Word first = plain.front(), last = plain.back();
  FakeSession t;
  t.dir.Write("KERMIT.DEF", file);
  t.Type({"DEFINE", first.name, last.name, "DEFINE " + first.name, "DEFINE " + last.name + " ECHO replaced",
          "DEFINE " + first.name + " ECHO back", "DEFINE"});
  t.Run();
  // The same three changes as typed above, in the same order. The first word ends up last in the
  // list, and the former last one keeps its place just before it.
  define(first.name, "");
  define(last.name, "ECHO replaced");
  define(first.name, "ECHO back");
  const std::string& out = t.Output();
  EXPECT_NE(out.find("ZV-Kermit>DEFINE\n" + loaded + "ZV-Kermit>"), std::string::npos) << out.substr(0, 3000);
  // Skips the five characters of "ECHO " to get the text that running the word prints; the blank
  // before the line end is the one substitution adds.
  for (const Word& w : {first, last})
    EXPECT_NE(out.find("ZV-Kermit>" + w.name + "\n" + w.value.substr(5) + " \n"), std::string::npos) << w.name;
  EXPECT_NE(out.find("ZV-Kermit>DEFINE\n" + listing() + "ZV-Kermit>"), std::string::npos);
  std::string saved;
  for (const Word& w : plain) saved += w.name + " " + w.value + "\n";
  EXPECT_EQ(t.dir.Read("KERMIT.DEF"), saved);
}

// An empty line lists, as DEFINE alone does. It stands before A in the file, so the list is still
// empty at that moment.
TEST(KermitDef, AnEmptyLineBeforeAnyWordSaysNoWords) {
  FakeSession t;
  t.dir.Write("KERMIT.DEF", "\nA ECHO a\n");
  t.Run();
  EXPECT_LT(t.Output().find(" No Defined Words \n"), t.Output().find("* ======"));
}

// All three count as no file, with one message and no save at the end. Opening a pipe for reading
// normally blocks until somebody writes to it, and nobody does here, so the case also shows that
// start-up does not hang.
TEST(KermitDef, MissingOrUnreadableSaysNoFile) {
  struct Case {
    const char* what;
    void (*make)(const TempDir&);
  } cases[] = {
      {"missing", [](const TempDir&) {}},
      {"a folder", [](const TempDir& d) { d.MakeDir("KERMIT.DEF"); }},
      {"a pipe", [](const TempDir& d) { ::mkfifo((d / "KERMIT.DEF").c_str(), 0600); }},
  };
  for (const Case& c : cases) {
    FakeSession t;
    c.make(t.dir);
    t.Run();
    EXPECT_EQ(Occurrences(t.Output(), " No file KERMIT.DEF \n"), 1) << c.what;
    EXPECT_EQ(t.Output().find("Saving"), std::string::npos) << c.what;
  }
}

TEST(KermitDef, WordsSurviveARestart) {
  TempDir shared;
  {
    FakePlatform fake(shared.path());
    fake.platform.data_folder = ZVK_DATA_DIR;  // its key table
    Session s(fake.platform);
    fake.console.lines = {"DEFINE GREET ECHO hi there", "DEFINE cr OUTPUT x\r", "DEFINE B STATUS"};
    EXPECT_EQ(RunProgram(s), 0);
    EXPECT_NE(fake.Output().find("Saving  DEFINE words in file KERMIT.DEF\n"), std::string::npos);
  }
  // Loading drops one carriage return before the line feed. A value that ends in one is therefore
  // written with a second, "x\r\r\n", so that its own survives; the other lines end in a plain
  // line feed.
  EXPECT_EQ(shared.Read("KERMIT.DEF"), "GREET ECHO hi there\nCR OUTPUT x\r\r\nB STATUS\n");
  FakePlatform fake(shared.path());
  fake.platform.data_folder = ZVK_DATA_DIR;
  Session s(fake.platform);
  fake.console.lines = {"DEFINE"};
  RunProgram(s);
  EXPECT_NE(fake.Output().find("DEFINE\nGREET := ECHO hi there\nCR := OUTPUT x\nB := STATUS\n"), std::string::npos)
      << fake.Output();
  ASSERT_EQ(s.DefinedWords.words.size(), 3u);
  // The listing does not show the carriage return, so the stored value is checked directly.
  EXPECT_EQ(std::next(s.DefinedWords.words.begin())->Value, "OUTPUT x\r") << "the carriage return at the end came back";
}

TEST(KermitDef, ARunThatOnlyListsLeavesTheFileUntouched) {
  FakeSession t;
  t.dir.Write("KERMIT.DEF", "A ECHO a\n");
  const auto before = std::filesystem::last_write_time(t.dir / "KERMIT.DEF");
  // Moved back an hour, so that a rewrite during the test would show even where file times are
  // coarse. The time is then read back, since the file system may have rounded it.
  std::filesystem::last_write_time(t.dir / "KERMIT.DEF", before - std::chrono::hours(1));
  const auto set = std::filesystem::last_write_time(t.dir / "KERMIT.DEF");
  t.Type({"DEFINE", "A"});
  t.Run();
  EXPECT_EQ(std::filesystem::last_write_time(t.dir / "KERMIT.DEF"), set);
  EXPECT_EQ(t.Output().find("Saving"), std::string::npos);
}

// The list ends as it began, yet both commands marked it as changed, so the save takes place and
// says so. In the second session the last word goes, and the file is emptied, not deleted.
TEST(KermitDef, DefiningAndRemovingTheSameWordRewritesIt) {
  FakeSession t;
  t.dir.Write("KERMIT.DEF", "A ECHO a\n");
  t.Type({"DEFINE NEW ECHO x", "DEFINE NEW"});
  t.Run();
  EXPECT_EQ(t.dir.Read("KERMIT.DEF"), "A ECHO a\n");
  EXPECT_NE(t.Output().find("Saving  DEFINE words in file KERMIT.DEF\n"), std::string::npos);
  FakeSession empty;
  empty.dir.Write("KERMIT.DEF", "A ECHO a\n");
  empty.Type({"DEFINE A"});
  empty.Run();
  EXPECT_TRUE(std::filesystem::exists(empty.dir / "KERMIT.DEF"));
  EXPECT_EQ(empty.dir.Read("KERMIT.DEF"), "") << "an empty list gives a file with no lines";
}

// The save has to go through the link: the file it points at gets the new content and keeps its
// mode 0640, and the link is still a link. The count of one entry in the folder would reveal a
// leftover working file.
TEST(KermitDef, ALinkKeepsPointingAtItsFileAndTheModeStays) {
  FakeSession t;
  t.dir.Write("keep/defs.txt", "A ECHO a\n");
  ::chmod((t.dir / "keep/defs.txt").c_str(), 0640);
  std::filesystem::create_symlink(t.dir / "keep/defs.txt", t.dir / "KERMIT.DEF");
  t.Type({"DEFINE B ECHO b"});
  t.Run();
  EXPECT_TRUE(std::filesystem::is_symlink(t.dir / "KERMIT.DEF"));
  EXPECT_EQ(t.dir.Read("keep/defs.txt"), "A ECHO a\nB ECHO b\n");
  struct stat st {};
  ASSERT_EQ(::stat((t.dir / "keep/defs.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.dir / "keep"), {}), 1) << "nothing left beside it";
}

TEST(KermitDef, AFailedSaveKeepsTheOldFileSaysSoInOneLineAndTheRunEnds) {
  struct Case {
    const char* what;
    void (*spoil)(const TempDir&);
    const char* message;
  } cases[] = {
      {"the folder it goes to is gone", [](const TempDir& d) { std::filesystem::remove_all(d / "SUB"); },
       " Unable to write KERMIT.DEF - result 3, the file stays as it was \n"},
      {"a folder holds the name", [](const TempDir& d) { d.MakeDir("SUB/KERMIT.DEF"); },
       " Unable to write KERMIT.DEF - result 5, the file stays as it was \n"},
  };
  for (const Case& c : cases) {
    WordsSession t;
    t.dir.Write("KERMIT.DEF", "A ECHO a\n");
    t.dir.MakeDir("SUB");
    // The save goes to the directory that is current at the end, here SUB, and each case spoils
    // that place. KERMIT.DEF in the folder above must come through untouched.
    t.Command("CD SUB");
    t.Command("DEFINE B ECHO b");
    c.spoil(t.dir);
    t.fake.console.transcript = Transcript();
    // Set by hand so that the check below can tell whether ShutDown went on to the port after the
    // save had failed.
    t.fake.serial.filling = true;
    ShutDown(t.session);
    EXPECT_EQ(t.Output(), std::string("Saving  DEFINE words in file KERMIT.DEF\n") + c.message + "\n G O O D - B Y E ")
        << c.what;
    EXPECT_FALSE(t.fake.serial.filling) << c.what << ": the port was restored all the same";
    EXPECT_EQ(t.dir.Read("KERMIT.DEF"), "A ECHO a\n") << c.what;
  }
}

TEST(KermitDef, OnAFullScreenTheFailureStaysLongEnoughToBeRead) {
  for (bool line_mode : {true, false}) {
    WordsSession t;
    t.fake.console.line_mode = line_mode;
    // A folder with the file's name makes the save fail. Off line mode the message is held for
    // 3000 ms of the fake clock; in line mode no time passes.
    t.dir.MakeDir("KERMIT.DEF");
    t.Command("DEFINE B ECHO b");
    const std::int64_t start = t.fake.clock.NowMs();
    SaveDefinedWords(t.session);
    EXPECT_EQ(t.fake.clock.NowMs() - start, line_mode ? 0 : 3000) << line_mode;
    EXPECT_NE(t.Output().find(" Unable to write KERMIT.DEF"), std::string::npos);
  }
}

// A folder nothing can be created in for as long as it lives: without write
// permission, or for root, who writes anywhere, immutable.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::string& path) : path_(path), root_(::geteuid() == 0) {
    // Stays false when the change is refused, for example where chattr is missing or the file
    // system has no such attribute. A caller must ask made() before relying on the folder being
    // locked.
    made_ = root_ ? std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0
                  : ::chmod(path_.c_str(), 0555) == 0;
  }
  // Undoes only what the constructor achieved, and by the same means, so that the folder can be
  // written and emptied again afterwards.
  ~ReadOnlyFolder() {
    if (!made_) return;
    if (root_)
      std::system(("chattr -i '" + path_ + "'").c_str());
    else
      ::chmod(path_.c_str(), 0755);
  }
  bool made() const { return made_; }

 private:
  std::string path_;
  bool root_, made_ = false;
};

TEST(KermitDef, AReadOnlyFolderKeepsTheOldFile) {
  WordsSession t;
  t.dir.Write("KERMIT.DEF", "A ECHO a\n");
  t.Command("DEFINE B ECHO b");
  {
    // The inner block lifts the lock before the checks, also when the test is skipped.
    ReadOnlyFolder locked(t.dir.path());
    if (!locked.made()) GTEST_SKIP() << "the folder cannot be made read-only here";
    ShutDown(t.session);
  }
  EXPECT_NE(t.Output().find(" Unable to write KERMIT.DEF - result 5, the file stays as it was \n"), std::string::npos)
      << t.Output();
  EXPECT_EQ(t.dir.Read("KERMIT.DEF"), "A ECHO a\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.dir.path()), {}), 1) << "nothing left beside it";
}

}  // namespace
