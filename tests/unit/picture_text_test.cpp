// The picture on a host terminal: braille cells, sixel graphics, and
// reading a device attributes reply for sixel support.
#include <gtest/gtest.h>

#include <string>

#include "platform/picture_text.h"

namespace {

// The braille cells of a picture as code points, row by row, without the cursor moves.
std::u32string Cells(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b == 0x1b) {  // ESC [ ... letter
      i = text.find_first_of("H", i) + 1;
      continue;
    }
    char32_t c = ((b & 0x0F) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                 (static_cast<unsigned char>(text[i + 2]) & 0x3F);
    out += c;
    i += 3;
  }
  return out;
}

TEST(BraillePicture, EachCellShowsTheDotsOfThePixelsItCovers) {
  CanvasPixels c;
  // 2 x 2 cells: a cell covers 320 x 240 pixels, a dot 160 x 60.
  c.Put(0, 0, 15);      // top-left dot of the first cell
  c.Put(639, 479, 15);  // bottom-right dot of the last cell
  c.Put(200, 130, 4);   // any colour: right column, third row of the first cell
  std::u32string cells = Cells(BraillePicture(c, 2, 2));
  EXPECT_EQ(cells, (std::u32string{0x2800 | 0x01 | 0x20, 0x2800, 0x2800, 0x2800 | 0x80}));
  EXPECT_EQ(Cells(BraillePicture(CanvasPixels{}, 80, 24)).size(), 80u * 24u);
}

TEST(SixelPicture, IsOneSixelImageAtTheTopLeftCorner) {
  CanvasPixels c;
  DrawLine(c, 0, 0, 639, 479, 15);
  std::string s = SixelPicture(c);
  ASSERT_GT(s.size(), 100u);
  EXPECT_EQ(s.rfind("\x1b[H", 0), 0u);
  EXPECT_NE(s.find("\x1bP"), std::string::npos);  // the sixel introducer
  EXPECT_EQ(s.substr(s.size() - 2), "\x1b\\");
}

TEST(RepliesSixel, FindsFeatureFourAfterTheClass) {
  struct Case {
    std::string reply;
    bool sixel;
  };
  const Case cases[] = {
      {"\x1b[?63;1;2;4;6;9;15;22c", true},  // a VT340-like answer
      {"\x1b[?62;4c", true},
      {"\x1b[?64;1;2;6;9;15;18;21;22c", false},
      {"\x1b[?4c", false},  // class 4 alone is no feature
      {"\x1b[?1;2c", false},
      {"\x1b[?62;14c", false},
      {"\x1b[?62;44c", false},
      {"\x1b[24;1R", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(RepliesSixel(c.reply), c.sixel) << c.reply.substr(1);
}

}  // namespace
