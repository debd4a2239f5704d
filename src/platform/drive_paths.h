// What the drive and name mapping of FileSystem and its file operations
// share: host path pieces and a program path taken apart.
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace host_path {

inline constexpr int kDriveCount = 4;
inline constexpr int kDriveC = 2;

bool IsSeparator(char c);
std::string Join(const std::string& dir, const std::string& name);
std::string ParentOf(const std::string& host);
// Anything by that name, a dangling link included.
bool LinkExists(const std::string& host);

}  // namespace host_path

struct FileSystem::Parsed {
  int drive = host_path::kDriveC;
  std::vector<std::string> parts;  // stored names below the drive root
  std::string name;                // the last component as given; "" after a separator
};
