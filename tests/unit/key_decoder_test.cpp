#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/pc_keys.h"

namespace {

std::vector<Key> DecodeAll(const std::string& bytes, std::vector<std::string>* replies = nullptr,
                           KeyDecoder d = {}) {
  for (char c : bytes) d.Feed(static_cast<std::uint8_t>(c));
  std::vector<Key> keys;
  while (std::optional<Key> k = d.Next(false)) keys.push_back(*k);
  EXPECT_TRUE(d.Empty());
  while (std::optional<std::string> r = d.NextReply())
    if (replies) replies->push_back(*r);
  return keys;
}

struct Case {
  const char* bytes;
  std::vector<Key> keys;
  std::vector<std::string> replies = {};
  // Named by its bytes, escapes and all, in test lists and failures.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.bytes)); }
};

const Key kEsc{27, 1};

class KeyDecoderTable : public testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, BytesBecomePcKeys) {
  const Case& c = GetParam();
  std::vector<std::string> replies;
  std::vector<Key> got = DecodeAll(c.bytes, &replies);
  ASSERT_EQ(got.size(), c.keys.size()) << testing::PrintToString(std::string(c.bytes));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].ch, c.keys[i].ch) << i;
    EXPECT_EQ(got[i].scan, c.keys[i].scan) << i;
  }
  EXPECT_EQ(replies, c.replies);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyDecoderTable,
    testing::Values(
        // ordinary characters, line ends, Backspace, Tab, control letters
        Case{"aZ1 ", {{'a', 30}, {'Z', 44}, {'1', 2}, {' ', 57}}},
        Case{"\r\n\x7f\b\t\x03", {{13, 28}, {13, 28}, {8, 14}, {8, 14}, {9, 15}, {3, 46}}},
        // cursor keys, CSI and SS3 (application cursor mode)
        Case{"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F",
             {{0, 72}, {0, 80}, {0, 77}, {0, 75}, {0, 71}, {0, 79}}},
        Case{"\x1bOA\x1bOD\x1bOH\x1bOF", {{0, 72}, {0, 75}, {0, 71}, {0, 79}}},
        // VT220 editing keys and rxvt's Home/End
        Case{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
             {{0, 82}, {0, 83}, {0, 73}, {0, 81}, {0, 71}, {0, 79}, {0, 71}, {0, 79}}},
        // F1..F12
        Case{"\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"
             "\x1b[23~\x1b[24~",
             {{0, 59}, {0, 60}, {0, 61}, {0, 62}, {0, 63}, {0, 64}, {0, 65}, {0, 66},
              {0, 67}, {0, 68}, {0, 133}, {0, 134}}},
        Case{"\x1b[11~\x1b[[A\x1b[[E", {{0, 59}, {0, 59}, {0, 63}}},
        // modifiers: Shift, Ctrl, Alt on F keys; Shift-F11/F12
        Case{"\x1b[1;2P\x1b[15;2~\x1b[21;2~\x1b[23;2~\x1b[24;2~",
             {{0, 84}, {0, 88}, {0, 93}, {0, 135}, {0, 136}}},
        Case{"\x1b[1;5P\x1b[21;5~\x1b[1;3P\x1b[21;3~", {{0, 94}, {0, 103}, {0, 104}, {0, 113}}},
        // Ctrl with cursor keys; Ctrl-Alt counts as Ctrl
        Case{"\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[5;5~\x1b[1;7D",
             {{0, 115}, {0, 116}, {0, 117}, {0, 118}, {0, 119}, {0, 132}, {0, 115}}},
        // combinations the PC has no code for fall back to the plain key
        Case{"\x1b[1;2A\x1b[1;5A\x1b[23;5~\x1b[3;3~", {{0, 72}, {0, 72}, {0, 133}, {0, 83}}},
        // the keypad in application mode: its digit or sign, and its scan code
        Case{"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy",
             {{'0', 82}, {'1', 79}, {'2', 80}, {'3', 81}, {'4', 75}, {'5', 76}, {'6', 77},
              {'7', 71}, {'8', 72}, {'9', 73}}},
        Case{"\x1bOn\x1bOk\x1bOm\x1bOM", {{'.', 83}, {'+', 78}, {'-', 74}, {13, kScanKeypadEnter}}},
        // Alt with letters and digits; Shift-Tab
        Case{"\x1bq\x1bM\x1bQ\x1b" "1\x1b" "0\x1b[Z", {{0, 16}, {0, 50}, {0, 16}, {0, 120},
                                                     {0, 129}, {0, 15}}},
        // Esc alone, twice, and before a key that is no Alt key
        Case{"\x1b", {kEsc}},
        Case{"\x1b\x1b", {kEsc, kEsc}},
        Case{"\x1b-", {kEsc, {'-', 12}}},
        // unknown sequences vanish whole; the keys around them stay
        Case{"a\x1b[99~b\x1b[1;5Xc\x1bO~d", {{'a', 30}, {'b', 48}, {'c', 46}, {'d', 32}}},
        // cut short by the end of input: Esc (or Alt) and then plain keys
        Case{"\x1b[", {kEsc, {'[', 26}}},
        Case{"\x1b[1;", {kEsc, {'[', 26}, {'1', 2}, {';', 39}}},
        Case{"\x1bO", {{0, 24}}},
        // the host terminal's answers to queries go aside, in order, between keys
        Case{"a\x1b[?1;2cb\x1b[>41;380;0c", {{'a', 30}, {'b', 48}},
             {"\x1b[?1;2c", "\x1b[>41;380;0c"}},
        Case{"\x1b[12;7R\x1b[0n\x1b[?2;0;640;480S\x1b[2;1$y",
             {},
             {"\x1b[12;7R", "\x1b[0n", "\x1b[?2;0;640;480S", "\x1b[2;1$y"}},
        // row 1 of a position report reads as Shift-F3 unless one is awaited
        Case{"\x1b[1;2R", {{0, 86}}}));

TEST(KeyDecoder, AnAwaitedPositionReportOfRowOneIsAReply) {
  KeyDecoder d;
  d.AwaitPositionReport();
  std::vector<std::string> replies;
  EXPECT_EQ(DecodeAll("\x1b[1;2R\x1b[1;2R", &replies, d), std::vector<Key>{(Key{0, 86})});
  EXPECT_EQ(replies, std::vector<std::string>{"\x1b[1;2R"});  // only the one awaited
}

TEST(KeyDecoder, HoldsBackWhatCouldStillBecomeASequence) {
  KeyDecoder d;
  d.Feed(27);
  EXPECT_FALSE(d.Next(true));
  for (char c : std::string("[1;5")) d.Feed(static_cast<std::uint8_t>(c));
  EXPECT_FALSE(d.Next(true));
  d.Feed('D');
  EXPECT_EQ(d.Next(true), (Key{0, 115}));
  EXPECT_TRUE(d.Empty());
  d.Feed('x');
  d.Feed(27);
  EXPECT_EQ(d.Next(true), (Key{'x', 45}));  // keys before a held Esc still come
  EXPECT_FALSE(d.Next(true));
  EXPECT_EQ(d.Next(false), kEsc);
}

}  // namespace
