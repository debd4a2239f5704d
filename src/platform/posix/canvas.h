// The graphics canvas on the host terminal. None can be shown yet: it never
// opens, so the program stays on the text screen.
#pragma once

#include "platform/graphics_canvas.h"

class PosixCanvas : public GraphicsCanvas {
 public:
  int DetectAdapter() override { return kVgaAdapter; }
  bool Open() override { return false; }
  void Close() override {}
  void Line(int, int, int, int) override {}
  void Text(int, int, std::string_view) override {}
  std::uint8_t GetPixel(int, int) override { return 0; }
  void PutPixel(int, int, std::uint8_t) override {}
  void Save(CanvasPicture&) override {}
  void Restore(const CanvasPicture&) override {}
  void Show() override {}
};
