#include "platform/canvas_pixels.h"

#include <cstdlib>

namespace {

bool Inside(int x, int y) { return x >= 0 && y >= 0 && x < kCanvasWidth && y < kCanvasHeight; }

std::size_t IndexOf(int x, int y) { return static_cast<std::size_t>(y * kCanvasWidth + x); }

}  // namespace

std::uint8_t CanvasPixels::Get(int x, int y) const { return Inside(x, y) ? pixels[IndexOf(x, y)] : 0; }

void CanvasPixels::Put(int x, int y, std::uint8_t color) {
  if (Inside(x, y)) pixels[IndexOf(x, y)] = color;
}

void DrawLine(CanvasPixels& c, int x1, int y1, int x2, int y2, std::uint8_t color) {
  // Bresenham over the whole line, so a clipped line keeps the pixels it
  // would have had on a bigger canvas.
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    c.Put(x1, y1, color);
    if (x1 == x2 && y1 == y2) return;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}
