// The host output the terminal benchmark feeds to the interpreters: three
// streams of a few MB each, the same on every run, made only of sequences a
// VT100 carries out (no replies asked for, no control that hands the line
// elsewhere). Each ends by leaving a known text at column 1 of a known row,
// so a run can show that the stream was really carried out.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

struct TerminalStream {
  std::string bytes;
  int check_row = 0;        // 1-based screen row
  std::string check_text;   // at its column 1 once the whole stream has gone through
};

namespace terminal_streams {

constexpr std::size_t kStreamBytes = 4 * 1024 * 1024;

inline constexpr std::string_view kWords[] = {
    "line", "serial", "terminal", "screen", "the", "of", "cursor", "region", "host",
    "scroll", "and", "characters", "9600", "baud", "row", "column", "a", "to"};

// Words separated by blanks, as long as fits in width.
inline std::string Words(std::mt19937& rng, std::size_t width) {
  std::string text;
  for (;;) {
    std::string_view w = kWords[rng() % std::size(kWords)];
    if (text.size() + 1 + w.size() > width) return text;
    if (!text.empty()) text += ' ';
    text += w;
  }
}

inline std::string Csi(std::string_view params, char final) {
  std::string s = "\x1b[";
  s += params;
  s += final;
  return s;
}

}  // namespace terminal_streams

// (a) Lines of words, 60 to 78 characters, each ended by CR LF: the screen
// scrolls at every line once it is full.
inline TerminalStream PlainTextStream() {
  using namespace terminal_streams;
  std::mt19937 rng(1);
  TerminalStream t;
  std::string line;
  while (t.bytes.size() < kStreamBytes) {
    line = Words(rng, 60 + rng() % 19);
    t.bytes += line;
    t.bytes += "\r\n";
  }
  // The last line ends on row 23: the line end took the cursor to row 24.
  t.check_row = 23;
  t.check_text = line;
  return t;
}

// (b) Short texts at addressed places in changing colours: ESC [ row ; col H,
// ESC [ 3x ; 4x m, ESC [ 1 m, ESC [ 0 m, and ESC [ K now and then.
inline TerminalStream AddressingStream() {
  using namespace terminal_streams;
  std::mt19937 rng(2);
  TerminalStream t;
  while (t.bytes.size() < kStreamBytes) {
    int row = 1 + static_cast<int>(rng() % 24);
    int col = 1 + static_cast<int>(rng() % 60);
    t.bytes += Csi(std::to_string(row) + ";" + std::to_string(col), 'H');
    switch (rng() % 4) {
      case 0: t.bytes += Csi("1", 'm'); break;
      case 1: t.bytes += Csi("0", 'm'); break;
      default:
        t.bytes += Csi(std::to_string(30 + rng() % 8) + ";" + std::to_string(40 + rng() % 8), 'm');
    }
    t.bytes += Words(rng, 4 + rng() % 16);
    if (rng() % 4 == 0) t.bytes += Csi("", 'K');
  }
  t.check_row = 24;
  t.check_text = "end of the addressing stream";
  t.bytes += Csi("0", 'm') + Csi("24;1", 'H') + Csi("", 'K') + t.check_text;
  return t;
}

// (c) Lines written at the bottom of a scrolling region of rows 5 to 20, so
// that every line end scrolls the region; the margins are reset at the end.
inline TerminalStream ScrollingStream() {
  using namespace terminal_streams;
  std::mt19937 rng(3);
  TerminalStream t;
  t.bytes = Csi("5;20", 'r') + Csi("20;1", 'H');
  std::string line;
  while (t.bytes.size() < kStreamBytes) {
    line = Words(rng, 50 + rng() % 29);
    t.bytes += line;
    t.bytes += "\r\n";
  }
  t.bytes += Csi("", 'r');
  // The last line end scrolled it up from row 20.
  t.check_row = 19;
  t.check_text = line;
  return t;
}
