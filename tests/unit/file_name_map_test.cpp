#include "kermit/file_name_map.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MapCase {
  std::string pattern, name, templ;
  bool ok;
  std::string result;
};

TEST(MapFileName, Table) {
  const MapCase cases[] = {
      {"*.TXT", "FOO.TXT", "*.DOC", true, "FOO.DOC"},
      {"*.*", "FOO.TXT", "*.BAK", true, "FOO.BAK"},
      {"*.*", "FOO.TXT", "*.*", true, "FOO.TXT"},
      {"*.*", "FOO.TXT", "NEW.*", true, "NEW.FOO"},  // the first wild card takes the first piece
      {"A?C.TXT", "ABC.TXT", "X?Z.TXT", true, "XBZ.TXT"},
      {"FOO.TXT", "foo.txt", "BAR.TXT", true, "BAR.TXT"},
      {"*.txt", "foo.TXT", "*.doc", true, "FOO.DOC"},
      {"*.TXT", "FOO.DOC", "*.TXT", false, "temp.dat"},
      {"*.*", "README", "*.*", false, "temp.dat"},
      {"FOO.TXT", "BAR.TXT", "BAR.TXT", false, "temp.dat"},
      {"C:\\SRC\\*.C", "MAIN.C", "*.OBJ", true, "MAIN.OBJ"},
      {"\\SRC\\LIB\\*.C", "MAIN.C", "*.OBJ", true, "MAIN.OBJ"},
      {"A*B", "AB", "X*Y", true, "XBY"},
      {"*.TXT", "FOO.TXT", "C:plain.name", true, "PLAIN.NAME"},
      {"*.TXT", "FOO.TXT", "D:\\OUT\\*.LST", true, "\\OUT\\FOO.LST"},  // the template keeps its directory
      {"*", "FOO.TXT", "*.*", true, "FOO.TXT.*"},  // more wild cards than pieces: "*"
      {"*.TXT", "FOO.TXT.BAK", "*", true, "FOO"},   // the name runs on: not examined
      {"FOO.TXT", "FOO", "X", true, "X"},           // the pattern runs on: not examined
      {"*", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "*", true, "ABCDEFGHIJKLMNOPQRST"},  // pieces hold 20
      {":*.TXT", "FOO.TXT", "*", false, "temp.dat"},  // a colon at position 1 is no drive
  };
  for (const auto& c : cases) {
    Text result("unchanged");
    EXPECT_EQ(MapFileName(c.pattern, c.name, c.templ, result), c.ok) << c.pattern << " " << c.name;
    EXPECT_EQ(result.str(), c.result) << c.pattern << " " << c.name << " " << c.templ;
  }
}

// Past eight wild cards the pattern still has to match, and the template's
// ninth and later wild cards become "*".
TEST(MapFileName, NinthAndLaterPiecesMatchButAreNotKept) {
  const std::string pattern = "*A*A*A*A*A*A*A*A*A*";
  const std::string name = "1A2A3A4A5A6A7A8A9A0";
  const std::string templ = "*-*-*-*-*-*-*-*-*-*";
  Text result;
  ASSERT_TRUE(MapFileName(pattern, name, templ, result));
  EXPECT_EQ(result.str(), "1-2-3-4-5-6-7-8-*-*");
  EXPECT_FALSE(MapFileName(pattern, "1A2A3A4A5A6A7A8A9", templ, result));  // a ninth literal missing
  EXPECT_EQ(result.str(), "temp.dat");
}

TEST(MapFileName, ResultIsCutToTheTextCapacity) {
  Text result;
  std::string templ(200, 'N');
  templ += "*";
  ASSERT_TRUE(MapFileName("*", std::string(60, 'X'), templ + templ, result));
  EXPECT_EQ(result.size(), Text::kCapacity);
}

}  // namespace
