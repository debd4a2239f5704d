// What the fuzz targets share: a started session on the fake platform whose
// files land in one folder of the process, emptied before every input, and
// a check that stops the run with a message when a property fails.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "platform/fake/fake_platform.h"
#include "temp_dir.h"

inline void FuzzCheck(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

// The folder every input starts from empty. It is the only entry of the
// folder above it, so that a file written beside it shows.
inline const std::string& EmptiedFolder() {
  static TempDir top;
  static const std::string folder = top / "c";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(top.path(), ec))
    std::filesystem::remove_all(entry.path(), ec);
  std::filesystem::create_directory(folder);
  return folder;
}

// The pieces of an input between separator bytes; n separators give n + 1 pieces.
inline std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size, char separator) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == separator)
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  return pieces;
}

// The console is piped and holds no lines unless the target gives some, so
// no key is ever pressed and the keyboard has ended. With ZVK_FUZZ_SHOW set
// in the environment the transcript of each input is written to stderr.
struct FuzzSession {
  std::string folder = EmptiedFolder();
  FakePlatform fake{folder};
  Session session{fake.platform};

  FuzzSession() {
    fake.platform.data_folder = ZVK_DATA_DIR;  // the key table start-up reads
    StartUp(session);
    fake.serial.sent.clear();
  }
  ~FuzzSession() {
    static const bool show = std::getenv("ZVK_FUZZ_SHOW") != nullptr;
    if (show) std::fprintf(stderr, "%s\n", fake.Output().c_str());
  }
  FuzzSession(const FuzzSession&) = delete;
  FuzzSession& operator=(const FuzzSession&) = delete;
};
