// Tektronix 4010 byte streams as a plotting host sends them: the address
// bytes of a grid point, and the sample plots the tests, the benchmark and
// zvk_tek_render draw (a few vectors with a label; a sine curve over
// labelled axes; many short vectors).
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace tek_plots {

inline constexpr char kGs = 0x1D, kUs = 0x1F, kEsc = 0x1B;

// The four address bytes of grid point (x, y), y counting up from the bottom.
inline std::string Address(int x, int y) {
  std::string a;
  a += static_cast<char>(0x20 | ((y >> 5) & 0x1F));
  a += static_cast<char>(0x60 | (y & 0x1F));
  a += static_cast<char>(0x20 | ((x >> 5) & 0x1F));
  a += static_cast<char>(0x40 | (x & 0x1F));
  return a;
}

inline std::string MoveTo(int x, int y) { return std::string(1, kGs) + Address(x, y); }
// A label with its top-left corner at (x, y).
inline std::string Label(int x, int y, const std::string& text) {
  return MoveTo(x, y) + kUs + text;
}

// A triangle, a dark move to a separate stroke and a label; then ESC and a
// character, which keeps the picture and ends graphics mode.
inline std::string SmallPlot() {
  std::string p = MoveTo(100, 100) + Address(500, 100) + Address(300, 450) + Address(100, 100);
  p += MoveTo(700, 200) + Address(900, 600);
  p += Label(600, 700, "Tek 4010 plot");
  p += std::string(1, kEsc) + "x";
  return p;
}

// Axes with ticks and numbers, a sine curve of two periods and a title.
inline std::string SinePlot() {
  const int left = 120, right = 980, bottom = 120, top = 700, mid = (bottom + top) / 2;
  std::string p = MoveTo(left, bottom) + Address(right, bottom);  // x axis
  p += MoveTo(left, bottom) + Address(left, top);                   // y axis
  p += MoveTo(left, mid) + Address(right, mid);                     // zero line
  char text[32];
  for (int i = 0; i <= 4; ++i) {  // x ticks: 0 to 4 pi in steps of pi
    int x = left + (right - left) * i / 4;
    p += MoveTo(x, bottom) + Address(x, bottom - 12);
    std::snprintf(text, sizeof text, "%dpi", i);
    p += Label(x - 16, bottom - 22, i == 0 ? "0" : i == 1 ? "pi" : text);
  }
  for (int i = -2; i <= 2; ++i) {  // y ticks: -1 to 1
    int y = mid + (top - mid) * i / 2;
    p += MoveTo(left - 12, y) + Address(left, y);
    std::snprintf(text, sizeof text, "%.1f", i / 2.0);
    p += Label(left - 80, y + 8, text);
  }
  const int steps = 400;
  const double pi = std::acos(-1.0);
  for (int i = 0; i <= steps; ++i) {
    double t = 4 * pi * i / steps;
    int x = left + (right - left) * i / steps;
    int y = mid + static_cast<int>(std::lround((top - mid) * std::sin(t)));
    p += i == 0 ? MoveTo(x, y) : Address(x, y);
  }
  p += Label(left, 770, "y = sin(x), 0 <= x <= 4 pi");
  p += Label(right + 12, bottom + 8, "x");
  p += Label(left + 10, top + 30, "y");
  p += std::string(1, kEsc) + "x";
  return p;
}

// n vectors of a star of short strokes over the whole grid, as one stream.
inline std::string ManyVectors(int n) {
  std::string p = MoveTo(512, 390);
  for (int i = 0; i < n; ++i) {
    int x = (i * 37) % 1024, y = (i * 53) % 780;
    p += Address(x, y);
  }
  p += std::string(1, kEsc) + "x";
  return p;
}

}  // namespace tek_plots
