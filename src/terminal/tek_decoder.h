// Reading a Tektronix 4010 stream, apart from drawing it: one visit's
// state (alpha, graph or escape mode, the address bytes, the last point,
// the text being collected) and what each character asks to be done, on
// the 1024 x 780 grid with Y counting down from the top.
#pragma once

#include <cstdint>
#include <string>

enum class TekMode { Alpha, Graph, Escape };

inline constexpr std::size_t kTekTextCapacity = 255;

// One visit to graphics mode.
struct TekEntryState {
  TekMode mode = TekMode::Graph;
  int hi_y = 0, lo_y = 0, hi_x = 0, lo_x = 0;  // the address bytes, 5 bits each
  bool lo_y_seen = false;      // a low Y came: the next high byte is the high X
  int last_x = 0, last_y = 0;  // grid steps, Y counting down from the top
  bool pen_down = false;       // the next complete address draws a vector
  std::string text;            // collected in alpha mode, at most kTekTextCapacity
};

// What one character asks for, in this order: a text drawn, a vector
// drawn, then the bell (the picture held until a key) or, for the
// character after ESC, the end of graphics mode.
struct TekEvent {
  bool has_text = false;
  int text_x = 0, text_y = 0;  // the text's top-left corner
  std::string text;
  bool has_vector = false;
  int from_x = 0, from_y = 0, to_x = 0, to_y = 0;
  bool bell = false;
  bool escape = false;  // the character is the one after ESC
};

// The visit of a stream that began with FS, GS, RS (graph) or US (alpha).
TekEntryState StartTekEntry(std::uint8_t first);
TekEvent TekDecode(TekEntryState& e, std::uint8_t c);
