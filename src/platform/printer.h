// The parallel printer, one character at a time.
#pragma once

#include <cstdint>
#include <string>

class Printer {
 public:
  virtual ~Printer() = default;
  // False when the printer failed; the message says why, once.
  virtual bool Print(std::uint8_t ch) = 0;
  virtual std::string LastError() const = 0;
};
