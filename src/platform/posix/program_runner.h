// Runs another program directly, without a shell, and waits for its end.
#pragma once

#include <string>

#include "platform/program_runner.h"

class PosixProgramRunner : public ProgramRunner {
 public:
  // Searches the folders of PATH, or the system's default list without one.
  PosixProgramRunner();
  // Searches the folders of search_list, separated by ":".
  explicit PosixProgramRunner(std::string search_list) : search_list_(std::move(search_list)) {}

  Fault Run(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
            bool search) override;

 private:
  std::string search_list_;
};
