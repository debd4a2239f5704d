#include "terminal/apl_display.h"

#include <gtest/gtest.h>

#include <set>
#include <cstddef>
#include <utility>

namespace {

struct Symbol {
  int in, out;
};

// The APL symbols, read down each column of the published table in turn.
const Symbol kSymbols[] = {
    {0x21, 0x05}, {0x22, 0x29}, {0x23, 0x3C}, {0x24, 0xF3}, {0x25, 0x3D}, {0x26, 0x3E},
    {0x27, 0x5D}, {0x28, 0xFA}, {0x29, 0x5E}, {0x2A, 0x86}, {0x2B, 0xF6}, {0x2D, 0x2B},
    {0x3A, 0x28}, {0x3B, 0x5B},
    {0x3C, 0x3B}, {0x3D, 0x78}, {0x3E, 0x3A}, {0x3F, 0x5C}, {0x40, 0xFD}, {0x41, 0xE0},
    {0x42, 0xE6}, {0x43, 0xEF}, {0x44, 0x8F}, {0x45, 0xEE}, {0x46, 0x5F}, {0x47, 0xEC},
    {0x48, 0x91}, {0x49, 0xE2},
    {0x4A, 0xF8}, {0x4B, 0x27}, {0x4C, 0x95}, {0x4D, 0xFE}, {0x4E, 0xE7}, {0x4F, 0xF9},
    {0x50, 0x2A}, {0x51, 0x3F}, {0x52, 0xFB}, {0x53, 0x8D}, {0x54, 0x7E}, {0x55, 0x19},
    {0x56, 0xFC}, {0x57, 0x17},
    {0x58, 0x0E}, {0x59, 0x18}, {0x5A, 0x0B}, {0x5B, 0x1B}, {0x5C, 0x1D}, {0x5D, 0x1A},
    {0x5E, 0xF2}, {0x5F, 0x2D}, {0x60, 0x40}, {0x7C, 0x1C}, {0x7E, 0x24}, {0x7F, 0x2D},
};

struct Overstrike {
  char first, second;
  int shown;
};

// The listed overstrike pairs, row by row of the published table.
const Overstrike kOverstrikes[] = {
    {'T', '(', 0xE5}, {'O', 'P', 0x0F}, {'?', '_', 0xA7}, {'K', '.', '!'},
    {'T', ')', 0xEA}, {'B', 'N', 0x15}, {'/', '_', 0xEB}, {'L', '+', 0x98},
    {'G', 'M', 0x1F}, {'G', 'T', 0x13}, {'C', 'J', 0xA6},
    {'H', 'M', 0x1E}, {'B', 'J', 0xF5}, {'K', 'L', 0x97},
    {'O', 'M', 0xE8}, {'N', 'J', 0xF4},
    {'O', '?', 0xED},
    {'O', '_', 0xE9},
};

std::uint8_t U8(int ch) { return static_cast<std::uint8_t>(ch); }

AplOverstrikeTable Built() {
  AplOverstrikeTable table{};
  BuildAplOverstrikes(table);
  return table;
}

TEST(AplShown, EveryListedSymbol) {
  for (const Symbol& s : kSymbols) EXPECT_EQ(AplShown(U8(s.in)), s.out) << std::hex << s.in;
}

TEST(AplShown, EveryOtherCharacterBelow128IsUnchangedOrACapital) {
  std::set<int> listed;
  for (const Symbol& s : kSymbols) listed.insert(s.in);
  int unchanged = 0;
  for (int ch = 0; ch < 128; ++ch) {
    if (listed.count(ch) != 0) continue;
    if (ch >= 'a' && ch <= 'z') {
      EXPECT_EQ(AplShown(U8(ch)), ch - 'a' + 'A') << ch;
    } else {
      EXPECT_EQ(AplShown(U8(ch)), ch) << ch;
      ++unchanged;
    }
  }
  // 0x00-0x20, comma, full stop, slash, digits and the two braces.
  EXPECT_EQ(unchanged, 33 + 3 + 10 + 2);
}

TEST(AplShown, TheCasesOfTheDisplay) {
  const Symbol cases[] = {
      {'a', 'A'}, {'c', 'C'}, {'z', 'Z'}, {'0', '0'}, {'9', '9'}, {' ', ' '}, {',', ','},
      {'.', '.'}, {'/', '/'}, {'{', '{'}, {'}', '}'}, {0x80, 0x80}, {0xFF, 0xFF},
  };
  for (const Symbol& c : cases) EXPECT_EQ(AplShown(U8(c.in)), c.out) << c.in;
}

TEST(BuildAplOverstrikes, HoldsTheListedPairsAndTheLettersOverFOnce) {
  std::set<std::pair<int, int>> expected;
  for (const Overstrike& o : kOverstrikes) expected.insert({o.first, o.second});
  for (int x = 'a'; x <= 'z'; ++x) expected.insert({x, 'F'});
  ASSERT_EQ(expected.size(), 44u);

  const AplOverstrikeTable table = Built();
  std::set<std::pair<int, int>> seen;
  for (const AplPair& p : table) {
    EXPECT_EQ(expected.count({p.first, p.second}), 1u) << p.first << " " << p.second;
    // Neither the pair nor its reverse may stand twice.
    EXPECT_TRUE(seen.insert({p.first, p.second}).second) << p.first << " " << p.second;
    EXPECT_EQ(seen.count({p.second, p.first}), p.first == p.second ? 1u : 0u);
  }
  EXPECT_EQ(seen.size(), 44u);
}

TEST(BuildAplOverstrikes, OverwritesWhatTheTableHeld) {
  AplOverstrikeTable table;
  table.fill({'x', 'y', 'z'});
  BuildAplOverstrikes(table);
  const AplOverstrikeTable fresh = Built();
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].first, fresh[i].first) << i;
    EXPECT_EQ(table[i].second, fresh[i].second) << i;
    EXPECT_EQ(table[i].shown, fresh[i].shown) << i;
  }
}

