/*
 * Draws on an in-memory pixel canvas and on the fake canvas built around one, then reads pixels
 * back to check them. Lit counts the non-zero pixels, so a count shows both missing and stray
 * ones. The fake also logs each drawing call as text, which lets a test check order as well as the
 * picture.
 */
#include <gtest/gtest.h>

#include "platform/canvas_pixels.h"
#include "platform/fake/fake_platform.h"

namespace {

int Lit(const CanvasPixels& c) {
  int n = 0;
  for (std::uint8_t p : c.pixels) n += p != 0;
  return n;
}

TEST(CanvasPixels, LinesIncludeBothEndsAndAreClippedAtTheEdges) {
  CanvasPixels c;
  DrawLine(c, 10, 5, 0, 0, 15);  // drawn backwards: 11 columns, each once
  EXPECT_EQ(Lit(c), 11);
  EXPECT_EQ(c.Get(0, 0), 15);
  EXPECT_EQ(c.Get(10, 5), 15);
  // At column 5 the exact height is 2.5, so either row may be lit, but not both.
  EXPECT_EQ(c.Get(5, 2) + c.Get(5, 3), 15);
  c.Clear();
  DrawLine(c, -20, 479, 700, 479, 4);  // the bottom row, ends off the canvas
  EXPECT_EQ(Lit(c), kCanvasWidth);
  EXPECT_EQ(c.Get(639, 479), 4);
  EXPECT_EQ(c.Get(640, 479), 0);
  c.Put(-1, 0, 9);
  c.Put(0, 480, 9);
  EXPECT_EQ(Lit(c), kCanvasWidth);
}

TEST(FakeCanvas, RecordsOperationsAndPixelsAndRestoresASavedPicture) {
  FakeCanvas canvas;
  ASSERT_TRUE(canvas.Open().ok());
  canvas.Line(0, 0, 3, 0);
  canvas.Text(8, 16, "HI");
  // The pixel is still 0, so 0 ^ 15 logs "put 5 5 15"; the GetPixel reads leave no entry.
  canvas.PutPixel(5, 5, static_cast<std::uint8_t>(canvas.GetPixel(5, 5) ^ 15));
  CanvasPicture saved;
  canvas.Save(saved);
  canvas.Close();
  ASSERT_TRUE(canvas.Open().ok());
  EXPECT_EQ(canvas.GetPixel(3, 0), 0);  // opens blank
  canvas.Restore(saved);
  canvas.Show();
  EXPECT_EQ(canvas.GetPixel(3, 0), kCanvasDrawColor);
  EXPECT_EQ(canvas.GetPixel(4, 0), 0);
  EXPECT_EQ(canvas.GetPixel(5, 5), 15);
  EXPECT_EQ(canvas.operations,
            (std::vector<std::string>{"open", "line 0 0 3 0", "text 8 16 HI", "put 5 5 15", "save",
                                      "close", "open", "restore", "show"}));
}

TEST(FakeCanvas, ACanvasThatCannotOpenDrawsNothing) {
  FakeCanvas canvas;
  canvas.can_open = false;
  EXPECT_FALSE(canvas.Open().ok());
  canvas.Line(0, 0, 9, 9);
  canvas.PutPixel(1, 1, 15);
  EXPECT_EQ(Lit(canvas.pixels), 0);
  EXPECT_EQ(canvas.operations, std::vector<std::string>{"open"});
}

}  // namespace
