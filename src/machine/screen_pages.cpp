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

void ShowTerminalPage(Machine& s, PageCursor cursor) {
  ScreenPages& p = s.pages;
  Screen& sc = s.screen;
  p.CommandCursor = {WhereX(sc), WhereY(sc)};
  ShowCells(s, p.TerminalPage, p.CommandPage, true);
  DrawStatusLine(s);
  SetTextColor(sc, s.settings.Line25 ? 7 : 15);
  SetTextBackground(sc, 0);
  SetWindow(sc, 1, 1, kScreenColumns, 24);
  GotoXY(sc, cursor.col, cursor.row);
}

void ShowCommandPage(Machine& s, PageCursor& terminal_cursor) {
  ScreenPages& p = s.pages;
  Screen& sc = s.screen;
  terminal_cursor = {WhereX(sc), WhereY(sc)};
  ShowCells(s, p.CommandPage, p.TerminalPage, false);
  SetTextColor(sc, 14);
  SetTextBackground(sc, 0);
  SetWindow(sc, 1, 1, kScreenColumns, kScreenRows);
  GotoXY(sc, p.CommandCursor.col, p.CommandCursor.row);
}

void SetCursorShape(Machine& s, bool block) {
  ScreenPages& p = s.pages;
  p.CursorEndLine = p.Mono ? 12 : 7;
  p.CursorStartLine = block ? 1 : (p.Mono ? 11 : 6);
  s.platform.console.CursorShape(block);
}
