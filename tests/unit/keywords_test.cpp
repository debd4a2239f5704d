/*
 * Looks up words in the command, script and QUIT option tables and compares the slot number that
 * KeywordIndex returns, where 0 means not found. The helpers put a space before each word and pass
 * the number that goes with the table. The expected values pin down which slot wins when an
 * abbreviation fits several names.
 */
#include "base/keywords.h"

#include <gtest/gtest.h>

#include <string>

#include "interp/command_loop.h"

namespace {

int Command(const std::string& word) { return KeywordIndex(kCommandTable, 10, " " + word); }
int Script(const std::string& word) { return KeywordIndex(kScriptTable, 10, " " + word); }
int Quit(const std::string& word) { return KeywordIndex(kQuitWords, 7, " " + word); }

TEST(Keywords, CommandTableRecognition) {
  // One more letter can change the slot: E gives 8, EX 11 and EXI 23; D gives 7, DE 8, DEF 15 and
  // DO 24. Reordering the table would move these results.
  const std::pair<const char*, int> cases[] = {
      // shortest words of every slot, and whole names
      {"W", 1},        {"C", 2},     {"CO", 2},     {"S", 3},      {"SE", 3},    {"R", 4},
      {"RE", 4},       {"SET", 5},   {"ST", 6},     {"D", 7},      {"E", 8},     {"DE", 8},
      {"DEL", 8},      {"ERASE", 8}, {"REN", 9},    {"T", 10},     {"RU", 11},   {"EX", 11},
      {"EXEC", 11},    {"REM", 12},  {"L", 13},     {"LO", 13},    {"TA", 14},   {"DEF", 15},
      {"H", 16},       {"?", 16},    {"M", 17},     {"MD", 17},    {"RM", 18},   {"RD", 18},
      {"CH", 19},      {"CD", 19},   {"A", 20},     {"P", 21},     {"PA", 21},   {"LI", 22},
      {"Q", 23},       {"EXI", 23},  {"EXIT", 23},  {"DO", 24},    {"LOC", 24},  {"LOCAL", 24},
      {"DIRECTORY", 7}, {"LINE25", 22},
      // found nowhere
      {"SENDX", 0},    {"END", 0},   {"BAD", 0},    {"BAD2", 0},   {"bad", 0},   {"PAU", 0},
      {"CL", 0},       {"EC", 0},    {"I", 0},      {"O", 0},      {"A\tB", 0},  {"DISCONNECT", 0},
  };
  for (const auto& [word, index] : cases) EXPECT_EQ(Command(word), index) << word;
}

// An empty word gives the same 0 as an unknown one.
TEST(Keywords, EmptyWordMeetsSlotZero) { EXPECT_EQ(KeywordIndex(kCommandTable, 10, " "), 0); }

TEST(Keywords, ScriptTableIsReachedOnlyByWordsBeginningNoCommand) {
  // Script words need enough letters to miss the command table: PAU, because P and PA are command
  // 21, EC because E is 8, and CL because C is 2.
  const std::pair<const char*, int> cases[] = {
      {"I", 1},     {"INPUT", 1}, {"O", 2},  {"OUTPUT", 2}, {"PAU", 3}, {"PAUSE", 3},
      {"EC", 4},    {"ECHO", 4},  {"CL", 5}, {"CLEAR", 5},  {"BAD2", 0}, {"bad2", 0},
      {"INPUTX", 0},
  };
  for (const auto& [word, index] : cases) EXPECT_EQ(Script(word), index) << word;
}

TEST(Keywords, QuitOptions) {
  // DISCON is the longest form accepted here; DISCONNECT gives 0, just as no option does.
  const std::pair<const char*, int> cases[] = {
      {"", 0},     {"L", 1},   {"LOCAL", 1}, {"R", 2},          {"REMOTE", 2},
      {"D", 3},    {"DISCON", 3}, {"A", 4},  {"ALL", 4},        {"XYZ", 0},
      {"DISCONNECT", 0}, {"ALLX", 0},
  };
  for (const auto& [word, index] : cases) EXPECT_EQ(Quit(word), index) << word;
}

}  // namespace
