#include "terminal/key_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "fake_session.h"

namespace {

std::uint8_t U8(char c) { return static_cast<std::uint8_t>(c); }

// A session whose current folder holds no key table and whose data folder
// is the temporary one given (empty: none).
struct KeyTableSession : FakeSession {
  explicit KeyTableSession(std::string data_folder = "") { fake.platform.data_folder = std::move(data_folder); }
  const KeyPair& Entry(int scan) const { return session.connect.KeyTable[scan - 1]; }
};

std::string Lines(int count, const std::string& line) {
  std::string out;
  for (int i = 0; i < count; ++i) out += line + "\n";
  return out;
}

TEST(HexByte, DigitsAreTheLowBitsOfTheirCodesAndUpperCaseLettersAddNine) {
  struct Case {
    char d1, d2;
    int value;
  } cases[] = {{'0', '0', 0x00}, {'1', 'B', 0x1B}, {'5', 'B', 0x5B}, {'0', 'D', 0x0D}, {'F', 'F', 0xFF},
               {'7', 'F', 0x7F}, {'a', '1', 0x11},  // a lower-case letter is its low bits (0x61 & 15)
               {'G', '0', 0x70}};                   // 'G' is 0x47, no digit: its low bits, 7
  for (const Case& c : cases) EXPECT_EQ(HexByte(U8(c.d1), U8(c.d2)), c.value) << c.d1 << c.d2;
}

TEST(ParseKeyTableLine, LiteralsHexFieldsAndMissingColumns) {
  struct Case {
    const char* line;
    KeyPair pair;
  } cases[] = {
      {"OA      a comment", {'O', 'A'}},
      {"   1B5B ESC ESC [", {27, '['}},  // the edge case: the key sends ESC ESC [
      {"        nothing", {' ', ' '}},
      {"     0D carriage return alone", {' ', 13}},
      {"xy 41   only k1 replaced", {'A', 'y'}},
      {"x", {'x', ' '}},      // a short line: the missing column is a space
      {"", {' ', ' '}},       // an empty one sends nothing
      {"OP 1", {0x10, 'P'}},  // a field cut short: '1' and a space
  };
  for (const Case& c : cases) EXPECT_EQ(ParseKeyTableLine(c.line), c.pair) << '"' << c.line << '"';
}

TEST(LoadKeyTable, ReadsTheCurrentFoldersFileLineByScanCode) {
  KeyTableSession t;
  std::string file = Lines(71, "        ") + "OA      72 up\n" + Lines(63, "xy") + "@@ 4041 136: hex wins\nextra";
  t.dir.Write("KEYTABLE.DAT", file);
  LoadKeyTable(t.session);
  EXPECT_EQ(t.Entry(1), (KeyPair{' ', ' '}));
  EXPECT_EQ(t.Entry(72), (KeyPair{'O', 'A'}));
  EXPECT_EQ(t.Entry(73), (KeyPair{'x', 'y'}));
  EXPECT_EQ(t.Entry(136), (KeyPair{'@', 'A'}));
  EXPECT_EQ(t.Output(), "");  // no prompt
  EXPECT_TRUE(t.session.settings.Running);
}

TEST(LoadKeyTable, AShortFileLeavesTheRestSendingNothing) {
  KeyTableSession t;
  t.dir.Write("KEYTABLE.DAT", "OP\nOQ");
  t.session.connect.KeyTable[99] = KeyPair{'z', 'z'};
  LoadKeyTable(t.session);
  EXPECT_EQ(t.Entry(2), (KeyPair{'O', 'Q'}));
  EXPECT_EQ(t.Entry(3), (KeyPair{' ', ' '}));
  EXPECT_EQ(t.Entry(100), (KeyPair{' ', ' '}));
}

TEST(LoadKeyTable, FallsBackToTheDataFolderForTheDefaultName) {
  TempDir data;
  data.Write("KEYTABLE.DAT", "AB\n");
  KeyTableSession t(data.path());
  LoadKeyTable(t.session);
  EXPECT_EQ(t.Entry(1), (KeyPair{'A', 'B'}));
  EXPECT_EQ(t.Output(), "");
}

TEST(LoadKeyTable, TheCurrentFolderComesBeforeTheDataFolder) {
  TempDir data;
  data.Write("KEYTABLE.DAT", "AB\n");
  KeyTableSession t(data.path());
  t.dir.Write("KEYTABLE.DAT", "CD\n");
  LoadKeyTable(t.session);
  EXPECT_EQ(t.Entry(1), (KeyPair{'C', 'D'}));
}

TEST(LoadKeyTable, TheDriveLetterPromptSequence) {
  // B names no drive, so B:KEYTABLE.DAT fails; C then goes in front of the
  // current name, cut to 14; finally a file name that exists.
  KeyTableSession t;
  t.dir.Write("MY.TAB", "QQ\n");
  t.Type({"B", "C", "MY.TAB"});
  LoadKeyTable(t.session);
  const std::string& out = t.Output();
  EXPECT_NE(out.find("*** File KEYTABLE.DAT not found on drive.\n"
                     "    Please specify drive or new name of keytable file. \n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("*** File B:KEYTABLE.DAT not found on drive.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("*** File C:B:KEYTABLE.D not found on drive.\n"), std::string::npos) << out;
  EXPECT_EQ(t.session.connect.KeyTableFile, "MY.TAB");
  EXPECT_EQ(t.Entry(1), (KeyPair{'Q', 'Q'}));
  EXPECT_TRUE(t.session.settings.Running);
}

TEST(LoadKeyTable, ADriveThatExistsIsSearched) {
  TempDir drive_b;
  drive_b.Write("KEYTABLE.DAT", "BB\n");
  TempDir home;
  DriveMap drives;
  drives.folders[1] = drive_b.path();
  FakePlatform fake(home.path(), drives);
  Session s(fake.platform);
  fake.console.lines.push_back("b");
  LoadKeyTable(s);
  EXPECT_EQ(s.connect.KeyTableFile, "b:KEYTABLE.DAT");
  EXPECT_EQ(s.connect.KeyTable[0], (KeyPair{'B', 'B'}));
}

TEST(LoadKeyTable, AShortAnswerEndsTheProgram) {
  for (const char* answer : {"", "B:", "xy"}) {
    KeyTableSession t;
    t.Type({answer});
    LoadKeyTable(t.session);
    EXPECT_FALSE(t.session.settings.Running) << answer;
  }
  KeyTableSession ended;  // no answer at all: the keyboard has ended
  LoadKeyTable(ended.session);
  EXPECT_FALSE(ended.session.settings.Running);
}

TEST(LoadKeyTable, AFolderOrDeviceOfThatNameIsNoTable) {
  KeyTableSession t;
  t.dir.MakeDir("KEYTABLE.DAT");
  t.Type({"/dev/null", ""});
  LoadKeyTable(t.session);
  EXPECT_NE(t.Output().find("*** File KEYTABLE.DAT not found"), std::string::npos);
  EXPECT_NE(t.Output().find("*** File /dev/null not found"), std::string::npos);
  EXPECT_FALSE(t.session.settings.Running);
}

TEST(LoadKeyTable, AGivenUpStartEndsWithoutReadingACommand) {
  KeyTableSession t;
  t.Type({"", "STATUS"});
  t.Run();
  EXPECT_EQ(t.Output().find("ZV-Kermit>"), std::string::npos) << t.Output();
  ASSERT_EQ(t.fake.console.lines.size(), 1u);  // STATUS was never read
}

// The installed table: 136 lines with a comment each, the VT100's keys.
TEST(ShippedKeyTable, MakesThePcKeyboardAVt100s) {
  FakeSession t;
  LoadKeyTable(t.session);
  ASSERT_EQ(t.Output(), "");
  struct Sends {
    int scan;
    const char* pair;
  } keys[] = {{59, "OP"}, {60, "OQ"}, {61, "OR"}, {62, "OS"},  // PF1-PF4
              {72, "OA"}, {80, "OB"}, {77, "OC"}, {75, "OD"},  // cursor keys
              {71, "Ow"}, {73, "Oy"}, {74, "Om"}, {76, "Ou"}, {78, "Ol"},
              {79, "Oq"}, {81, "Os"}, {82, "Op"}, {83, "On"},
              {28, "OM"}};  // the keypad's Enter in application mode
  int sending = 0;
  for (const Sends& k : keys) EXPECT_EQ(t.session.connect.KeyTable[k.scan - 1], (KeyPair{U8(k.pair[0]), U8(k.pair[1])})) << k.scan;
  for (const KeyPair& p : t.session.connect.KeyTable) sending += p != KeyPair{};
  EXPECT_EQ(sending, static_cast<int>(std::size(keys)));  // F5-F10, Alt keys and the rest: nothing

  std::ifstream in(std::string(ZVK_DATA_DIR) + "/KEYTABLE.DAT");
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    ASSERT_GT(line.size(), 12u) << lines + 1;
    EXPECT_EQ(std::stoi(line.substr(8, 4)), lines + 1) << line;  // the comment names the scan code and key
  }
  EXPECT_EQ(lines, kKeyTableSize);
}

}  // namespace
