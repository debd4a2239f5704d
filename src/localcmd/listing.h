// What the local file commands share: numbers in fixed columns, the wide
// name columns of DIRECTORY and ERASE, and the waits for a key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/machine.h"

// text blank-filled on the left to width; longer texts stay whole.
std::string RightAligned(std::string_view text, std::size_t width);
std::string RightAligned(std::int64_t number, std::size_t width);

// Names four to a row at columns 1, 21, 41 and 61, from the cursor, which
// stands at column 1 of row 2 below a heading. A name wider than a column
// takes as many columns as it needs; rows past the bottom of the window
// scroll it.
class NameColumns {
 public:
  explicit NameColumns(Screen& screen) : screen_(screen) {}
  void Add(std::string_view name);
  // The row counter: the row the next name goes to.
  int row() const { return row_; }

 private:
  void Place();
  Screen& screen_;
  int col_ = 1, row_ = 2;
  int shown_row_ = 2;  // the row the cursor stands on, counted like row_
};

// Waits for a key and takes it; nullopt once input has ended. Typed lines
// that arrive whole hold no key presses: there is no wait then, and the
// next command line stays whole.
std::optional<Key> WaitForKey(Machine& s);
// Waits for a key and leaves it for the next command line.
void WaitForKeyLeavingIt(Machine& s);
