// A session on the fake platform over a temporary folder.
#pragma once

#include <initializer_list>
#include <string>

#include "app/program.h"
#include "base/text_utils.h"
#include "platform/fake/fake_platform.h"
#include "temp_dir.h"

struct FakeSession {
  TempDir dir;
  FakePlatform fake{dir.path()};
  Session session{fake.platform};

  // The installation's key table, as a binary in its build tree finds it.
  FakeSession() { fake.platform.data_folder = ZVK_DATA_DIR; }

  // Typed lines for the prompt.
  void Type(std::initializer_list<std::string> lines) {
    for (const auto& l : lines) fake.console.lines.push_back(l);
  }
  int Run() { return RunProgram(session); }
  // One command line, run as the loop runs it, without a prompt.
  void RunLine(const std::string& line) {
    session.CommandLine = line;
    while (!session.CommandLine.empty()) {
      Text key(" ");
      key += UpperCase(FirstWord(session.CommandLine)).view();
      ExecuteCommand(session, key);
    }
  }
  const std::string& Output() const { return fake.Output(); }
  std::string Row(int row) const {  // one row of the screen as text
    std::string out;
    for (int c = 1; c <= kScreenColumns; ++c) out += static_cast<char>(session.screen.At(c, row).ch);
    return out;
  }
  // How often text occurs in the transcript.
  int OutputCount(std::string_view text) const {
    int n = 0;
    for (std::size_t at = Output().find(text); at != std::string::npos; at = Output().find(text, at + 1)) ++n;
    return n;
  }
  // The lowest row with anything but blanks on it; 0 for an empty screen.
  int LastTextRow() const {
    for (int r = kScreenRows; r >= 1; --r)
      if (Row(r).find_first_not_of(' ') != std::string::npos) return r;
    return 0;
  }
};
