#include "machine/screen_pages.h"

#include <algorithm>

namespace {

constexpr int kAdapterVga = 9;

void ShowCells(Machine& s, const CellArray& from, CellArray& save, bool terminal_page) {
  save = s.screen.cells;
  s.screen.cells = from;
  if (s.screen.console) s.screen.console->Cleared();  // a new page: the transcript starts afresh
  s.pages.History.offset = 0;  // each visit starts on the live page
  s.screen.history = terminal_page ? &s.pages.History : nullptr;
  if (s.screen.console) s.screen.console->PageShown(terminal_page);
}

}  // namespace

void ScreenInit(Machine& s) {
  ScreenPages& p = s.pages;
  p.TerminalPage.fill(ScreenCell{' ', 7});
  p.CommandPage.fill(ScreenCell{' ', 7});
  p.TerminalCursor = {1, 1};
  // The host terminal stands for a VGA colour text screen.
  p.AdapterCode = kAdapterVga;
  p.Mono = p.AdapterCode == 7 || p.AdapterCode == 5;
}

std::string StatusLineText(const Settings& st) {
  std::string t = " Port ";
  t += st.ComPort ? "One : " : "Two : ";
  t += std::to_string(st.BaudRate);
  t += " baud, ";
  t += ParityName(st.Parity);
  t += "parity, ";
  t += st.HalfDuplex ? "Half duplex, " : "Full duplex, ";
  t += st.IbmXon ? "IBM-Xon  " : st.NoEcho ? "NoEcho   " : "Standard ";
  t += "    ExitChar=CTL \\   ";
  return t;
}

void DrawStatusLine(Machine& s) {
  ScreenPages& p = s.pages;
  Screen& sc = s.screen;
  const std::uint8_t attr = sc.attr;
  const bool noted = !p.StatusNote.empty();
  // Row 25 is written cell by cell: at 19200 baud the text fills all 80
  // columns, and writing through the window would scroll the whole page.
  std::string text;
  if (s.settings.Line25 || noted) {
    if (p.Mono) {
      SetTextColor(sc, 0);
      SetTextBackground(sc, 15);
    } else {
      SetTextColor(sc, 1);
      SetTextBackground(sc, 14);
    }
    text = noted ? p.StatusNote : StatusLineText(s.settings);
    text.resize(std::max<std::size_t>(text.size(), noted ? kScreenColumns : 0), ' ');
  } else {
    SetTextColor(sc, 15);
    SetTextBackground(sc, 0);
    text.assign(79, ' ');
  }
  for (std::size_t i = 0; i < kScreenColumns; ++i)
    sc.At(static_cast<int>(i) + 1, 25) =
        i < text.size() ? ScreenCell{static_cast<std::uint8_t>(text[i]), sc.attr} : ScreenCell{' ', 7};
  sc.attr = attr;
}

void ShowStatusNote(Machine& s, std::string_view note, int ms) {
  ScreenPages& p = s.pages;
  p.StatusNote = note.substr(0, std::min<std::size_t>(note.size(), kScreenColumns));
  p.StatusNoteUntilMs = s.platform.clock.NowMs() + ms;
  if (TerminalPageShown(s)) DrawStatusLine(s);
}

int StatusNoteLeftMs(Machine& s) {
  ScreenPages& p = s.pages;
  if (p.StatusNote.empty()) return -1;
  const std::int64_t left = p.StatusNoteUntilMs - s.platform.clock.NowMs();
  if (left > 0) return static_cast<int>(left);
  p.StatusNote.clear();
  if (TerminalPageShown(s)) DrawStatusLine(s);
  return -1;
}

void ShowTerminalPage(Machine& s) {
  ScreenPages& p = s.pages;
  Screen& sc = s.screen;
  p.CommandCursor = {WhereX(sc), WhereY(sc)};
  ShowCells(s, p.TerminalPage, p.CommandPage, true);
  DrawStatusLine(s);
  SetTextColor(sc, s.settings.Line25 ? 7 : 15);
  SetTextBackground(sc, 0);
  SetWindow(sc, 1, 1, kScreenColumns, 24);
  GotoXY(sc, p.TerminalCursor.col, p.TerminalCursor.row);
}

void ShowCommandPage(Machine& s) {
  ScreenPages& p = s.pages;
  Screen& sc = s.screen;
  p.TerminalCursor = {WhereX(sc), WhereY(sc)};
  ShowCells(s, p.CommandPage, p.TerminalPage, false);
  SetTextColor(sc, 14);
  SetTextBackground(sc, 0);
  SetWindow(sc, 1, 1, kScreenColumns, kScreenRows);
  GotoXY(sc, p.CommandCursor.col, p.CommandCursor.row);
}

void CursorUp(Machine& s) {
  if (WhereY(s.screen) != s.pages.TopMargin) GotoXY(s.screen, WhereX(s.screen), WhereY(s.screen) - 1);
}

void CursorDown(Machine& s) {
  if (WhereY(s.screen) != s.pages.BottomMargin) GotoXY(s.screen, WhereX(s.screen), WhereY(s.screen) + 1);
}

void CursorRight(Machine& s) { GotoXY(s.screen, WhereX(s.screen) + 1, WhereY(s.screen)); }

void CursorLeft(Machine& s) { GotoXY(s.screen, WhereX(s.screen) - 1, WhereY(s.screen)); }

void ScrollRegion(Machine& s, bool up, int top, int bottom) {
  Screen& sc = s.screen;
  int first = sc.top + top - 1, last = sc.top + bottom - 1;
  if (top < 1 || last > sc.bottom || top > bottom) return;
  if (up) KeepScrolledRow(sc, first);
  auto move_row = [&](int to, int from) {
    const ScreenCell* row = &sc.At(sc.left, from);
    std::copy(row, row + (sc.right - sc.left + 1), &sc.At(sc.left, to));
  };
  auto blank_row = [&](int r) {
    for (int c = sc.left; c <= sc.right; ++c) sc.At(c, r) = ScreenCell{' ', 7};
  };
  if (sc.left == 1 && sc.right == kScreenColumns && first < last) {
    // Whole rows lie one after another: the region moves in one go.
    ScreenCell* top_row = &sc.At(1, first);
    const std::ptrdiff_t moved = static_cast<std::ptrdiff_t>(last - first) * kScreenColumns;
    if (up)
      std::copy(top_row + kScreenColumns, top_row + kScreenColumns + moved, top_row);
    else
      std::copy_backward(top_row, top_row + moved, top_row + kScreenColumns + moved);
  } else if (up) {
    for (int r = first; r < last; ++r) move_row(r, r + 1);
  } else {
    for (int r = last; r > first; --r) move_row(r, r - 1);
  }
  blank_row(up ? last : first);
  if (sc.console) sc.console->Scrolled(up);
}

void SetCursorShape(Machine& s, bool block) {
  ScreenPages& p = s.pages;
  p.CursorEndLine = p.Mono ? 12 : 7;
  p.CursorStartLine = block ? 1 : (p.Mono ? 11 : 6);
  s.platform.console.CursorShape(block);
}
