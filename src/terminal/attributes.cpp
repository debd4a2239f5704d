#include "terminal/attributes.h"

#include <array>

namespace {

// ANSI black, red, green, yellow, blue, magenta, cyan, white as PC colours.
constexpr std::array<int, 8> kAnsiColours = {0, 4, 2, 6, 1, 5, 3, 7};

void SameColors(TerminalContext& t) { SetColors(t, t.state.background, t.state.foreground); }

void Normal(TerminalContext& t) {
  TerminalState& st = t.state;
  st.bold = 0;
  st.blink = 0;
  if (st.ScreenReverse)
    SetColors(t, 7, 0);
  else
    SetColors(t, 0, 7);
}

void Reverse(TerminalContext& t) {
  if (t.state.ScreenReverse)
    SetColors(t, 0, 7);
  else
    SetColors(t, 7, 0);
}

struct AttributeRow {
  int first, last;  // the parameters the row covers
  void (*action)(TerminalContext& t, int parameter);
};

// The attribute table: one row for each parameter or range of them.
constexpr std::array<AttributeRow, 8> kAttributes = {{
    {0, 0, [](TerminalContext& t, int) { Normal(t); }},
    {1, 1, [](TerminalContext& t, int) { t.state.bold = 8; SameColors(t); }},
    {4, 4, [](TerminalContext& t, int) { SetColors(t, 0, 9); }},  // underlined on monochrome
    {5, 5, [](TerminalContext& t, int) { t.state.blink = 128; SameColors(t); }},
    {7, 7, [](TerminalContext& t, int) { Reverse(t); }},
    {8, 8, [](TerminalContext& t, int) { SetColors(t, 0, 0); }},
    {30, 37, [](TerminalContext& t, int p) { SetColors(t, t.state.background, AnsiColour(p - 30)); }},
    {40, 47, [](TerminalContext& t, int p) { SetColors(t, AnsiColour(p - 40), t.state.foreground); }},
}};

// The rows above by parameter, for a lookup without a search; beyond the
// last one, and where no row has it, a parameter does nothing.
constexpr int kLastAttribute = 47;
constexpr auto kAttributeByParameter = [] {
  std::array<void (*)(TerminalContext&, int), kLastAttribute + 1> by{};
  for (const AttributeRow& row : kAttributes)
    for (int p = row.first; p <= row.last; ++p) by[static_cast<std::size_t>(p)] = row.action;
  return by;
}();

// Bold brightens: it sets the bright bit, so a colour that has it already
// (light blue of underline) stays as it is and never spills into blink.
int TextColour(const TerminalState& st) { return (st.foreground | st.bold) + st.blink; }

}  // namespace

void SetColors(TerminalContext& t, int background, int foreground) {
  TerminalState& st = t.state;
  st.background = background;
  st.foreground = foreground;
  SetTextColor(t.screen, TextColour(st));
  SetTextBackground(t.screen, background);
}

std::uint8_t CellAttribute(const TerminalState& st) {
  const int colour = TextColour(st);
  const int blink = colour > 15 ? 0x80 : 0;
  return static_cast<std::uint8_t>(((st.background & 7) << 4) | (colour & 0x0F) | blink);
}

void PlainAttributes(TerminalContext& t) {
  t.state.bold = 0;
  t.state.blink = 0;
  SetColors(t, 0, 7);
}

void SelectAttribute(TerminalContext& t, int parameter) {
  if (parameter < 0 || parameter > kLastAttribute) return;
  if (auto action = kAttributeByParameter[static_cast<std::size_t>(parameter)]) action(t, parameter);
}

void SelectAttributes(TerminalContext& t, const int* parameters, int count) {
  for (int i = 0; i < count; ++i) SelectAttribute(t, parameters[i]);
}

// The mask keeps the index within the eight entries; parameter 31 arrives as 1 and gives 4.
int AnsiColour(int k) { return kAnsiColours[static_cast<std::size_t>(k & 7)]; }
