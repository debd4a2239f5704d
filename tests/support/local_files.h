// Helpers for the tests of the local file commands: a session with drives
// B: and D: beside C:, transcript lines, and file times set to a known moment.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "interp/session.h"
#include "platform/fake/fake_platform.h"
#include "temp_dir.h"

// Drive C: is the root with its current directory in dir; B: and D: are folders.
struct DriveSession {
  TempDir dir, b, d;
  FakePlatform fake{dir.path(), DriveMap{{"", b.path(), "", d.path()}}};
  Session session{fake.platform};

  const std::string& Output() const { return fake.Output(); }
  std::string Row(int row) const {
    std::string out;
    for (int c = 1; c <= kScreenColumns; ++c) out += static_cast<char>(session.screen.At(c, row).ch);
    return out;
  }
};

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The modification time of path as a local date and time.
inline bool SetFileTime(const std::string& path, int year, int month, int day, int hour, int minute,
                        int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  const std::time_t when = std::mktime(&tm);
  const timespec times[2] = {{when, 0}, {when, 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}
