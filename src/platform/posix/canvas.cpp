/*
 * Keeps the picture in memory and sends it to the terminal as sixel graphics or braille cells.
 * Line, Text, PutPixel and Restore work only between Open and Close and merely mark the picture
 * changed; Show and DrawHeldFrame decide when a frame goes out. Close writes the picture to a
 * numbered PNG file before it gives the text screen back.
 */
#include "platform/posix/canvas.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/picture_text.h"
#include "platform/png_file.h"
#include "platform/stroke_font.h"

namespace {

// A picture costs the terminal far more than a page of cells: a few a second.
constexpr std::int64_t kFrameIntervalMs = 100;
// How long the terminal may take to answer the device attributes query.
constexpr int kReplyWaitMs = 500;

// The steady clock keeps a change of the system time from stretching or cutting short the waits.
std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Flushes stdio first, so text already buffered there reaches the terminal ahead of these bytes,
// then repeats until partial writes add up to the whole string.
void WriteAll(const std::string& s) {
  std::fflush(stdout);
  for (std::size_t done = 0; done < s.size();) {
    ssize_t n = ::write(STDOUT_FILENO, s.data() + done, s.size() - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;  // the terminal is gone: nothing to show on
    }
    done += static_cast<std::size_t>(n);
  }
}

bool Blank(const CanvasPicture& p) {
  return std::all_of(p.begin(), p.end(), [](std::uint8_t v) { return v == 0; });
}

}  // namespace

CanvasDisplay CanvasDisplayNamed(const std::string& name) {
  if (name == "sixel") return CanvasDisplay::Sixel;
  if (name == "braille") return CanvasDisplay::Braille;
  if (name == "none") return CanvasDisplay::None;
  // Any other name, an empty one included, leaves the choice to the terminal's reply.
  return CanvasDisplay::Detect;
}

PosixCanvas::PosixCanvas(Console& console, bool on_terminal, CanvasDisplay display,
                         std::string picture_folder)
    : console_(console), on_terminal_(on_terminal), display_(display), folder_(std::move(picture_folder)) {}

// Sends the device attributes query and asks the console for the reply until kReplyWaitMs has
// passed; a terminal that stays silent gets braille.
CanvasDisplay PosixCanvas::Detect() {
  WriteAll("\x1b[c");
  std::int64_t until = NowMs() + kReplyWaitMs;
  for (std::int64_t now = NowMs(); now < until; now = NowMs()) {
    if (std::optional<std::string> reply = console_.TakeTerminalReply()) {
      if (reply->find("[?") != std::string::npos && reply->back() == 'c')
        return RepliesSixel(*reply) ? CanvasDisplay::Sixel : CanvasDisplay::Braille;
      continue;  // an answer to some other question
    }
    // Sleeps at most 20 ms at a time, so the console is asked again even when no new input wakes
    // the poll.
    pollfd p{STDIN_FILENO, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(until - now, 20)));
  }
  return CanvasDisplay::Braille;
}

Fault PosixCanvas::Open() {
  pixels_.Clear();
  open_ = true;
  // The answer replaces Detect in display_, so later opens don't query the terminal again.
  if (on_terminal_ && display_ == CanvasDisplay::Detect) display_ = Detect();
  // Without a terminal to cover, drawing still goes into pixels_ and the picture can be kept on
  // Close.
  covering_ = on_terminal_ && display_ != CanvasDisplay::None;
  if (covering_) {
    console_.CoverWithGraphics();
    WriteAll("\x1b[?25l\x1b[H\x1b[2J");
  }
  // Lets the first Show draw the blank canvas too.
  changed_ = true;
  return {};
}

void PosixCanvas::Close() {
  if (!open_) return;
  open_ = false;
  KeepPicture();
  if (covering_) {
    WriteAll("\x1b[H\x1b[2J\x1b[?25h");
    console_.UncoverGraphics();
    covering_ = false;
  }
}

void PosixCanvas::KeepPicture() {
  // A picture equal to the last one kept is not written twice.
  if (folder_.empty() || Blank(pixels_.pixels) || pixels_.pixels == kept_) return;
  // The next free number: pictures of earlier runs stay.
  std::string path;
  // The first name that stat can't find is taken: with next_number_ at 7 and tek0007.png present,
  // tek0008.png comes next.
  for (struct stat st {}; next_number_ < 1000000; ++next_number_) {
    char name[32];
    std::snprintf(name, sizeof name, "/tek%04d.png", next_number_);
    path = folder_ + name;
    if (::stat(path.c_str(), &st) != 0) break;
  }
  std::string error = WritePng(path, pixels_);
  if (!error.empty()) {
    // next_number_ and kept_ stay as they were, so closing with the same picture tries again.
    notice_ = Fault::Failed("Picture not kept: " + error);
    return;
  }
  ++next_number_;
  kept_ = pixels_.pixels;
}

void PosixCanvas::Line(int x1, int y1, int x2, int y2) {
  if (!open_) return;
  DrawLine(pixels_, x1, y1, x2, y2, kCanvasDrawColor);
  changed_ = true;
}

void PosixCanvas::Text(int x, int y, std::string_view text) {
  if (!open_) return;
  DrawStrokeText(pixels_, x, y, text, kCanvasDrawColor);
  changed_ = true;
}

void PosixCanvas::PutPixel(int x, int y, std::uint8_t color) {
  if (!open_) return;
  pixels_.Put(x, y, color);
  changed_ = true;
}

void PosixCanvas::Save(CanvasPicture& picture) {
  if (open_) picture = pixels_.pixels;
}

void PosixCanvas::Restore(const CanvasPicture& picture) {
  // A picture of another size is ignored, which keeps pixels_ at its fixed size.
  if (!open_ || picture.size() != pixels_.pixels.size()) return;
  pixels_.pixels = picture;
  changed_ = true;
}

void PosixCanvas::Show() {
  if (!covering_ || !changed_) return;
  // When it is too soon, changed_ stays set and DrawHeldFrame can draw the frame later.
  if (NowMs() - last_draw_ms_ >= kFrameIntervalMs) Draw();
}

// Returns the milliseconds still to wait, or -1 when no frame is left waiting: 40 ms after the
// last draw it gives 60.
int PosixCanvas::DrawHeldFrame() {
  if (!covering_ || !changed_) return -1;
  std::int64_t left = last_draw_ms_ + kFrameIntervalMs - NowMs();
  if (left > 0) return static_cast<int>(left);
  Draw();
  return -1;
}

void PosixCanvas::Draw() {
  last_draw_ms_ = NowMs();
  changed_ = false;
  if (display_ == CanvasDisplay::Sixel) {
    WriteAll(SixelPicture(pixels_));
    return;
  }
  winsize ws{};
  // Used when the terminal's size can't be read or is reported as zero.
  int cols = 80, rows = 25;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols = ws.ws_col;
    rows = ws.ws_row;
  }
  WriteAll(BraillePicture(pixels_, cols, rows));
}

// Hands the notice over once; the next call gives no fault unless another picture failed.
Fault PosixCanvas::TakeNotice() { return std::exchange(notice_, Fault{}); }
