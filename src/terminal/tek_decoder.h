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
  TekMode Mode = TekMode::Graph;
  int HiY = 0, LoY = 0, HiX = 0, LoX = 0;  // the address bytes, 5 bits each
  bool LoYSeen = false;  // a low Y came: the next high byte is the high X
  int LastX = 0, LastY = 0;  // grid steps, Y counting down from the top
  bool PenDown = false;      // the next complete address draws a vector
  std::string Text;          // collected in alpha mode, at most kTekTextCapacity
};

// What one character asks for, in this order: a text drawn, a vector
// drawn, then the bell (the picture held until a key) or, for the
// character after ESC, the end of graphics mode.
struct TekEvent {
  bool HasText = false;
  int TextX = 0, TextY = 0;  // the text's top-left corner
  std::string Text;
  bool HasVector = false;
  int FromX = 0, FromY = 0, ToX = 0, ToY = 0;
  bool Bell = false;
  bool Escape = false;  // the character is the one after ESC
};

// The visit of a stream that began with FS, GS, RS (graph) or US (alpha).
TekEntryState StartTekEntry(std::uint8_t first);
TekEvent TekDecode(TekEntryState& e, std::uint8_t c);
