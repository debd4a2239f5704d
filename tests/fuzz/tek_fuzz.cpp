// Tektronix graphics: any stream from the host, and any keys for the bell
// and graphic input, through the terminal's character handler.
//
// The input is the host's bytes, then optionally a 0xFF byte and the keys:
// a key byte below 0x80 is a key with that character, any other one a key
// without a character whose scan code is the byte less 0x80. The keys come
// a second apart. Whatever the bytes, graphics mode has ended when the
// handler returns, the cross-hair stays on the canvas, everything sent to
// the host is 7-bit, and the picture kept is a whole canvas.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_session.h"
#include "machine/screen_pages.h"
#include "terminal/character_handler.h"
#include "terminal/line_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> pieces = SplitInput(data, size, '\xff');
  FuzzSession f;
  std::int64_t at = 1000;
  for (std::size_t p = 1; p < pieces.size(); ++p)
    for (char c : pieces[p]) {
      auto b = static_cast<std::uint8_t>(c);
      f.fake.console.PushKey(b < 0x80 ? Key{b, 0} : Key{0, static_cast<std::uint8_t>(b - 0x80)}, at);
      at += 1000;
    }
  ShowTerminalPage(f.session, f.session.terminal.cursor);
  EnterTerminal(f.session.terminal);
  const std::string& host = pieces[0];
  const LineTerminal line(f.session);
  HandleReceived(line.terminal, {reinterpret_cast<const std::uint8_t*>(host.data()), host.size()});
  const GraphicsState& g = f.session.graphics;
  FuzzCheck(!f.fake.canvas.is_open, "graphics mode ended");
  FuzzCheck(g.CrosshairX >= 0 && g.CrosshairX <= g.MaxX && g.CrosshairY >= 0 && g.CrosshairY <= g.MaxY,
            "the cross-hair on the canvas");
  for (char c : f.fake.serial.sent) FuzzCheck((static_cast<std::uint8_t>(c) & 0x80) == 0, "7-bit replies");
  FuzzCheck(g.PictureBuffer.size() == static_cast<std::size_t>(kCanvasWidth * kCanvasHeight),
            "a whole picture kept");
  return 0;
}
