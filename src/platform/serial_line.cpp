/*
 * Splits a pinned speed off a device spec and lets it override the caller's baud.
 */
#include "platform/serial_line.h"

#include <cstdlib>

namespace {

bool StartsWith(const std::string& text, const char* head) { return text.rfind(head, 0) == 0; }

}  // namespace

bool SplitPinnedSpeed(const std::string& spec, std::string& path, int& speed) {
  path = spec;
  speed = 0;
  if (StartsWith(spec, "tcp:") || StartsWith(spec, "cmd:")) return false;
  std::size_t at = spec.rfind('@');
  // At most eight digits after the '@', so atoi cannot overflow: "/dev/ttyS0@9600" gives 9600,
  // while "dev@" and "dev@9x" stay whole.
  if (at == std::string::npos || at + 1 >= spec.size() || spec.size() - at > 9 ||
      spec.find_first_not_of("0123456789", at + 1) != std::string::npos) {
    return false;
  }
  path = spec.substr(0, at);
  speed = std::atoi(spec.c_str() + at + 1);
  return true;
}

int RealSpeed(const std::string& spec, int baud) {
  std::string path;
  int speed = 0;
  return SplitPinnedSpeed(spec, path, speed) ? speed : baud;
}
