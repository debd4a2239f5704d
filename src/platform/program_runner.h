// Starting another program and waiting for its end.
#pragma once

#include <string>
#include <vector>

#include "platform/fault.h"

// The codes a start gives beside those of files.
inline constexpr int kResultNotEnoughMemory = 8;
inline constexpr int kResultInvalidFormat = 11;

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Starts path with args in directory cwd; no fault when it ran, else the
  // PC's error code: 2 not found, 3 no such working folder, 5 access denied,
  // 8 not enough memory, 11 invalid format.
  // With search (a name typed without folder or drive), a program that is not
  // at path is looked up by that name along the host's search list.
  virtual Fault Run(const std::string& path, const std::vector<std::string>& args,
                  const std::string& cwd, bool search) = 0;
};
