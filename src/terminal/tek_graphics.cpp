#include "terminal/tek_graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "machine/keyboard.h"
#include "machine/screen.h"
#include "machine/serial_port.h"
#include "machine/wait.h"
#include "platform/stroke_font.h"
#include "terminal/tek_decoder.h"

namespace {

constexpr std::uint8_t kBel = 7, kFf = 12, kCr = 13, kSub = 26;

// Scan codes that move the cross-hair, and End, which reports without a key.
constexpr std::uint8_t kScanUp = 72, kScanDown = 80, kScanLeft = 75, kScanRight = 77, kScanEnd = 79;

struct AdapterRow {
  int code;
  int mode;
  std::string_view name;
};

// The adapters a canvas may report, the mode each is used in and its name.
constexpr std::array<AdapterRow, 9> kAdapters = {{
    {1, 4, " - Tek4010  / CGA        "},
    {2, 5, " - Tek4010  / MCGA       "},
    {3, 1, " - Tek4010  / EGA        "},
    {4, 1, " - Tek4010  / EGA64      "},
    {5, 3, " - Tek4010  / EGAMono    "},
    {7, 0, " - Tek4010  / Hercules    "},
    {8, 5, " - Tek4010  / AT&T       "},
    {9, 2, " - Tek4010  / VGA        "},
    {10, 0, " - Tek4010  / PC3270     "},
}};

// How a visit ends: on it goes, or graphics mode is over (the canvas closed).
enum class Step { Next, Ended };

GraphicsCanvas& CanvasOf(Machine& s) { return s.platform.canvas; }

// Waits without a limit for a key; leaves it for the next read when keep
// is set. False when no key can come any more.
bool AwaitKey(Machine& s, bool keep, Key& key) {
  WaitRequest r;
  r.keys = WaitKeys::Any;
  WaitResult got = WaitFor(s, r);
  if (got.outcome != WaitOutcome::Key) return false;
  key = got.key;
  if (keep) KeepKey(s, key);
  return true;
}

// The bell sounds and the picture stays until a key is waiting; CONNECT
// mode then reads that key and sends it to the host.
Step BellAndHold(Machine& s) {
  WriteChar(s.screen, kBel);
  CanvasOf(s).Show();
  Key key;
  AwaitKey(s, true, key);
  CanvasOf(s).Close();
  return Step::Ended;
}

void SendCoordinate(Machine& s, int v) {
  SendChar(s, static_cast<std::uint8_t>((v / 32) | 0x20));
  SendChar(s, static_cast<std::uint8_t>((v & 0x1F) | 0x20));
}

// ESC SUB: the cross-hair moves a pixel a cursor key until a key with a
// character reports it (the key, X, Y, CR) or End sends CR alone.
void GraphicInput(ConnectRun& s, TerminalContext& t) {
  GraphicsState& g = s.graphics;
  for (;;) {
    DrawCrosshair(s, g.CrosshairX, g.CrosshairY);
    CanvasOf(s).Show();
    Key key;
    bool got = AwaitKey(s, false, key);
    DrawCrosshair(s, g.CrosshairX, g.CrosshairY);
    if (!got) return;  // no key can come: nothing to report
    t.current = key.ch;
    if (key.ch != 0) {
      SendChar(s, key.ch);
      SendCoordinate(s, Nearest(g.CrosshairX / g.ScaleX));
      SendCoordinate(s, Nearest(g.CrosshairY / g.ScaleY));
      SendChar(s, kCr);
      return;
    }
    switch (key.scan) {
      case kScanUp: g.CrosshairY = std::min(g.CrosshairY + 1, g.MaxY - 1); break;
      case kScanDown: g.CrosshairY = std::max(g.CrosshairY - 1, 0); break;
      case kScanLeft: g.CrosshairX = std::max(g.CrosshairX - 1, 0); break;
      case kScanRight: g.CrosshairX = std::min(g.CrosshairX + 1, g.MaxX - 1); break;
      case kScanEnd: SendChar(s, kCr); return;
      default: break;
    }
  }
}

// The character after ESC: the picture is kept, and graphics mode ends.
Step EscapeStep(ConnectRun& s, TerminalContext& t) {
  GraphicsCanvas& canvas = CanvasOf(s);
  canvas.Save(s.graphics.PictureBuffer);
  if (t.current == kSub) {
    GraphicInput(s, t);
    canvas.Close();
  } else if (t.current == kFf) {
    // The text screen is always 80 x 25 here; opening and closing once
    // more erases the picture.
    canvas.Close();
    canvas.Open();
    canvas.Close();
    s.terminal.GraphicsBlank = true;
  } else {
    canvas.Close();
  }
  return Step::Ended;
}

// Carries out what one character asks for on the canvas, scaled to pixels.
Step Carry(ConnectRun& s, TerminalContext& t, const TekEvent& ev) {
  const GraphicsState& g = s.graphics;
  GraphicsCanvas& canvas = CanvasOf(s);
  if (ev.has_text) canvas.Text(Trunc(ev.text_x * g.ScaleX), Trunc(ev.text_y * g.ScaleY), ev.text);
  if (ev.has_vector)
    canvas.Line(Nearest(ev.from_x * g.ScaleX), Nearest(ev.from_y * g.ScaleY), Nearest(ev.to_x * g.ScaleX),
                Nearest(ev.to_y * g.ScaleY));
  if (ev.bell) return BellAndHold(s);
  if (ev.escape) return EscapeStep(s, t);
  return Step::Next;
}

}  // namespace

