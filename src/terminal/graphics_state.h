// The graphics canvas as the Tektronix terminal found it at start-up, and
// what it keeps between visits to graphics mode: the saved picture and the
// cross-hair. GraphicsInit fills it; TekGraphics uses it.
#pragma once

#include "platform/graphics_canvas.h"

struct GraphicsState {
  int adapter_code = 0;   // as detected; 0 when none was recognised
  int graphics_mode = 0;  // the mode chosen for it
  int MaxX = kCanvasWidth - 1;  // largest pixel column and row
  int MaxY = kCanvasHeight - 1;
  double ScaleX = (kCanvasWidth - 1) / 1024.0;  // pixels per step of the 1024 x 780 grid
  double ScaleY = (kCanvasHeight - 1) / 780.0;
  // The picture saved by the last escape sequence; a blank canvas before the first.
  CanvasPicture PictureBuffer;
  int CrosshairX = 0;  // pixels from the left edge
  int CrosshairY = 0;  // pixels up from the bottom edge
};
