// Drive letters and program paths mapped onto host paths, each component
// looked up exactly and then ignoring case.
#include "platform/drive_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <utility>

#include "platform/wild_card.h"

namespace host_path {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// An empty dir gives the bare name, and a dir that already ends in a slash gets no second one, so
// the root "/" and "etc" give "/etc".
std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Cuts at the last slash: "/a/b" gives "/a", "/a" gives "/" rather than an empty string, and a
// name without a slash gives ".".
std::string ParentOf(const std::string& host) {
  const auto slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

bool LinkExists(const std::string& host) {
  struct stat st{};
  return ::lstat(host.c_str(), &st) == 0;
}

}  // namespace host_path

using host_path::IsSeparator;
using host_path::Join;
using host_path::kDriveC;
using host_path::kDriveCount;
using host_path::LinkExists;

namespace {

// Runs of separators yield no empty parts, so "\A//B" gives "A" and "B", and an empty path or a
// lone separator gives none.
std::vector<std::string> Split(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The name stored in dir that equals name exactly, else ignoring case (the
// first in byte order when several do), else name itself.
std::string FindComponent(const std::string& dir, const std::string& name) {
  // An exact match wins without reading the directory.
  if (LinkExists(Join(dir, name))) return name;
  DIR* d = ::opendir(dir.c_str());
  // A directory that can't be read leaves the name as typed, so the path of something not yet
  // there can still be built.
  if (d == nullptr) return name;
  std::string found;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view candidate = e->d_name;
    // readdir gives entries in no fixed order, so the smallest name is kept to make the choice
    // repeatable: for "data", "DATA" wins over "Data".
    if (SameIgnoringCase(candidate, name) && (found.empty() || candidate < found)) {
      found = std::string(candidate);
    }
  }
  ::closedir(d);
  return found.empty() ? name : found;
}

// The size test keeps the root "/" from becoming empty.
std::string StripTrailingSlashes(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

// Sets up the rule the other methods lean on: each current directory starts with its drive's root,
// neither with a needless trailing slash, so cutting off root.size() characters leaves the part
// below the root.
FileSystem::FileSystem(DriveMap drives, std::string c_directory) : drives_(std::move(drives)) {
  for (int d = 0; d < kDriveCount; ++d) {
    auto& folder = drives_.folders[d];
    if (!folder.empty()) folder = StripTrailingSlashes(folder);
    current_[d] = DriveRoot(d);
  }
  const std::string root = DriveRoot(kDriveC);
  c_directory = StripTrailingSlashes(std::move(c_directory));
  // The slash after the root stops "/srv/c2" from counting as inside "/srv/c". A c_directory
  // outside the root is ignored and C: stays at its root.
  const bool inside = root == "/" ? c_directory.starts_with('/')
                                  : (c_directory == root || c_directory.starts_with(root + "/"));
  if (!c_directory.empty() && inside) current_[kDriveC] = c_directory;
}

bool FileSystem::DriveExists(int drive) const {
  if (drive < 0 || drive >= kDriveCount) return false;
  return drive == kDriveC || !drives_.folders[drive].empty();
}

int FileSystem::CurrentDrive() const { return current_drive_; }

bool FileSystem::SelectDrive(int drive) {
  if (!DriveExists(drive)) return false;
  current_drive_ = drive;
  return true;
}

std::string FileSystem::DriveRoot(int drive) const {
  if (drive < 0 || drive >= kDriveCount) return {};
  if (drive == kDriveC && drives_.folders[kDriveC].empty()) return "/";
  return drives_.folders[drive];
}

// Takes a path apart into stored names below the drive root, while dir follows along as the host
// directory in which the next component is looked up.
std::optional<FileSystem::Parsed> FileSystem::Parse(std::string_view path) const {
  Parsed parsed;
  parsed.drive = current_drive_;
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = AsciiLower(path[0]);
    if (letter < 'a' || letter > 'z') return std::nullopt;
    parsed.drive = letter - 'a';
    path.remove_prefix(2);
  }
  if (!DriveExists(parsed.drive)) return std::nullopt;

  const std::string root = DriveRoot(parsed.drive);
  std::string dir = root;
  if (path.empty() || !IsSeparator(path.front())) {
    // Start below the drive's current directory, which always lies in the root.
    dir = current_[parsed.drive];
    // With root "/srv/c" and current directory "/srv/c/data" this is "/data"; Split drops the
    // leading slash.
    const std::string below = dir.size() > root.size() ? dir.substr(root.size()) : "";
    parsed.parts = Split(below);
  }
  const bool trailing = !path.empty() && IsSeparator(path.back());
  std::vector<std::string> given = Split(path);
  if (!given.empty() && !trailing) {
    parsed.name = given.back();
  }

  for (const std::string& part : given) {
    if (part == ".") continue;
    if (part == "..") {
      // At the root ".." does nothing, so it never climbs above the drive. Otherwise the last name
      // is dropped and dir rebuilt from the root, keeping the two in step.
      if (!parsed.parts.empty()) {
        parsed.parts.pop_back();
        dir = root;
        for (const auto& p : parsed.parts) dir = Join(dir, p);
      }
      continue;
    }
    // The stored spelling goes into both parts and dir, as the next lookup needs the real
    // directory name.
    parsed.parts.push_back(FindComponent(dir, part));
    dir = Join(dir, parsed.parts.back());
  }
  return parsed;
}

// An empty path, or a bare "C:", gives the drive's current directory.
std::optional<std::string> FileSystem::HostPath(std::string_view path) const {
  const auto parsed = Parse(path);
  if (!parsed) return std::nullopt;
  std::string host = DriveRoot(parsed->drive);
  for (const auto& part : parsed->parts) host = Join(host, part);
  return host;
}

std::string FileSystem::CurrentHostDirectory(int drive) const {
  if (!DriveExists(drive)) return {};
  return current_[drive];
}

std::string FileSystem::CurrentDirectoryName() const {
  const std::string root = DriveRoot(current_drive_);
  const std::string& dir = current_[current_drive_];
  // Drive 2 gives 'C'. At the root the result is "C:\"; separators go only between parts, so none
  // trails.
  std::string name(1, static_cast<char>('A' + current_drive_));
  name += ":\\";
  const std::string below = dir.size() > root.size() ? dir.substr(root.size()) : "";
  bool first = true;
  for (const auto& part : Split(below)) {
    if (!first) name += '\\';
    name += part;
    first = false;
  }
  return name;
}
