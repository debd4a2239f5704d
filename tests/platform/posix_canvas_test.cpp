// The canvas users run, without a host terminal: pictures in memory, each
// one kept as a PNG in the picture folder when the canvas closes (never a
// blank one, never the same one twice), and a folder that cannot be
// written reported once.
#include "platform/posix/canvas.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fake/fake_platform.h"
#include "platform/png_file.h"
#include "temp_dir.h"

namespace {

struct CanvasRun {
  TempDir dir;
  FakeClock clock;
  FakeConsole console{clock};
  PosixCanvas canvas{console, false, CanvasDisplay::Braille, dir.path()};

  int Pictures() const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) n += e.path().extension() == ".png";
    return n;
  }
};

TEST(PosixCanvas, KeepsEachPictureAsAPngWhenItCloses) {
  CanvasRun r;
  ASSERT_TRUE(r.canvas.Open().ok());
  r.canvas.Line(0, 0, 100, 50);
  r.canvas.Text(200, 100, "Hi");
  CanvasPicture drawn;
  r.canvas.Save(drawn);
  r.canvas.Close();
  ASSERT_EQ(r.Pictures(), 1);
  CanvasPixels back;
  ASSERT_EQ(ReadPng(r.dir / "tek0001.png", back), "");
  EXPECT_EQ(back.pixels, drawn);
  EXPECT_EQ(r.console.presents, 0);  // no terminal: nothing shown
  EXPECT_TRUE(r.canvas.TakeNotice().ok());

  ASSERT_TRUE(r.canvas.Open().ok());  // blank: not kept
  r.canvas.Close();
  ASSERT_TRUE(r.canvas.Open().ok());
  r.canvas.Restore(drawn);  // the same picture again: not kept twice
  r.canvas.Close();
  EXPECT_EQ(r.Pictures(), 1);
  ASSERT_TRUE(r.canvas.Open().ok());
  r.canvas.Restore(drawn);
  r.canvas.PutPixel(639, 479, 12);
  r.canvas.Close();
  EXPECT_EQ(r.Pictures(), 2);
  EXPECT_TRUE(std::filesystem::exists(r.dir / "tek0002.png"));
}

TEST(PosixCanvas, PicturesOfAnEarlierRunStay) {
  CanvasRun r;
  r.dir.Write("tek0001.png", "an older picture");
  ASSERT_TRUE(r.canvas.Open().ok());
  r.canvas.Line(5, 5, 6, 6);
  r.canvas.Close();
  EXPECT_TRUE(std::filesystem::exists(r.dir / "tek0002.png"));
  EXPECT_EQ(r.dir.Read("tek0001.png"), "an older picture");
}

TEST(PosixCanvas, AFolderThatCannotBeWrittenIsReported) {
  TempDir dir;
  FakeClock clock;
  FakeConsole console{clock};
  PosixCanvas canvas{console, false, CanvasDisplay::None, dir / "missing"};
  ASSERT_TRUE(canvas.Open().ok());
  canvas.Line(0, 0, 10, 10);
  EXPECT_EQ(canvas.GetPixel(5, 5), kCanvasDrawColor);
  canvas.Close();
  const std::string notice = canvas.TakeNotice().text;
  EXPECT_NE(notice.find("Picture not kept: "), std::string::npos) << notice;
  EXPECT_NE(notice.find("missing"), std::string::npos) << notice;
  EXPECT_TRUE(canvas.TakeNotice().ok());
}

TEST(CanvasDisplayNamed, TakesTheThreeNamesAndDetectsOtherwise) {
  EXPECT_EQ(CanvasDisplayNamed("sixel"), CanvasDisplay::Sixel);
  EXPECT_EQ(CanvasDisplayNamed("braille"), CanvasDisplay::Braille);
  EXPECT_EQ(CanvasDisplayNamed("none"), CanvasDisplay::None);
  EXPECT_EQ(CanvasDisplayNamed(""), CanvasDisplay::Detect);
  EXPECT_EQ(CanvasDisplayNamed("SIXEL"), CanvasDisplay::Detect);
}

}  // namespace
