// The parallel printer, one character at a time.
#pragma once

#include <cstdint>

#include "platform/fault.h"

class Printer {
 public:
  virtual ~Printer() = default;
  // A fault, in words that name the printer, when the character did not go.
  virtual Fault Print(std::uint8_t ch) = 0;
};
