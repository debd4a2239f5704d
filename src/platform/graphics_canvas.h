// The graphics canvas: a 640 x 480 picture of 16 colours that replaces the
// text screen while it is open. Pixel (0, 0) is the top-left corner, x grows
// to the right and y downwards; what falls outside the canvas is clipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fault.h"

inline constexpr int kCanvasWidth = 640;
inline constexpr int kCanvasHeight = 480;
// Lines and text are drawn in this colour on a canvas that opens black.
inline constexpr std::uint8_t kCanvasDrawColor = 15;
// The adapter code the canvas stands for: a VGA in its 640 x 480 mode 2.
inline constexpr int kVgaAdapter = 9;
inline constexpr int kVgaHighMode = 2;

// A whole-canvas image: one colour a pixel, row after row.
using CanvasPicture = std::vector<std::uint8_t>;

class GraphicsCanvas {
 public:
  virtual ~GraphicsCanvas() = default;

  // The adapter found: kVgaAdapter, or 0 when this canvas stands for none.
  virtual int DetectAdapter() = 0;

  // Shows a blank canvas instead of the text screen; a fault when no canvas
  // can be shown here, and then every other operation does nothing.
  virtual Fault Open() = 0;
  // Back to the text screen; the picture is gone unless it was saved.
  virtual void Close() = 0;

  virtual void Line(int x1, int y1, int x2, int y2) = 0;
  // The stroked font, horizontal, the top-left corner of the text at (x, y).
  virtual void Text(int x, int y, std::string_view text) = 0;
  virtual std::uint8_t GetPixel(int x, int y) = 0;  // 0 outside the canvas
  virtual void PutPixel(int x, int y, std::uint8_t color) = 0;

  // The whole picture into picture, and a saved picture back at (0, 0).
  virtual void Save(CanvasPicture& picture) = 0;
  virtual void Restore(const CanvasPicture& picture) = 0;

  // The program is about to wait: show the picture as it is now.
  virtual void Show() = 0;

  // What went wrong keeping a picture since the last call (a file that
  // could not be written): asked after the canvas closed, since a picture is
  // kept as it closes.
  virtual Fault TakeNotice() { return {}; }
};
