// The graphics canvas on the host terminal: the picture is drawn in the
// program's memory and shown, while open, as sixel graphics when the
// terminal says it has them (device attributes), else as braille cells over
// the whole terminal, or not at all; the console's cells wait meanwhile.
// With a folder for pictures, each picture is written there as a PNG when
// the canvas closes (also without a terminal).
#pragma once

#include <cstdint>
#include <string>

#include "platform/canvas_pixels.h"
#include "platform/console.h"
#include "platform/graphics_canvas.h"

enum class CanvasDisplay { Detect, Sixel, Braille, None };

// ZVKERMIT_GRAPHICS: "sixel", "braille", "none"; anything else detects.
CanvasDisplay CanvasDisplayNamed(const std::string& name);

class PosixCanvas : public GraphicsCanvas {
 public:
  // on_terminal: the console is full screen on a host terminal, which may show the picture.
  PosixCanvas(Console& console, bool on_terminal, CanvasDisplay display, std::string picture_folder);

  int DetectAdapter() override { return kVgaAdapter; }
  Fault Open() override;
  void Close() override;
  void Line(int x1, int y1, int x2, int y2) override;
  void Text(int x, int y, std::string_view text) override;
  std::uint8_t GetPixel(int x, int y) override { return open_ ? pixels_.Get(x, y) : 0; }
  void PutPixel(int x, int y, std::uint8_t color) override;
  void Save(CanvasPicture& picture) override;
  void Restore(const CanvasPicture& picture) override;
  void Show() override;
  Fault TakeNotice() override;

  // For the idle wait: a picture held back by the frame rate is drawn when
  // due; the milliseconds until then, -1 when none is held.
  int DrawHeldFrame();

 private:
  void Draw();
  void KeepPicture();
  CanvasDisplay Detect();

  Console& console_;
  bool on_terminal_;
  CanvasDisplay display_;
  std::string folder_;
  CanvasPixels pixels_;
  bool open_ = false;
  bool covering_ = false;  // the picture is shown over the console
  bool changed_ = false;   // drawn since last shown
  std::int64_t last_draw_ms_ = -1000000;
  CanvasPicture kept_;  // the picture last written to the folder
  int next_number_ = 1;
  Fault notice_;
};
