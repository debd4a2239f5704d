// Runs another program directly, without a shell, and waits for its end.
#pragma once

#include "platform/program_runner.h"

class PosixProgramRunner : public ProgramRunner {
 public:
  int Run(const std::string& path, const std::vector<std::string>& args,
          const std::string& cwd) override;
};
