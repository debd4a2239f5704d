// Starting another program and waiting for its end.
#pragma once

#include <string>
#include <vector>

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Starts path with args in directory cwd; 0 when it ran, else the PC error
  // code: 2 not found, 5 access denied, 8 not enough memory, 11 invalid format.
  // With search (a name typed without folder or drive), a program that is not
  // at path is looked up by that name along the host's search list.
  virtual int Run(const std::string& path, const std::vector<std::string>& args,
                  const std::string& cwd, bool search) = 0;
};
