/*
 * Checks the fixed-capacity text type and the helpers that split and change command lines and
 * paths. FirstWord takes its word out of the line it is given, so repeated calls walk through the
 * line and the tests compare both the word and what is left. Text beyond the capacity is cut
 * without an error, 255 characters for Text.
 */
#include "base/text_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FirstWordCase {
  std::string before, word, after;
};

TEST(FirstWord, DelimiterRules) {
  const FirstWordCase cases[] = {
      {"", "", ""},
      {" ", "", ""},
      {"   ", "", ""},
      {"SEND", "SEND", ""},
      {"SEND A.TXT", "SEND", "A.TXT"},
      {"  send  a.txt  ", "send", " a.txt  "},
      {"10 login:", "10", "login:"},
      {"10  login:", "10", " login:"},
      {"A\tB", "A\tB", ""},
  };
  // Leading spaces are skipped and a single space after the word is removed; further ones stay in
  // the line. "  send  a.txt  " gives "send" and leaves " a.txt  ". A tab doesn't end a word.
  for (const auto& c : cases) {
    Text line(c.before);
    Text word = FirstWord(line);
    EXPECT_EQ(word.str(), c.word) << "line [" << c.before << "]";
    EXPECT_EQ(line.str(), c.after) << "line [" << c.before << "]";
  }
}

TEST(FirstWord, SecondCallSkipsTheExtraSpaces) {
  Text line("ONE   TWO THREE");
  EXPECT_EQ(FirstWord(line).str(), "ONE");
  EXPECT_EQ(line.str(), "  TWO THREE");
  EXPECT_EQ(FirstWord(line).str(), "TWO");
  EXPECT_EQ(FirstWord(line).str(), "THREE");
  EXPECT_TRUE(line.empty());
}

TEST(FirstWord, FullLineWithoutSpaceIsOneWord) {
  Text line(std::string(300, 'x'));
  ASSERT_EQ(line.size(), 255u);  // assignment past the capacity cuts
  EXPECT_EQ(FirstWord(line).size(), 255u);
  EXPECT_TRUE(line.empty());
}

TEST(UpperCase, ChangesOnlyLowerCaseLetters) {
  std::string in = "abz AZ 09 !~{`@[\x80\xE1\xFF";
  std::string want = "ABZ AZ 09 !~{`@[\x80\xE1\xFF";
  EXPECT_EQ(UpperCase(in).str(), want);
  // The result is a new text; the argument keeps its bytes.
  EXPECT_EQ(in, "abz AZ 09 !~{`@[\x80\xE1\xFF");
}

TEST(DirectoryPart, KeepsPrefixUpToLastSeparator) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\DATA\\*.TXT", "C:\\DATA\\"}, {"A:*.*", "A:"}, {"SUB/FILE.DAT", "SUB/"},
      {"FILE.DAT", ""},                  {"", ""},        {"C:\\DATA\\", "C:\\DATA\\"},
  };
  // A colon, a backslash or a slash ends the directory part, and it is kept.
  for (const auto& [path, want] : cases) EXPECT_EQ(DirectoryPart(path).str(), want) << path;
}

TEST(Text, AppendAndAssignCutAtCapacity) {
  BasicText<5> t("abc");
  t += "defg";
  EXPECT_EQ(t.str(), "abcde");
  t += 'x';
  EXPECT_EQ(t.str(), "abcde");
  t = "0123456789";
  EXPECT_EQ(t.str(), "01234");
}

}  // namespace
