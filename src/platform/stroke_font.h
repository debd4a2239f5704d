// The canvas's stroked text font: the Hershey simplex glyphs, built into the
// program from the distribution's font data at build time (the stroke tables
// are generated, not drawn by hand). A text is drawn left to right from its
// top-left corner; the capitals are 8 pixels high and a character is about 7
// wide, some 85 to a canvas line.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/canvas_pixels.h"

// Font units to pixels: capitals are 21 units high in the font data.
inline constexpr int kStrokeScaleNum = 2;
inline constexpr int kStrokeScaleDen = 5;

// Characters outside the space to the tilde draw nothing and take no room.
void DrawStrokeText(CanvasPixels& c, int x, int y, std::string_view text, std::uint8_t color);
int StrokeTextWidth(std::string_view text);  // in pixels
// Whether the font tables hold the glyphs: false only when the build found
// no font data.
bool StrokeFontPresent();
