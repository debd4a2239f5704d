#include "machine/screen_pages.h"

namespace {

constexpr int kAdapterVga = 9;

void ShowCells(Session& s, const CellArray& from, CellArray& save) {
  save = s.screen.cells;
  s.screen.cells = from;
  if (s.screen.console) s.screen.console->Cleared();  // a new page: the transcript starts afresh
}

}  // namespace

void ScreenInit(Session& s) {
  ScreenPages& p = s.pages;
  p.TerminalPage.fill(ScreenCell{' ', 7});
  p.CommandPage.fill(ScreenCell{' ', 7});
  p.TerminalCursor = {1, 1};
  // The host terminal stands for a VGA colour text screen.
  p.AdapterCode = kAdapterVga;
  p.Mono = p.AdapterCode == 7 || p.AdapterCode == 5;
}

std::string StatusLineText(const Settings& st) {
  static const char* const kParity[] = {"Odd  ", "Even ", "Mark ", "None "};
  std::string t = " Port ";
  t += st.ComPort ? "One : " : "Two : ";
  t += std::to_string(st.BaudRate);
  t += " baud, ";
  t += kParity[st.Parity & 3];
  t += "parity, ";
  t += st.HalfDuplex ? "Half duplex, " : "Full duplex, ";
  t += st.IbmXon ? "IBM-Xon  " : st.NoEcho ? "NoEcho   " : "Standard ";
  t += "    ExitChar=CTL \\   ";
  return t;
}

void ShowTerminalPage(Session& s) {
  ScreenPages& p = s.pages;
  Screen& sc = s.screen;
  p.CommandCursor = {WhereX(sc), WhereY(sc)};
  ShowCells(s, p.TerminalPage, p.CommandPage);
  // Row 25 is written cell by cell: at 19200 baud the text fills all 80
  // columns, and writing through the window would scroll the whole page.
  std::string text;
  if (s.settings.Line25) {
    if (p.Mono) {
      SetTextColor(sc, 0);
      SetTextBackground(sc, 15);
    } else {
      SetTextColor(sc, 1);
      SetTextBackground(sc, 14);
    }
    text = StatusLineText(s.settings);
  } else {
    SetTextColor(sc, 15);
    SetTextBackground(sc, 0);
    text.assign(79, ' ');
  }
  for (std::size_t i = 0; i < text.size() && i < kScreenColumns; ++i)
    sc.At(static_cast<int>(i) + 1, 25) = ScreenCell{static_cast<std::uint8_t>(text[i]), sc.attr};
  if (s.settings.Line25) {
    SetTextColor(sc, 7);
    SetTextBackground(sc, 0);
  }
  SetWindow(sc, 1, 1, kScreenColumns, 24);
  GotoXY(sc, p.TerminalCursor.col, p.TerminalCursor.row);
}

void ShowCommandPage(Session& s) {
  ScreenPages& p = s.pages;
  Screen& sc = s.screen;
  p.TerminalCursor = {WhereX(sc), WhereY(sc)};
  ShowCells(s, p.CommandPage, p.TerminalPage);
  SetTextColor(sc, 14);
  SetTextBackground(sc, 0);
  SetWindow(sc, 1, 1, kScreenColumns, kScreenRows);
  GotoXY(sc, p.CommandCursor.col, p.CommandCursor.row);
}

void CursorUp(Session& s) {
  if (WhereY(s.screen) != s.pages.TopMargin) GotoXY(s.screen, WhereX(s.screen), WhereY(s.screen) - 1);
}

void CursorDown(Session& s) {
  if (WhereY(s.screen) != s.pages.BottomMargin) GotoXY(s.screen, WhereX(s.screen), WhereY(s.screen) + 1);
}

void CursorRight(Session& s) { GotoXY(s.screen, WhereX(s.screen) + 1, WhereY(s.screen)); }

void CursorLeft(Session& s) { GotoXY(s.screen, WhereX(s.screen) - 1, WhereY(s.screen)); }

void ScrollRegion(Session& s, bool up, int top, int bottom) {
  if (top < 0 || bottom >= kScreenRows || top > bottom) return;
  Screen& sc = s.screen;
  auto row = [&](int r) { return sc.cells.begin() + r * kScreenColumns; };
  if (up) {
    for (int r = top; r < bottom; ++r) std::copy(row(r + 1), row(r + 2), row(r));
    std::fill(row(bottom), row(bottom + 1), ScreenCell{' ', 7});
  } else {
    for (int r = bottom; r > top; --r) std::copy(row(r - 1), row(r), row(r));
    std::fill(row(top), row(top + 1), ScreenCell{' ', 7});
  }
}

void SetCursorShape(Session& s, bool block) {
  ScreenPages& p = s.pages;
  p.CursorEndLine = p.Mono ? 12 : 7;
  p.CursorStartLine = block ? 1 : (p.Mono ? 11 : 6);
  s.platform.console.CursorShape(block);
}
