// The terminal interpreter on any host output, on the fake platform.
//
// The input is one byte of options (terminal_input.h), then pieces of host
// output separated by the byte 0xFF. Even pieces are handed over as one
// block, as CONNECT mode hands over what a read brought; odd ones are put on
// the line and handed over a character at a time through GetChar, so that a
// sequence they begin reads its rest from the line. The graphics hook reads
// up to three characters, as the graphics mode would; the packet hook does
// nothing. The virtual clock moves only while a sequence waits.
//
// It must hold after every piece: the cursor inside rows 1-24, the status
// line untouched, the margins a region of rows 1-24, the PrintBuffer within
// its 20 characters; and no wait beyond about five seconds for each
// character the terminal could wait after.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_session.h"
#include "machine/screen_pages.h"
#include "machine/serial_port.h"
#include "terminal/character_handler.h"
#include "terminal/line_host.h"
#include "terminal/sequence_reader.h"
#include "terminal_input.h"

namespace {

void CheckState(Session& s, const std::vector<ScreenCell>& status_line) {
  const Screen& sc = s.screen;
  FuzzCheck(sc.top == 1 && sc.bottom == kTerminalRows && sc.left == 1 && sc.right == kTerminalColumns,
            "the text window is not rows 1-24");
  FuzzCheck(WhereX(sc) >= 1 && WhereX(sc) <= kTerminalColumns && WhereY(sc) >= 1 && WhereY(sc) <= kTerminalRows,
            "the cursor left rows 1-24");
  for (int col = 1; col <= kScreenColumns; ++col)
    FuzzCheck(sc.At(col, kScreenRows) == status_line[static_cast<std::size_t>(col - 1)], "the status line changed");
  const int top = s.terminal.TopMargin, bottom = s.terminal.BottomMargin;
  FuzzCheck(1 <= top && top < bottom && bottom <= kTerminalRows, "the margins are not a region of rows 1-24");
  const int count = s.terminal.PrintBuffer.count;
  FuzzCheck(count >= 0 && count <= kPrintBufferSize, "the PrintBuffer overran");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t options = data[0];
  FuzzSession f;
  Session& s = f.session;
  ShowTerminalPage(s, s.terminal.cursor);
  s.connect.IncomingPacket = [] {};
  s.terminal.hooks.TekGraphics = [](TerminalContext& t) {
    for (int i = 0; i < 3 && ReadLineChar(t);) ++i;
  };
  EnterTerminal(s.terminal);
  const LineTerminal line(s);
  s.terminal.AplMode = (options & kTerminalOptionApl) != 0;
  if (options & kTerminalOptionNoWrap) s.terminal.AutoWrap = false;
  if (options & kTerminalOptionVt52) s.terminal.AnsiMode = false;
  if (options & kTerminalOptionPrint) s.terminal.PrintMode = true;
  f.fake.printer.fail = (options & kTerminalOptionPrinterFails) != 0;
  const bool eight_bit = (options & (kTerminalOptionEightBit | kTerminalOptionUtf8)) != 0;
  if (eight_bit) s.settings.Parity = kParityNone;
  s.settings.host_utf8 = (options & kTerminalOptionUtf8) != 0;

  std::vector<ScreenCell> status_line;
  for (int col = 1; col <= kScreenColumns; ++col) status_line.push_back(s.screen.At(col, kScreenRows));

  const std::vector<std::string> pieces = SplitInput(data + 1, size - 1, kTerminalPieceEnd);
  std::int64_t characters = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string& piece = pieces[i];
    characters += static_cast<std::int64_t>(piece.size());
    if (i % 2 == 0) {
      HandleReceived(line.terminal, std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
    } else {
      f.fake.serial.Arrive(piece);
      for (std::uint8_t ch = 0; eight_bit ? GetChar8(s, ch) : GetChar(s, ch);) HandleTerminalChar(line.terminal, ch);
    }
    CheckState(s, status_line);
    // A character may start a wait of its own, and one carried out again for
    // the printer (ESC, ESC Y's two) a few more.
    FuzzCheck(f.fake.clock.NowMs() <= (characters + 1) * 4 * 5000, "the terminal waited too long");
  }
  return 0;
}
