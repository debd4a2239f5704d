#include "app/posix_platform.h"

#include <cstdlib>
#include <filesystem>

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

namespace {

DriveMap DrivesFromEnvironment() {
  DriveMap d;
  d.folders[0] = EnvOr("ZVKERMIT_DRIVE_A", "");
  d.folders[1] = EnvOr("ZVKERMIT_DRIVE_B", "");
  d.folders[3] = EnvOr("ZVKERMIT_DRIVE_D", "");
  return d;
}

std::string StartDirectory() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::current_path(ec);
  return ec ? std::string("/") : p.string();
}

}  // namespace

PosixPlatform::PosixPlatform(std::array<std::string, 2> port_specs,
                             std::vector<std::string> arguments)
    : clock_(EnvOr("ZVKERMIT_SET_CLOCK", "") == "1"),
      speaker_(console_),
      printer_(EnvOr("ZVKERMIT_PRINTER", "KERMIT.PRN")),
      files_(DrivesFromEnvironment(), StartDirectory()),
      serial_(ring_),
      platform_{console_, clock_,  speaker_, printer_, files_, programs_, serial_, ring_,
                std::move(port_specs), std::move(arguments)} {
  clock_.AddWakeSource({[this] { return console_.InputFd(); },
                        [this] { return console_.InputPending(); }, nullptr});
  clock_.AddWakeSource({[this] { return serial_.WakeFd(); }, nullptr,
                        [this] { serial_.DrainWake(); }});
}
