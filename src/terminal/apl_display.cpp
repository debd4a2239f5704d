#include "terminal/apl_display.h"

#include <cstddef>
#include <iterator>

namespace {

struct AplEntry {
  std::uint8_t in, out;
};

// The symbols that differ from the character received, four columns as laid
// out in the table they come from.
constexpr AplEntry kAplSymbols[] = {
    {0x21, 0x05}, {0x3C, 0x3B}, {0x4A, 0xF8}, {0x58, 0x0E},
    {0x22, 0x29}, {0x3D, 0x78}, {0x4B, 0x27}, {0x59, 0x18},
    {0x23, 0x3C}, {0x3E, 0x3A}, {0x4C, 0x95}, {0x5A, 0x0B},
    {0x24, 0xF3}, {0x3F, 0x5C}, {0x4D, 0xFE}, {0x5B, 0x1B},
    {0x25, 0x3D}, {0x40, 0xFD}, {0x4E, 0xE7}, {0x5C, 0x1D},
    {0x26, 0x3E}, {0x41, 0xE0}, {0x4F, 0xF9}, {0x5D, 0x1A},
    {0x27, 0x5D}, {0x42, 0xE6}, {0x50, 0x2A}, {0x5E, 0xF2},
    {0x28, 0xFA}, {0x43, 0xEF}, {0x51, 0x3F}, {0x5F, 0x2D},
    {0x29, 0x5E}, {0x44, 0x8F}, {0x52, 0xFB}, {0x60, 0x40},
    {0x2A, 0x86}, {0x45, 0xEE}, {0x53, 0x8D}, {0x7C, 0x1C},
    {0x2B, 0xF6}, {0x46, 0x5F}, {0x54, 0x7E}, {0x7E, 0x24},
    {0x2D, 0x2B}, {0x47, 0xEC}, {0x55, 0x19}, {0x7F, 0x2D},
    {0x3A, 0x28}, {0x48, 0x91}, {0x56, 0xFC},
    {0x3B, 0x5B}, {0x49, 0xE2}, {0x57, 0x17},
};

// Controls, blank, comma, full stop, slash, digits and braces show as they
// come; lower-case letters show as capitals; the rest are the symbols above.
constexpr std::array<std::uint8_t, 128> kAplTable = [] {
  std::array<std::uint8_t, 128> table{};
  for (std::size_t ch = 0; ch < table.size(); ++ch) table[ch] = static_cast<std::uint8_t>(ch);
  for (std::size_t ch = 'a'; ch <= 'z'; ++ch) table[ch] = static_cast<std::uint8_t>(ch - 'a' + 'A');
  for (const AplEntry& e : kAplSymbols) table[e.in] = e.out;
  return table;
}();

// The pairs as laid out in the table they come from, column by column; the
// pairs of a letter with F follow in BuildAplOverstrikes.
constexpr AplPair kAplPairs[] = {
    {'T', '(', 0xE5}, {'T', ')', 0xEA}, {'G', 'M', 0x1F}, {'H', 'M', 0x1E},
    {'O', 'M', 0xE8}, {'O', '?', 0xED}, {'O', '_', 0xE9},
    {'O', 'P', 0x0F}, {'B', 'N', 0x15}, {'G', 'T', 0x13}, {'B', 'J', 0xF5},
    {'N', 'J', 0xF4},
    {'?', '_', 0xA7}, {'/', '_', 0xEB}, {'C', 'J', 0xA6}, {'K', 'L', 0x97},
    {'K', '.', '!'},  {'L', '+', 0x98},
};
static_assert(std::size(kAplPairs) + 26 == std::tuple_size_v<AplOverstrikeTable>);

const AplPair* FindPair(const AplOverstrikeTable& table, std::uint8_t first, std::uint8_t second) {
  for (const AplPair& p : table) {
    if (p.first == first && p.second == second) return &p;
  }
  return nullptr;
}

}  // namespace

std::uint8_t AplShown(std::uint8_t ch) { return ch < kAplTable.size() ? kAplTable[ch] : ch; }

void BuildAplOverstrikes(AplOverstrikeTable& table) {
  std::size_t n = 0;
  for (const AplPair& p : kAplPairs) table[n++] = p;
  // A letter struck over F (shown as the underscore) shows in lower case.
  for (std::uint8_t x = 'a'; x <= 'z'; ++x) table[n++] = {x, 'F', x};
}

AplComposed AplCompose(const AplOverstrikeTable& table, std::uint8_t last, std::uint8_t next) {
  if (const AplPair* p = FindPair(table, last, next)) return {p->shown, last};
  if (const AplPair* p = FindPair(table, next, last)) return {p->shown, next};
  return {AplShown(last), next};
}
