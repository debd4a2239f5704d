#include "platform/stroke_font.h"

#include "stroke_font_data.h"

namespace {

using stroke_font_data::kGlyphs;
using stroke_font_data::kPenUp;
using stroke_font_data::kPoints;

// The font's capital line, which goes at the text's top edge.
constexpr int kCapTop = -12;

// Rounded to the nearest pixel, halves away from zero.
int Scaled(int units) {
  int twice = 2 * units * kStrokeScaleNum;
  int den = 2 * kStrokeScaleDen;
  return twice >= 0 ? (twice + kStrokeScaleDen) / den : -((-twice + kStrokeScaleDen) / den);
}

const stroke_font_data::GlyphEntry* GlyphOf(char ch) {
  auto u = static_cast<unsigned char>(ch);
  return u >= 32 && u <= 126 ? &kGlyphs[u - 32] : nullptr;
}

}  // namespace

void DrawStrokeText(CanvasPixels& c, int x, int y, std::string_view text, std::uint8_t color) {
  // The pen's place is kept in font units, so rounding does not add up
  // along a long text.
  int pen = 0;
  for (char ch : text) {
    const auto* g = GlyphOf(ch);
    if (!g) continue;
    bool down = false;
    int px = 0, py = 0;
    for (int i = 0; i < g->count; ++i) {
      int gx = kPoints[2 * (g->first + i)], gy = kPoints[2 * (g->first + i) + 1];
      if (gx == kPenUp) {
        down = false;
        continue;
      }
      int nx = x + Scaled(pen + gx - g->left), ny = y + Scaled(gy - kCapTop);
      if (down) DrawLine(c, px, py, nx, ny, color);
      px = nx;
      py = ny;
      down = true;
    }
    pen += g->right - g->left;
  }
}

int StrokeTextWidth(std::string_view text) {
  int pen = 0;
  for (char ch : text)
    if (const auto* g = GlyphOf(ch)) pen += g->right - g->left;
  return Scaled(pen);
}

bool StrokeFontPresent() { return kGlyphs['A' - 32].count > 0; }
