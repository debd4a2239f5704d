// The canvas's pixels in the program's memory, as every canvas keeps them:
// the picture is drawn here and shown from here.
#pragma once

#include <cstdint>

#include "platform/graphics_canvas.h"

struct CanvasPixels {
  CanvasPicture pixels = CanvasPicture(kCanvasWidth * kCanvasHeight, 0);

  std::uint8_t Get(int x, int y) const;  // 0 outside
  void Put(int x, int y, std::uint8_t color);  // outside: clipped
  void Clear() { pixels.assign(pixels.size(), 0); }
};

// Both end points included; the pixels off the canvas are clipped one by one.
void DrawLine(CanvasPixels& c, int x1, int y1, int x2, int y2, std::uint8_t color);
