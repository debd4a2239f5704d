/*
 * Switches one screen between two stored pages and draws the status line on row 25. The live cells
 * are always in s.screen; on a switch they are saved to the page being left and replaced by the
 * other page's. Each switch therefore expects the opposite page to be showing, or it would save
 * the cells under the wrong page. A timed note can take the status line over, and it ends only
 * when StatusNoteLeftMs is called after its time.
 */
#include "machine/screen_pages.h"

#include <algorithm>

namespace {

constexpr int kAdapterVga = 9;

void ShowCells(Machine& s, const CellArray& from, CellArray& save, bool terminal_page) {
  // Saved before the next line overwrites the live cells.
  save = s.screen.cells;
  s.screen.cells = from;
  if (s.screen.console) s.screen.console->Cleared();  // a new page: the transcript starts afresh
  s.pages.history.offset = 0;  // each visit starts on the live page
  s.screen.history = terminal_page ? &s.pages.history : nullptr;
  if (s.screen.console) s.screen.console->PageShown(terminal_page);
}

}  // namespace

void ScreenInit(Machine& s) {
  ScreenPages& p = s.pages;
  p.TerminalPage.fill(ScreenCell{' ', 7});
  p.CommandPage.fill(ScreenCell{' ', 7});
  // The host terminal stands for a VGA colour text screen.
  p.adapter_code = kAdapterVga;
  p.Mono = p.adapter_code == 7 || p.adapter_code == 5;
}

std::string StatusLineText(const Settings& st) {
  std::string t = " Port ";
  t += st.ComPort ? "One : " : "Two : ";
  t += std::to_string(st.BaudRate);
  t += " baud, ";
  t += ParityName(st.Parity);
  t += "parity, ";
  t += st.HalfDuplex ? "Half duplex, " : "Full duplex, ";
  // IbmXon wins over NoEcho. The three words are padded to nine characters, so what follows keeps
  // its column.
  t += st.IbmXon ? "IBM-Xon  " : st.NoEcho ? "NoEcho   " : "Standard ";
  t += "    ExitChar=CTL \\   ";
  return t;
}

void DrawStatusLine(Machine& s) {
  ScreenPages& p = s.pages;
  Screen& sc = s.screen;
  // The colours are set through the screen's own attribute, so it is saved here and put back at
  // the end.
  const std::uint8_t attr = sc.attr;
  const bool noted = !p.status_note.empty();
  // Row 25 is written cell by cell: at 19200 baud the text fills all 80
  // columns, and writing through the window would scroll the whole page.
  std::string text;
  if (s.settings.Line25 || noted) {
    if (p.Mono) {
      SetTextColor(sc, 0);
      SetTextBackground(sc, 15);
    } else {
      SetTextColor(sc, 1);
      // Only the low three bits count: 14 becomes 6, and with text colour 1 the attribute is 0x61.
      SetTextBackground(sc, 14);
    }
    text = noted ? p.status_note : StatusLineText(s.settings);
    // A note is padded to the full row to cover it in one colour; the settings text keeps its
    // length, and cells after it become blanks of attribute 7.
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
  p.status_note = note.substr(0, std::min<std::size_t>(note.size(), kScreenColumns));
  p.status_note_until_ms = s.platform.clock.NowMs() + ms;
  // On the command page nothing is drawn, since row 25 belongs to that page's text;
  // ShowTerminalPage draws a note still set.
  if (TerminalPageShown(s)) DrawStatusLine(s);
}

int StatusNoteLeftMs(Machine& s) {
  ScreenPages& p = s.pages;
  if (p.status_note.empty()) return -1;
  const std::int64_t left = p.status_note_until_ms - s.platform.clock.NowMs();
  if (left > 0) return static_cast<int>(left);
  // Cleared before drawing, because DrawStatusLine shows a note for as long as the text is not
  // empty.
  p.status_note.clear();
  if (TerminalPageShown(s)) DrawStatusLine(s);
  return -1;
}

void ShowTerminalPage(Machine& s, PageCursor cursor) {
  ScreenPages& p = s.pages;
  Screen& sc = s.screen;
  // Read before SetWindow, which changes the window these positions count from and moves the
  // cursor.
  p.command_cursor = {WhereX(sc), WhereY(sc)};
  ShowCells(s, p.TerminalPage, p.CommandPage, true);
  DrawStatusLine(s);
  SetTextColor(sc, s.settings.Line25 ? 7 : 15);
  SetTextBackground(sc, 0);
  // Ends at row 24 so that scrolling leaves the status line in place. SetWindow homes the cursor,
  // hence GotoXY after it.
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
  GotoXY(sc, p.command_cursor.col, p.command_cursor.row);
}

void SetCursorShape(Machine& s, bool block) {
  ScreenPages& p = s.pages;
  p.cursor_end_line = p.Mono ? 12 : 7;
  p.cursor_start_line = block ? 1 : (p.Mono ? 11 : 6);
  s.platform.console.CursorShape(block);
}
