// A canvas picture as text for a host terminal: sixel graphics (through
// libsixel) or Unicode braille cells, each cell 2 x 4 dots, spread over the
// whole host terminal. Both begin at the terminal's top-left corner.
#pragma once

#include <string>

#include "platform/canvas_pixels.h"

std::string SixelPicture(const CanvasPixels& c);
// columns x rows cells; a dot is lit when any pixel it covers is.
std::string BraillePicture(const CanvasPixels& c, int columns, int rows);
// Whether a device attributes reply ("ESC [ ? 63 ; 1 ; 4 c") names sixel graphics (4).
bool RepliesSixel(const std::string& reply);
