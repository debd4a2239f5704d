/*
 * Reads the link /proc/self/exe to find the running binary, climbs two levels and looks for
 * share/zvkermit there; an unreadable link or a missing folder gives build_data instead.
 */
#include "platform/posix/data_folder.h"

#include <filesystem>

std::string DataFolderOf(const std::string& executable, const std::string& build_data) {
  namespace fs = std::filesystem;
  fs::path installed = fs::path(executable).parent_path().parent_path() / "share" / "zvkermit";
  std::error_code ec;
  return fs::is_directory(installed, ec) ? installed.string() : build_data;
}

std::string DataFolder(const std::string& build_data) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? build_data : DataFolderOf(self.string(), build_data);
}