TEST(AplCompose, EveryListedPairComposesEitherWay) {
  const AplOverstrikeTable table = Built();
  for (const Overstrike& o : kOverstrikes) {
    const AplComposed forward = AplCompose(table, U8(o.first), U8(o.second));
    EXPECT_EQ(forward.shown, o.shown) << o.first << o.second;
    const AplComposed backward = AplCompose(table, U8(o.second), U8(o.first));
    EXPECT_EQ(backward.shown, o.shown) << o.second << o.first;
  }
  for (int x = 'a'; x <= 'z'; ++x) {
    EXPECT_EQ(AplCompose(table, U8(x), 'F').shown, x);
    EXPECT_EQ(AplCompose(table, 'F', U8(x)).shown, x);
  }
}

struct ComposeCase {
  char last, next;
  int shown;
  char new_last;
};

TEST(AplCompose, WhatShowsAndWhatIsLastAfterward) {
  const ComposeCase cases[] = {
      // Found as (last, next): LastAplChar stays the earlier character.
      {'O', 'M', 0xE8, 'O'},
      {'c', 'F', 'c', 'c'},
      // Found only as (next, last): the later character becomes LastAplChar.
      {'M', 'O', 0xE8, 'O'},
      {'F', 'c', 'c', 'c'},
      // No pair either way: the earlier symbol stays, the later one is last.
      {'A', 'B', 0xE0, 'B'},
      {'a', 'B', 'A', 'B'},
      {'C', 'F', 0xEF, 'F'},  // only lower-case letters make a pair with F
      {'c', 'f', 'C', 'f'},
      {'O', 'O', 0xF9, 'O'},
      // A pair counts only within one entry: K is in "K L" and "K .", L in "L +".
      {'L', '.', 0x95, '.'},
      {'+', 'K', 0xF6, 'K'},
  };
  const AplOverstrikeTable table = Built();
  for (const ComposeCase& c : cases) {
    const AplComposed got = AplCompose(table, U8(c.last), U8(c.next));
    EXPECT_EQ(got.shown, c.shown) << c.last << " BS " << c.next;
    EXPECT_EQ(got.last, U8(c.new_last)) << c.last << " BS " << c.next;
  }
}

}  // namespace
