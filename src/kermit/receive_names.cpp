/*
 * Reduces a peer's file name to a bare last component, and separately probes the disk for a free
 * variant, working on a copy so that failure leaves the caller's name alone.
 */
#include "kermit/receive_names.h"

#include <string>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

bool Taken(const FileSystem& files, std::string_view directory, const Text& name) {
  std::string path(directory);
  path += name.view();
  return files.Exists(path);
}

void AddAmpersand(Text& name) {
  std::string n = name.str();
  std::size_t dot = n.find('.');
  std::size_t at = dot == std::string::npos ? 0 : dot;
  n.insert(at, 1, '&');
  dot = n.find('.');
  // "longname.txt" becomes "longname&.txt", then "longnam&.txt": the character before the first
  // "&" goes, so earlier ampersands survive and each round gives a new name.
  if (dot != std::string::npos && dot > 8) {
    std::size_t amp = n.find('&');
    if (amp > 0) n.erase(amp - 1, 1);
  }
  name = n;
}

}  // namespace

Text SafeFileName(std::string_view name) {
  std::size_t start = name.size();
  while (start > 0 && !IsSeparator(name[start - 1])) --start;
  std::string out;
  bool usable = false;
  for (char c : name.substr(start)) {
    // Where char is signed, bytes above 127 would be negative and dropped as control characters.
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) continue;
    out += c;
    if (c != '.' && c != ' ') usable = true;
  }
  if (!usable) return Text(kFallbackFileName);
  return Text(out);
}

bool MakeUniqueName(const FileSystem& files, std::string_view directory, Text& name) {
  Text candidate = name;
  // The eighth variant is still tested before giving up.
  for (int tries = 0; Taken(files, directory, candidate); ++tries) {
    if (tries == kUniqueNameTries) return false;
    AddAmpersand(candidate);
  }
  name = candidate;
  return true;
}
