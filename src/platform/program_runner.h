// Starting another program and waiting for its end.
#pragma once

#include <string>
#include <vector>

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Starts path with args in directory cwd; 0 when it ran, else the PC error
  // code: 2 not found, 5 access denied, 8 not enough memory, 11 invalid format.
  virtual int Run(const std::string& path, const std::vector<std::string>& args,
                  const std::string& cwd) = 0;
};
