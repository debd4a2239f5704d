// Tektronix graphics on the fake canvas: vectors and dark moves, texts and
// their terminators, the bell, erase, graphic input, the picture kept
// between visits, the cross-hair, and a small plot against a reviewed PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/keyboard.h"
#include "machine/screen.h"
#include "platform/png_file.h"
#include "tek_plots.h"
#include "terminal/tek_decoder.h"
#include "terminal/tek_graphics.h"
#include "terminal_session.h"

namespace {

// These are std::string objects so that + can join them to the byte literals in the tests.
const std::string kGs = "\x1d", kUs = "\x1f", kEsc = "\x1b";
// Scan codes of PC keys that have no character; such a Key carries 0 as its ch.
constexpr std::uint8_t kRight = 77, kEnd = 79;

// A terminal session with shortcuts to the fake canvas, which records its operations as text and
// also keeps the resulting pixels. Tests use the first to see what was asked for and the second to
// see what was drawn.
struct TekSession : TerminalSession {
  // The canvas operations of one kind ("line", "text", ...), in order.
  std::vector<std::string> Ops(const std::string& kind) const {
    std::vector<std::string> out;
    // The blank after the kind keeps a longer word with the same beginning from matching, while
    // the equality admits operations without arguments, such as "open".
    for (const std::string& op : fake.canvas.operations)
      if (op.rfind(kind + " ", 0) == 0 || op == kind) out.push_back(op);
    return out;
  }
  // Lets the line fall silent until graphics mode times out.
  void Silence() { fake.clock.Advance(6000); }
  const CanvasPixels& Pixels() const { return fake.canvas.pixels; }
  GraphicsState& g() { return session.graphics; }
};

// Counts the pixels that differ from colour 0, so a blank picture gives 0.
int Lit(const CanvasPixels& c) {
  return static_cast<int>(std::count_if(c.pixels.begin(), c.pixels.end(), [](std::uint8_t p) { return p != 0; }));
}

TEST(TekGraphics, StartUpNamesTheVgaCanvasAndItsScales) {
  TekSession t;
  EXPECT_EQ(std::string(t.session.GraphicsName.view()), " - Tek4010  / VGA        ");
  EXPECT_EQ(t.g().MaxX, 639);
  EXPECT_EQ(t.g().MaxY, 479);
  // The Tektronix grid is 1024 by 780 points, and the scales map it onto the highest pixel
  // numbers, 639 and 479. The picture buffer holds one byte a pixel.
  EXPECT_DOUBLE_EQ(t.g().ScaleX, 639 / 1024.0);
  EXPECT_DOUBLE_EQ(t.g().ScaleY, 479 / 780.0);
  EXPECT_EQ(t.g().PictureBuffer.size(), static_cast<std::size_t>(640 * 480));
  EXPECT_NE(t.Output().find("          *      Graphics  - Tek4010  / VGA          * "), std::string::npos);
  EXPECT_EQ(t.Output().find("is missing"), std::string::npos);
  FakeSession f;
  StartUp(f.session);
  f.RunLine("STATUS");
  EXPECT_EQ(f.Row(2).substr(0, 47), "             VT100    - Tek4010  / VGA         ");
}

TEST(TekGraphics, OtherAdaptersNameThemselvesAndNoneLeavesTheNameEmpty) {
  struct Case {
    int code;
    std::string name;
  };
  const Case cases[] = {{1, " - Tek4010  / CGA        "},
                        {7, " - Tek4010  / Hercules   "},  // cut to 25
                        {10, " - Tek4010  / PC3270     "},
                        {0, ""},
                        {6, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    FakeSession f;
    // The adapter must be set before GraphicsInit, which works out the name from it. StartUp is
    // left out so that nothing sets the name earlier.
    f.fake.canvas.adapter = c.code;
    GraphicsInit(f.session);
    EXPECT_EQ(std::string(f.session.GraphicsName.view()), c.name);
  }
}

TEST(TekGraphics, TheTwoAddressExampleDrawsExactlyItsLine) {
  TekSession t;
  // Each address is high Y, low Y, high X, low X, with five bits in each byte. The second one
  // gives Y = 24 x 32 + 11 = 779 and X = 31 x 32 + 31 = 1023. Y counts up from the bottom here but
  // down on the canvas, so the line runs from bottom left to top right.
  t.Feed(kGs + "\x20\x60\x20\x40" + "\x38\x6B\x3F\x5F");
  t.Silence();
  EXPECT_EQ(t.Ops("line"), std::vector<std::string>{"line 0 478 638 0"});
  CanvasPixels expected;
  DrawLine(expected, 0, Nearest(779 * t.g().ScaleY), Nearest(1023 * t.g().ScaleX), 0, kCanvasDrawColor);
  EXPECT_EQ(t.Pixels().pixels, expected.pixels);
}

TEST(TekGraphics, DarkMovesAndVectors) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // Grid points (0, 779), (32, 747), (64, 715): pixels (0, 478), (20, 459), (40, 439).
  const std::string a1 = "\x20\x60\x20\x40", a2 = "\x21\x60\x21\x40", a3 = "\x22\x60\x22\x40";
  // A low X byte completes an address, and whatever was left out keeps its old value. After a2,
  // 0x5F alone gives X = 32 + 31 = 63, pixel 39. In the last case Y is 1023, so the row is 779 -
  // 1023 = -244, which scales to -150; the line is passed on unclipped.
  const Case cases[] = {
      {"a GS and one address only moves", kGs + a1, {}},
      {"two addresses, one line", kGs + a1 + a2, {"line 0 478 20 459"}},
      {"three addresses, two lines", kGs + a1 + a2 + a3, {"line 0 478 20 459", "line 20 459 40 439"}},
      {"a second GS before the third address makes a move", kGs + a1 + a2 + kGs + a3, {"line 0 478 20 459"}},
      {"FS and RS start graph mode as GS does", "\x1c" + a1 + a2 + "\x1e" + a3,
       {"line 0 478 20 459", "line 20 459 40 439"}},
      {"omitted high bytes keep their values: a low X alone", kGs + a2 + "\x5f", {"line 20 459 39 459"}},
      {"a high byte after low Y is the high X", kGs + a1 + "\x60\x22\x40", {"line 0 478 40 478"}},
      {"control characters in an address are ignored", kGs + "\x20\r\x60\n\x20\x40" + a2, {"line 0 478 20 459"}},
      {"Y above 779 goes off the top", kGs + a1 + "\x3f\x7f\x20\x40", {"line 0 478 0 -150"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TekSession t;
    t.Feed(c.bytes);
    t.Silence();
    EXPECT_EQ(t.Ops("line"), c.lines);
  }
}

// Text positions are truncated while vector ends are rounded: X 64 scales to 39.9, which gives 39
// here but 40 in the vector cases. Text still waiting when the line falls silent is thrown away.
TEST(TekGraphics, TextWaitsForOneOfFiveTerminatorsAndCrGoesIntoIt) {
  struct Case {
    const char* what;
    std::string end;
    std::vector<std::string> texts;
  };
  // At the grid point (64, 747): pixel (trunc(64 x ScaleX), trunc(32 x ScaleY)).
  const std::string at = kGs + "\x37\x6b\x22\x40";
  const Case cases[] = {
      {"no terminator: nothing is drawn", "", {}},
      {"LF and another CR stay in the text", "\n\r", {}},
      {"ESC", kEsc + "x", {"text 39 19 HI\r"}},
      {"GS", kGs, {"text 39 19 HI\r"}},
      {"FF", "\x0c", {"text 39 19 HI\r"}},
      {"SUB", "\x1a", {"text 39 19 HI\r"}},
      {"BEL", "\x07", {"text 39 19 HI\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TekSession t;
    // Only the BEL case needs the key; without one the bell would go on waiting.
    t.fake.console.PushKey({'k', 37}, 1000);  // for the bell
    t.Feed(at + kUs + "HI\r" + c.end);
    t.Silence();
    EXPECT_EQ(t.Ops("text"), c.texts);
  }
}

TEST(TekGraphics, AFullTextIsDrawnAndTheCharacterThatFoundItFullIsDropped) {
  TekSession t;
  // The 255 a's fill the text. The b finds it full, causes the drawing and is lost, then c and d
  // start a new text that GS ends. Drawing does not advance the position, so both texts are at 0
  // 0.
  t.Feed(kUs + std::string(255, 'a') + "bcd" + kGs);
  t.Silence();
  EXPECT_EQ(t.Ops("text"), (std::vector<std::string>{"text 0 0 " + std::string(255, 'a'), "text 0 0 cd"}));
}

TEST(TekGraphics, TextIsDrawnInTheStrokedFontAndEndsTheVector) {
  TekSession t;
  // Until a terminator arrives everything after US is text, so the four address bytes are
  // collected with the A and no vector may come of them.
  t.Feed(kGs + "\x20\x60\x20\x40" + kUs + "A" + "\x21\x60\x21\x40" + kGs);
  t.Silence();
  EXPECT_GT(Lit(t.Pixels()), 10);  // the A's strokes
  EXPECT_EQ(t.Ops("line"), std::vector<std::string>{});  // the address after a text is a move
}

TEST(TekGraphics, BelWaitsForAKeyThatThenGoesToTheHost) {
  // Both modes are covered, since a bell in alpha mode must first draw the waiting text and one in
  // graph mode has none.
  for (const std::string& lead : {kGs + "\x20\x60\x20\x40", kUs + "AB"}) {
    SCOPED_TRACE(lead.substr(0, 1) == kGs ? "graph" : "alpha");
    TekSession t;
    t.fake.console.PushKey({'k', 37}, 12000);  // long after five seconds
    t.Feed(lead + "\x07" + "\x21\x60\x21\x40");
    EXPECT_EQ(t.fake.console.bells, 1);
    // The clock stops exactly at the key's arrival, so the bell's wait is not subject to the
    // silence time-out that ends graphics mode.
    EXPECT_EQ(t.Now(), 12000);
    EXPECT_EQ(t.fake.canvas.operations.back(), "close");
    ASSERT_TRUE(t.session.kept_key.has_value());  // not taken: CONNECT mode reads it next
    // NextKey hands out the kept key first, just as the key loop would get it. Had the bell
    // consumed it, the host would never receive it.
    std::optional<Key> next = NextKey(t.session);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->ch, 'k');
    EXPECT_TRUE(t.Sent().empty());
    // The address after the bell is text-mode output, not a vector.
    EXPECT_EQ(t.Ops("line"), std::vector<std::string>{});
  }
}

// ESC SUB starts graphic input. The cross-hair begins at the centre, 319, 239, and three steps
// right make X 322. The reply is the key, high X, low X, high Y, low Y and CR, where each five-bit
// half has 0x20 added: 16 and 4 go out as 0x30 and 0x24, 12 and 5 as 0x2C and 0x25.
TEST(TekGraphics, TheGinExampleSendsExactlyItsBytes) {
  TekSession t;
  for (int i = 0; i < 3; ++i) t.fake.console.PushKey({0, kRight});
  t.fake.console.PushKey({'A', 30});
  t.Feed(kGs + kEsc + "\x1a");
  // X: nearest((319 + 3) / ScaleX) = 516 = 16 x 32 + 4; Y: nearest(239 / ScaleY) = 389 = 12 x 32 + 5.
  EXPECT_EQ(t.Sent(), std::string("A") + "\x30\x24" + "\x2c\x25" + "\r");
  EXPECT_EQ(t.g().CrosshairX, 322);
  EXPECT_EQ(t.g().CrosshairY, 239);
  EXPECT_EQ(t.fake.canvas.operations.back(), "close");
  EXPECT_EQ(Lit(t.Pixels()), 0);  // the cross-hair erased itself
}

TEST(TekGraphics, GinKeysMoveTheCrossHairWithinTheCanvasAndEndSendsCrAlone) {
  TekSession t;
  t.g().CrosshairX = t.g().MaxX - 2;
  t.g().CrosshairY = 1;
  // A blank start centres the cross-hair, which would undo the two positions just set.
  t.session.terminal.GraphicsBlank = false;
  // The second step right and the second step down (80) run into the limits, so X stops at MaxX -
  // 1 and Y at 0. Key 59 neither moves the cross-hair nor ends the input.
  const Key keys[] = {{0, kRight}, {0, kRight}, {0, 80}, {0, 80}, {0, 59}, {0, kEnd}};
  for (Key k : keys) t.fake.console.PushKey(k);
  t.Feed(kGs + kEsc + "\x1a");
  EXPECT_EQ(t.Sent(), "\r");
  EXPECT_EQ(t.g().CrosshairX, t.g().MaxX - 1);
  EXPECT_EQ(t.g().CrosshairY, 0);
}

TEST(TekGraphics, EscFfThenGsStartsBlankWithTheCrossHairCentred) {
  TekSession t;
  t.fake.console.PushKey({0, kRight});
  t.fake.console.PushKey({0, kEnd});
  t.Feed(kGs + kEsc + "\x1a");  // the cross-hair moves off the centre
  ASSERT_EQ(t.g().CrosshairX, 320);
  // A vector is drawn before ESC FF, so the later check for a blank picture has something to lose.
  t.Feed(kGs + "\x20\x60\x20\x40\x30\x60\x30\x40" + kEsc + "\x0c");
  EXPECT_TRUE(t.session.terminal.GraphicsBlank);
  // Clearing the record leaves only the operations of the next visit, which must not contain a
  // restore.
  t.fake.canvas.operations.clear();
  t.Feed(kGs);
  t.Silence();
  EXPECT_EQ(t.g().CrosshairX, 319);
  EXPECT_EQ(t.g().CrosshairY, 239);
  EXPECT_EQ(t.Ops("restore"), std::vector<std::string>{});
  EXPECT_EQ(Lit(t.Pixels()), 0);
}

// Three visits: the first ends with an escape sequence and its picture is stored, the second
// starts from that picture, adds a line and times out, and the third must show the stored one
// without the added line.
TEST(TekGraphics, AnEscapeSequenceKeepsThePictureAndATimeOutDoesNot) {
  TekSession t;
  t.Feed(kGs + "\x20\x60\x20\x40\x30\x60\x30\x40" + kEsc + "x");  // kept
  CanvasPicture first = t.Pixels().pixels;
  ASSERT_GT(Lit(t.Pixels()), 0);
  t.Feed(kGs + "\x20\x60\x20\x40\x38\x6B\x3F\x5F");  // drawn over it, then the line falls silent
  EXPECT_EQ(t.Ops("restore").size(), 1u);
  // More lit pixels than before prove that the second visit really drew over the restored picture;
  // otherwise the final comparison would prove little.
  EXPECT_GT(Lit(t.Pixels()), Lit(CanvasPixels{.pixels = first}));
  t.Silence();
  t.Feed(kGs);
  t.Silence();
  EXPECT_EQ(t.Pixels().pixels, first);
}

TEST(TekGraphics, TheFirstVisitAfterABellStartsFromABlankPicture) {
  TekSession t;
  t.fake.console.PushKey({'k', 37});
  t.Feed(kGs + "\x20\x60\x20\x40\x30\x60\x30\x40\x07");
  // Takes the key that ended the bell's wait, so none is left over for the next visit.
  ASSERT_TRUE(NextKey(t.session).has_value());
  t.Feed(kGs);
  t.Silence();
  // A restore does take place, but the bell ended the first visit without storing its picture, so
  // what comes back is still blank.
  EXPECT_EQ(t.Ops("restore").size(), 1u);
  EXPECT_EQ(Lit(t.Pixels()), 0);
}

TEST(TekGraphics, GraphicsEndsOnABlankTerminalPage) {
  TekSession t;
  t.Feed("some text");
  ASSERT_EQ(t.Text(1, 1, 9), "some text");
  t.Feed(kGs + "\x20\x60\x20\x40");
  t.Silence();
  // The text written before the visit is gone, because leaving graphics clears the page and does
  // not bring the old one back.
  EXPECT_EQ(t.Text(1, 1, 9), "         ");
  EXPECT_EQ(t.fake.canvas.operations.front(), "open");
  EXPECT_EQ(t.fake.canvas.operations.back(), "close");
}

TEST(TekGraphics, ACanvasThatCannotOpenStillTakesTheGraphicsBytes) {
  TekSession t;
  t.fake.canvas.can_open = false;
  // The address bytes must be swallowed although nothing can be drawn; taken as text they would
  // push AB away from column 1.
  t.Feed(kGs + "\x20\x60\x20\x40\x30\x60\x30\x40" + kEsc + "xAB");
  EXPECT_EQ(Lit(t.Pixels()), 0);
  EXPECT_EQ(t.Text(1, 1, 2), "AB");  // text mode again after the escape sequence
}

// What the decoder asks for, one line an event, in grid steps.
std::vector<std::string> Decoded(const std::string& bytes) {
  // The first byte only chooses the starting mode, as the control character that opens a visit
  // does; decoding begins with the second. The input must therefore hold at least one byte.
  TekEntryState e = StartTekEntry(static_cast<std::uint8_t>(bytes[0]));
  std::vector<std::string> out;
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    TekEvent ev = TekDecode(e, static_cast<std::uint8_t>(bytes[i]));
    // One event can carry both a text and a bell. Text is listed first, matching the order in
    // which they have to take effect.
    if (ev.has_text) out.push_back("text " + std::to_string(ev.text_x) + " " + std::to_string(ev.text_y) + " " + ev.text);
    if (ev.has_vector)
      out.push_back("vector " + std::to_string(ev.from_x) + " " + std::to_string(ev.from_y) + " " +
                    std::to_string(ev.to_x) + " " + std::to_string(ev.to_y));
    if (ev.bell) out.push_back("bell");
    if (ev.escape) out.push_back("escape " + std::to_string(bytes[i]));
  }
  return out;
}

TEST(TekDecoder, EventsOnTheGridWithYCountingDown) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> events;
  };
  // In the second case the high bytes survive the text: after GS, 0x5F moves to X = 64 + 31 = 95
  // without drawing, and 0x40 draws back to X = 64, both at Y 747.
  const Case cases[] = {
      {"the two-address example", kGs + "\x20\x60\x20\x40\x38\x6B\x3F\x5F", {"vector 0 779 1023 0"}},
      {"a text at the last point, then a vector from there after GS and two addresses",
       kGs + "\x21\x60\x22\x40" + kUs + "ok" + kGs + "\x5f\x40",
       {"text 64 747 ok", "vector 95 747 64 747"}},
      {"BEL in alpha mode draws the text first", kUs + "x\x07", {"text 0 0 x", "bell"}},
      {"BEL in graph mode", kGs + "\x07", {"bell"}},
      {"the character after ESC", kGs + kEsc + "\x0c", {"escape 12"}},
      {"a text ended by ESC, then the character after it", kUs + "ab" + kEsc + "x", {"text 0 0 ab", "escape 120"}},
      {"US in alpha mode does nothing", kUs + kUs + "a" + kUs + kGs, {"text 0 0 a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decoded(c.bytes), c.events);
  }
}

TEST(DrawCrosshair, XorsBothArmsClippedAtTheEdgesAndTwiceRestores) {
  struct Case {
    int x, y, changed;
  };
  // 49 + 21 pixels; the centre, in both arms, keeps its colour.
  const Case cases[] = {{320, 240, 68}, {0, 0, 25 + 11 - 2}, {638, 478, 25 + 11 - 2}, {10, 5, 35 + 16 - 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    TekSession t;
    ASSERT_TRUE(t.fake.canvas.Open().ok());
    // The diagonal puts coloured pixels under some of the arms, so restoring is tested on more
    // than a blank canvas.
    DrawLine(t.fake.canvas.pixels, 0, 0, 639, 479, 4);
    CanvasPicture before = t.Pixels().pixels;
    DrawCrosshair(t.session, c.x, c.y);
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += t.Pixels().pixels[i] != before[i];
    EXPECT_EQ(changed, c.changed);
    // The cross-hair's Y counts from the bottom and pixel rows from the top, hence 479 - y.
    EXPECT_EQ(t.Pixels().Get(c.x, 479 - c.y), before[static_cast<std::size_t>((479 - c.y) * 640 + c.x)]);
    DrawCrosshair(t.session, c.x, c.y);
    EXPECT_EQ(t.Pixels().pixels, before);
  }
}

TEST(TekGraphics, ASmallHostPlotMatchesItsReviewedPicture) {
  TekSession t;
  t.Feed(tek_plots::SmallPlot());
  const std::string reference = std::string(ZVK_TEST_DATA) + "/tek_small_plot.png";
  CanvasPixels expected;
  std::string error = ReadPng(reference, expected);
  // When the reference cannot be read the test still fails, but it leaves its own picture behind
  // to be looked at. The comparison below is exact, pixel by pixel.
  if (!error.empty()) {
    std::string fresh = ::testing::TempDir() + "tek_small_plot.png";
    WritePng(fresh, t.Pixels());
    FAIL() << error << "; this run's picture is in " << fresh;
  }
  EXPECT_EQ(t.Pixels().pixels, expected.pixels);
}

TEST(PngFile, APictureComesBackAsItWasWritten) {
  CanvasPixels c;
  // One line for each of the 16 colours, so a colour number changed on the way through the file
  // would show.
  for (int i = 0; i < 16; ++i) DrawLine(c, 0, i * 3, 639, i * 3 + 100, static_cast<std::uint8_t>(i));
  std::string path = ::testing::TempDir() + "png_round_trip.png";
  ASSERT_EQ(WritePng(path, c), "");
  CanvasPixels back;
  ASSERT_EQ(ReadPng(path, back), "");
  EXPECT_EQ(back.pixels, c.pixels);
  // Both functions report failure as a non-empty message and success as an empty string.
  EXPECT_NE(ReadPng(path + ".missing", back), "");
  EXPECT_NE(WritePng("/nonexistent-folder/x.png", c), "");
}

}  // namespace
