// The printer as a file appended to, or as a program fed through a pipe
// when the target reads "|PROGRAM ARG...".
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/printer.h"

class PosixPrinter : public Printer {
 public:
  explicit PosixPrinter(std::string target);
  PosixPrinter(const PosixPrinter&) = delete;
  PosixPrinter& operator=(const PosixPrinter&) = delete;
  ~PosixPrinter() override;

  Fault Print(std::uint8_t ch) override;

 private:
  bool Open();
  bool Fail(int err);
  void Shut();

  std::string target_;
  bool is_program_ = false;
  bool broken_ = false;  // a program that failed is not started again
  int fd_ = -1;
  pid_t child_ = -1;
  std::string error_;  // why the last character did not go
};
