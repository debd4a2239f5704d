// Two folders on file systems with different free space, for tests that must
// tell which one a free-space figure was measured on: one in the temporary
// directory and one in /dev/shm (a tmpfs on Linux), both removed at the end.
#pragma once

#include <stdlib.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"

inline std::int64_t StatFreeBytes(const std::string& folder) {
  struct statvfs vfs{};
  if (::statvfs(folder.c_str(), &vfs) != 0) return -1;
  return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

class FoldersApart {
 public:
  FoldersApart() {
    std::string shm = "/dev/shm/zvk-XXXXXX";
    if (::mkdtemp(shm.data()) != nullptr) shm_ = shm;
  }
  ~FoldersApart() {
    std::error_code ec;
    if (!shm_.empty()) std::filesystem::remove_all(shm_, ec);
  }
  FoldersApart(const FoldersApart&) = delete;
  FoldersApart& operator=(const FoldersApart&) = delete;

  const std::string& here() const { return here_.path(); }
  const std::string& shm() const { return shm_; }

  // Empty when the two cannot be told apart by their free space: others
  // write while a test runs, so the figures must lie far apart.
  std::string WhyNot() const {
    if (shm_.empty()) return "no /dev/shm";
    const std::int64_t a = StatFreeBytes(here()), b = StatFreeBytes(shm_);
    if (a < 0 || b < 0) return "statvfs failed";
    if (std::llabs(a - b) < kApart) return "the temporary directory and /dev/shm have about the same free space";
    return "";
  }

  // Whether measured is the free space of folder rather than of the other one.
  bool MeasuredOn(std::int64_t measured, const std::string& folder) const {
    const std::string& other = folder == shm_ ? here() : shm_;
    const std::int64_t want = StatFreeBytes(folder), not_want = StatFreeBytes(other);
    return std::llabs(measured - want) < std::llabs(want - not_want) / 4;
  }

 private:
  static constexpr std::int64_t kApart = 16 << 20;
  TempDir here_;
  std::string shm_;
};
