/*
 * Writes a canvas to a PNG file and reads one back, through libpng. WritePng packs the pixels and
 * prepares the row pointers before WriteRows runs, and ReadPng likewise allocates the buffer that
 * ReadRows fills. The helpers do the libpng calls and clean up its structures after an error,
 * while the public functions own the file and the buffers and turn a failure into a message.
 */
#include "platform/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// A pixel's value is its index here, for PNG and sixel output alike, so the order matters. Entry 6
// has its green halved to 0x55, which makes it brown instead of dark yellow.
const std::array<Rgb, 16> kCanvasPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

namespace {

// unique_ptr skips the deleter for a null pointer, so a failed fopen needs no special case.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports its errors by longjmp; nothing with a destructor may live
// between setjmp and the calls that can jump, so the rows are built first.
std::vector<png_byte> PackedRows(const CanvasPixels& c) {
  // Two pixels a byte make 320 bytes a row. The left pixel takes the high half: colours 3 and 12
  // pack to 0x3C.
  std::vector<png_byte> rows(static_cast<std::size_t>(kCanvasWidth / 2 * kCanvasHeight));
  for (int y = 0; y < kCanvasHeight; ++y)
    for (int x = 0; x < kCanvasWidth; x += 2)
      rows[static_cast<std::size_t>(y * kCanvasWidth / 2 + x / 2)] =
          static_cast<png_byte>(((c.Get(x, y) & 15) << 4) | (c.Get(x + 1, y) & 15));
  return rows;
}

bool WriteRows(std::FILE* f, png_bytep* row_pointers) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error in the calls below comes back here with a nonzero value. png and info are set
  // before setjmp and not reassigned until the clean-up, so both can still be used to free the
  // structures.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kCanvasWidth, kCanvasHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i)
    palette[i] = {kCanvasPalette[static_cast<std::size_t>(i)].r,
                  kCanvasPalette[static_cast<std::size_t>(i)].g,
                  kCanvasPalette[static_cast<std::size_t>(i)].b};
  // The palette must be set before png_write_info, which writes it out ahead of the rows.
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  png_write_image(png, row_pointers);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// False means libpng failed; true with fits false means a sound header of the wrong size or kind,
// and pixels is then untouched.
bool ReadRows(std::FILE* f, std::vector<png_byte>& pixels, bool& fits) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // Checked before any row is read, because pixels has room for exactly 640 x 480 bytes.
  fits = png_get_image_width(png, info) == kCanvasWidth &&
         png_get_image_height(png, info) == kCanvasHeight &&
         png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) <= 8;
  if (fits) {
    png_set_packing(png);  // one byte a pixel, whatever the depth
    // Applies the unpacking asked for above, so it has to come after that request and before the
    // first row.
    png_read_update_info(png, info);
    for (int y = 0; y < kCanvasHeight; ++y) png_read_row(png, &pixels[static_cast<std::size_t>(y * kCanvasWidth)], nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::string WritePng(const std::string& path, const CanvasPixels& c) {
  std::vector<png_byte> rows = PackedRows(c);
  std::vector<png_bytep> pointers(kCanvasHeight);
  // The pointers lead into rows, which must not be resized or freed until WriteRows is done.
  for (int y = 0; y < kCanvasHeight; ++y) pointers[static_cast<std::size_t>(y)] = &rows[static_cast<std::size_t>(y * kCanvasWidth / 2)];
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return path + ": " + std::strerror(errno);
  if (!WriteRows(f.get(), pointers.data())) return path + ": the PNG could not be written";
  // Bytes still buffered may fail only now, on a full disk for instance, and the closer ignores
  // what fclose returns.
  if (std::fflush(f.get()) != 0) return path + ": " + std::strerror(errno);
  return {};
}

std::string ReadPng(const std::string& path, CanvasPixels& c) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return path + ": " + std::strerror(errno);
  std::vector<png_byte> pixels(static_cast<std::size_t>(kCanvasWidth * kCanvasHeight));
  bool fits = false;
  if (!ReadRows(f.get(), pixels, fits)) return path + ": not a readable PNG";
  if (!fits) return path + ": not a 640 x 480 palette picture";
  // c is filled only after a complete read, so an error leaves it as it was. An 8-bit file may
  // hold indexes above 15; the mask turns 17 into 1.
  for (std::size_t i = 0; i < pixels.size(); ++i) c.pixels[i] = pixels[i] & 15;
  return {};
}