int Nearest(double v) { return static_cast<int>(std::lround(v)); }
int Trunc(double v) { return static_cast<int>(v); }

void RegisterGraphics(Machine& s) {
  // The driver is part of the program; only the font tables can be missing.
  if (!StrokeFontPresent()) WriteLn(s, "Small - is missing");
}

void GraphicsInit(ConnectRun& s) {
  GraphicsState& g = s.graphics;
  g.adapter_code = CanvasOf(s).DetectAdapter();
  s.GraphicsName.Clear();
  g.graphics_mode = 0;
  for (const AdapterRow& row : kAdapters) {
    if (row.code != g.adapter_code) continue;
    g.graphics_mode = row.mode;
    s.GraphicsName = row.name;  // cut to its capacity
  }
  // The canvas's size is known without showing it, so it is not opened here.
  g.MaxX = kCanvasWidth - 1;
  g.MaxY = kCanvasHeight - 1;
  g.ScaleX = g.MaxX / 1024.0;
  g.ScaleY = g.MaxY / 780.0;
  g.PictureBuffer.assign(static_cast<std::size_t>(kCanvasWidth * kCanvasHeight), 0);
}

void InstallTekGraphics(ConnectRun& s) {
  s.terminal.hooks.TekGraphics = [&s](TerminalContext& t) { TekGraphics(s, t); };
}

void DrawCrosshair(ConnectRun& s, int x, int y) {
  GraphicsCanvas& canvas = CanvasOf(s);
  const GraphicsState& g = s.graphics;
  auto flip = [&canvas](int px, int py) {
    canvas.PutPixel(px, py, static_cast<std::uint8_t>(canvas.GetPixel(px, py) ^ 15));
  };
  for (int col = std::max(x - 24, 0); col <= std::min(x + 24, g.MaxX - 1); ++col) flip(col, g.MaxY - y);
  for (int j = std::max(y - 10, 0); j <= std::min(y + 10, g.MaxY - 1); ++j) flip(x, g.MaxY - j);
}

void TekGraphics(ConnectRun& s, TerminalContext& t) {
  GraphicsCanvas& canvas = CanvasOf(s);
  canvas.Open();
  if (s.terminal.GraphicsBlank) {
    s.terminal.GraphicsBlank = false;
    s.graphics.CrosshairX = s.graphics.MaxX / 2;
    s.graphics.CrosshairY = s.graphics.MaxY / 2;
  } else {
    canvas.Restore(s.graphics.PictureBuffer);
  }
  TekEntryState e = StartTekEntry(t.current);
  for (;;) {
    if (Carry(s, t, TekDecode(e, t.current)) == Step::Ended) break;
    if (t.rest.empty()) canvas.Show();  // the next character may take a while
    if (!ReadLineChar(t)) {
      canvas.Close();  // a time-out: the picture is not kept
      break;
    }
  }
  ClearWindow(s.screen);
  ReportFault(s, canvas.TakeNotice());
}
