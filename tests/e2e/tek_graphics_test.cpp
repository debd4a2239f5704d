// Tektronix graphics in the real binary, from a cmd: host in CONNECT mode:
// in a pipe the picture is kept as a PNG that matches the reviewed one of
// the unit tests; full screen in tmux (no sixel there) it is shown as
// braille cells until a key, which goes to the host, and ESC FF brings the
// terminal page back. Built only where CONNECT mode is.
#include <gtest/gtest.h>

#ifdef ZVK_HAVE_CONNECT
#include <filesystem>
#include <string>

#include "platform/png_file.h"
#include "run_binary.h"
#include "tek_plots.h"
#include "temp_dir.h"
#include "tmux_pane.h"

namespace {

// Writes the host: a script that sends the stream, then runs tail.
std::string Host(const TempDir& dir, const std::string& stream, const std::string& tail) {
  dir.Write("plot.tek", stream);
  dir.Write("host", "#!/bin/sh\ncat '" + dir / "plot.tek" + "'\n" + tail + "\n", true);
  return "cmd:" + dir / "host";
}

bool ShowsBraille(const std::string& pane) {
  // U+2801..U+28FF in UTF-8: E2 A0 81 .. E2 A3 BF; the blank cell U+2800 does not count.
  for (std::size_t i = 0; i + 2 < pane.size(); ++i)
    if (pane[i] == '\xe2' && (pane[i + 1] & 0xFC) == 0xA0 && !(pane[i + 1] == '\xa0' && pane[i + 2] == '\x80'))
      return true;
  return false;
}

TEST(TekGraphicsE2e, InAPipeThePictureIsKeptAsThePngOfTheReviewedPlot) {
  TempDir dir;
  std::filesystem::create_directory(dir / "pictures");
  RunResult r = RunBinary({"--port1", Host(dir, tek_plots::SmallPlot(), "sleep 1"), "CONNECT"}, "",
                          {"ZVKERMIT_TEKDIR=" + dir / "pictures"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  CanvasPixels kept, reviewed;
  ASSERT_EQ(ReadPng(dir / "pictures/tek0001.png", kept), "") << r.out;
  ASSERT_EQ(ReadPng(std::string(ZVK_TEST_DATA) + "/tek_small_plot.png", reviewed), "");
  EXPECT_EQ(kept.pixels, reviewed.pixels);
  EXPECT_FALSE(std::filesystem::exists(dir / "pictures/tek0002.png"));
}

TEST(TekGraphicsE2e, InTmuxThePlotShowsAsBrailleUntilAKeyThatGoesToTheHost) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  std::string plot = tek_plots::SinePlot();
  plot.replace(plot.size() - 2, 2, "\x07");  // the bell instead of ESC x: held until a key
  // The host's line is a login terminal: it takes the one key raw.
  std::string host = Host(dir, "before\r\n" + plot, "stty raw -echo; k=$(head -c 1); printf 'host got %s\\r\\n' \"$k\"; sleep 60");
  Tmux tmux;
  tmux.Start(100, 32, "--port1 '" + host + "' CONNECT");
  std::string pane, seen;
  auto braille = [&] {
    pane = tmux.Pane();
    return ShowsBraille(pane) ? std::string("braille") : std::string();
  };
  ASSERT_TRUE(PollFor("braille", seen, braille)) << pane;
  EXPECT_EQ(pane.find("Port One"), std::string::npos) << pane;  // the whole terminal is the picture
  tmux.Run("send-keys q");
  ASSERT_TRUE(tmux.WaitFor("host got q", pane)) << pane;
  EXPECT_NE(pane.find("Port One"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("before"), std::string::npos) << pane;  // the page comes back blank
  EXPECT_FALSE(ShowsBraille(pane)) << pane;
}

TEST(TekGraphicsE2e, InTmuxEscFfBringsTheTerminalPageBack) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  std::string stream = tek_plots::MoveTo(0, 0) + tek_plots::Address(1023, 779) + "\x1b\x0c" + "after ESC FF\r\n";
  Tmux tmux;
  tmux.Start(100, 32, "--port1 '" + Host(dir, stream, "sleep 60") + "' CONNECT");
  std::string pane;
  ASSERT_TRUE(tmux.WaitFor("after ESC FF", pane)) << pane;
  EXPECT_NE(pane.find("Port One"), std::string::npos) << pane;
  EXPECT_FALSE(ShowsBraille(pane)) << pane;
}

}  // namespace
#endif
