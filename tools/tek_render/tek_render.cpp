// zvk_tek_render: draws a Tektronix 4010 byte stream as the terminal would
// and writes the picture as a PNG, without a host terminal or a line.
//
//   zvk_tek_render INPUT OUTPUT.png      the bytes of a file
//   zvk_tek_render --sine OUTPUT.png     the sample sine plot with labelled axes
//   zvk_tek_render --small OUTPUT.png    the small plot the tests compare
//
// The stream goes through the terminal's character handler on the fake
// platform, so the picture is the one graphics mode shows at its end (or at
// the time-out after the last byte).
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string>

#include "app/program.h"
#include "machine/screen_pages.h"
#include "platform/fake/fake_platform.h"
#include "platform/png_file.h"
#include "tek_plots.h"
#include "terminal/character_handler.h"
#include "terminal/line_host.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: zvk_tek_render INPUT|--sine|--small OUTPUT.png\n";
    return 2;
  }
  std::string input = argv[1], bytes;
  if (input == "--sine") {
    bytes = tek_plots::SinePlot();
  } else if (input == "--small") {
    bytes = tek_plots::SmallPlot();
  } else {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      std::cerr << "zvk_tek_render: cannot read " << input << "\n";
      return 1;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  FakePlatform fake("/");
  Session session(fake.platform);
  StartUp(session);
  ShowTerminalPage(session, session.terminal.cursor);
  EnterTerminal(session.terminal);
  const LineTerminal line(session);
  HandleReceived(line.terminal, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  fake.clock.Advance(6000);  // a stream that ends inside graphics mode times out
  std::string error = WritePng(argv[2], fake.canvas.pixels);
  if (!error.empty()) {
    std::cerr << "zvk_tek_render: " << error << "\n";
    return 1;
  }
  return 0;
}
