/*
 * Builds the text that paints a canvas on a terminal, and reads the terminal's answer about what
 * it can show. The two picture functions write nothing themselves: they return a string of escape
 * sequences for the caller to send. SixelPicture leaves the encoding to libsixel, while
 * BraillePicture first shrinks the pixels to a grid of dots and then packs eight dots into each
 * character.
 */
#include "platform/picture_text.h"

#include <sixel/sixel.h>

#include <algorithm>
#include <vector>

#include "platform/png_file.h"

namespace {

// libsixel hands over its output piece by piece; priv is the string given to sixel_output_new,
// which must outlive the encoding.
int WriteTo(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
  return size;
}

// The three-byte form, for codes 0x0800 to 0xFFFF: 0x2801 becomes E2 A0 81.
void AppendUtf8(std::string& out, unsigned code) {
  out += static_cast<char>(0xE0 | (code >> 12));
  out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (code & 0x3F));
}

}  // namespace

std::string SixelPicture(const CanvasPixels& c) {
  std::string out = "\x1b[H";
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  if (SIXEL_FAILED(sixel_output_new(&output, WriteTo, &out, nullptr))) return {};
  if (SIXEL_FAILED(sixel_dither_new(&dither, 16, nullptr))) {
    sixel_output_unref(output);
    return {};
  }
  unsigned char palette[16 * 3];
  for (std::size_t i = 0; i < 16; ++i) {
    palette[3 * i] = kCanvasPalette[i].r;
    palette[3 * i + 1] = kCanvasPalette[i].g;
    palette[3 * i + 2] = kCanvasPalette[i].b;
  }
  sixel_dither_set_palette(dither, palette);
  sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  // sixel_encode takes a pointer to writable pixels and c is const, hence the copy.
  std::vector<unsigned char> pixels(c.pixels.begin(), c.pixels.end());
  SIXELSTATUS status = sixel_encode(pixels.data(), kCanvasWidth, kCanvasHeight, 8, dither, output);
  sixel_dither_unref(dither);
  sixel_output_unref(output);
  return SIXEL_SUCCEEDED(status) ? out : std::string{};
}

std::string BraillePicture(const CanvasPixels& c, int columns, int rows) {
  // A size of zero would leave no dots for the loops below to index.
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  const int dots_x = 2 * columns, dots_y = 4 * rows;
  // The columns and rows of pixels each dot column and row covers.
  std::vector<std::uint8_t> lit(static_cast<std::size_t>(dots_x * dots_y), 0);
  for (int y = 0; y < kCanvasHeight; ++y) {
    // On 80 x 25 cells there are 160 x 100 dots: the last pixel, (639, 479), falls on dot (159,
    // 99), so the index stays inside the grid.
    int dy = y * dots_y / kCanvasHeight;
    for (int x = 0; x < kCanvasWidth; ++x)
      if (c.pixels[static_cast<std::size_t>(y * kCanvasWidth + x)] != 0)
        lit[static_cast<std::size_t>(dy * dots_x + x * dots_x / kCanvasWidth)] = 1;
  }
  // The dot bits of a braille cell: left column 0, 1, 2, 6; right column 3, 4, 5, 7.
  static constexpr int kBit[4][2] = {{0, 3}, {1, 4}, {2, 5}, {6, 7}};
  std::string out = "\x1b[H";
  for (int row = 0; row < rows; ++row) {
    // Each row is placed by its number, counted from 1, so nothing depends on how the terminal
    // wraps after a full line.
    out += "\x1b[" + std::to_string(row + 1) + ";1H";
    for (int col = 0; col < columns; ++col) {
      unsigned bits = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 2; ++i)
          if (lit[static_cast<std::size_t>((4 * row + j) * dots_x + 2 * col + i)]) bits |= 1u << kBit[j][i];
      // With just the top-left and bottom-right dots lit, bits is 0x81 and the character U+2881.
      AppendUtf8(out, 0x2800 + bits);
    }
  }
  return out;
}

bool RepliesSixel(const std::string& reply) {
  std::size_t at = reply.find("\x1b[?");
  // A match in find means reply is not empty, so back() is valid.
  if (at == std::string::npos || reply.back() != 'c') return false;
  std::vector<int> values(1, 0);
  // Stops before the final c. The example 63 ; 1 ; 4 gives three values, and the search skips the
  // 63.
  for (std::size_t i = at + 3; i + 1 < reply.size(); ++i) {
    char ch = reply[i];
    if (ch == ';')
      values.push_back(0);
    else if (ch >= '0' && ch <= '9')
      values.back() = std::min(values.back() * 10 + (ch - '0'), 9999);
    else
      return false;
  }
  // The first number is the terminal's class; the features follow.
  return std::find(values.begin() + 1, values.end(), 4) != values.end();
}
