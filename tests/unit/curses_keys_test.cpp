// The curses console's key codes; the rest of it needs a real terminal and
// is tried end to end.
#include <gtest/gtest.h>

#include <curses.h>

#include "platform/pc_keys.h"
#include "platform/posix/curses_console.h"

namespace {

// A `ch` of 0 marks a key without a character, which only `scan` tells apart.
struct CodeCase {
  int code;
  Key key;
};

TEST(CursesKeys, CodesBecomePcKeys) {
  // Function keys are sampled where the scan codes break: `KEY_F(1)` is 59 and `KEY_F(10)` is 68,
  // but `KEY_F(11)` jumps to 133, so one fixed offset cannot serve them all.
  const CodeCase cases[] = {
      {KEY_F(1), {0, 59}},     {KEY_F(10), {0, 68}},     {KEY_F(11), {0, 133}},
      {KEY_F(12), {0, 134}},   {KEY_F(13), {0, 84}},     {KEY_F(22), {0, 93}},
      {KEY_F(23), {0, 135}},   {KEY_F(24), {0, 136}},    {KEY_F(25), {0, 94}},
      {KEY_F(34), {0, 103}},   {KEY_F(49), {0, 104}},    {KEY_F(58), {0, 113}},
      {KEY_HOME, {0, 71}},     {KEY_UP, {0, 72}},        {KEY_PPAGE, {0, 73}},
      {KEY_LEFT, {0, 75}},     {KEY_RIGHT, {0, 77}},     {KEY_END, {0, 79}},
      {KEY_DOWN, {0, 80}},     {KEY_NPAGE, {0, 81}},     {KEY_IC, {0, 82}},
      {KEY_DC, {0, 83}},       {KEY_BACKSPACE, {8, 14}}, {KEY_ENTER, {13, kScanKeypadEnter}},
      {KEY_A1, {'7', 71}},     {KEY_C3, {'3', 81}},      {KEY_SLEFT, {0, 75}},
  };
  for (const CodeCase& c : cases) {
    std::optional<Key> got = PcKeyOfCursesCode(c.code);
    // Stops the test here on an empty result, because the next lines dereference it.
    ASSERT_TRUE(got) << c.code;
    EXPECT_EQ(got->ch, c.key.ch) << c.code;
    EXPECT_EQ(got->scan, c.key.scan) << c.code;
  }
  // A code with no PC key must give an empty optional, not a zero key.
  EXPECT_FALSE(PcKeyOfCursesCode(KEY_MOUSE));
}

}  // namespace
