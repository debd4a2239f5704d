// A canvas picture as a PNG file of 16 palette colours (the VGA palette), 4
// bits a pixel: written when a picture is kept, read back by the tests that
// compare a picture with a reviewed one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/canvas_pixels.h"

struct Rgb {
  std::uint8_t r, g, b;
};
// The 16 colours of the canvas, as a VGA shows them.
extern const std::array<Rgb, 16> kCanvasPalette;

// An empty text on success, else what went wrong.
std::string WritePng(const std::string& path, const CanvasPixels& c);
// Reads a PNG of the canvas's size written by WritePng (palette, up to 16
// colours): its colour indexes go into c.
std::string ReadPng(const std::string& path, CanvasPixels& c);
