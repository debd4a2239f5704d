/*
 * Opens and configures tty devices for a serial line through termios. A caller gets a locked
 * descriptor from OpenLockedDevice, saves the device's termios, then calls ApplyLineFormat, which
 * builds the settings with MakeLineTermios and compares what the device kept. RestoreTermios ends
 * that sequence with the saved copy. Nothing here keeps state between calls, and speeds outside
 * one table are unsupported.
 */
#include "platform/posix/serial_device.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

struct SpeedCode {
  int baud;
  speed_t code;
};
constexpr SpeedCode kSpeeds[] = {
    {50, B50},         {75, B75},           {110, B110},         {134, B134},
    {150, B150},       {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},     {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},     {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// Writes code only on a match, so a caller must not use it after false.
bool SpeedFor(int baud, speed_t* code) {
  for (const SpeedCode& s : kSpeeds) {
    if (s.baud == baud) {
      *code = s.code;
      return true;
    }
  }
  return false;
}

std::string GroupOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "";
  std::vector<char> buf(4096);
  group g{};
  group* found = nullptr;
  // An unknown gid returns 0 with found left null, so both are checked.
  if (getgrgid_r(st.st_gid, &g, buf.data(), buf.size(), &found) != 0 || found == nullptr) {
    return "";
  }
  // gr_name points into buf; the returned string copies it before buf is destroyed.
  return found->gr_name;
}

}  // namespace

int OpenLockedDevice(const std::string& path, int* error) {
  // O_NONBLOCK stays: the reader and Send both poll, and open must not wait for carrier.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *error = errno;
    close(fd);
    return -1;
  }
  return fd;
}

bool SupportedSpeed(int baud) {
  speed_t unused;
  return SpeedFor(baud, &unused);
}

std::string DescribePortError(const std::string& spec, const std::string& path, int err) {
  std::string head = "Port " + spec + ": ";
  if (err == EWOULDBLOCK) return head + "in use by another program";
  if (err == EACCES || err == EPERM) {
    std::string group = GroupOf(path);
    return head + "permission denied; you may need to be in the group " +
           (group.empty() ? std::string("that owns the device") : "'" + group + "'");
  }
  return head + std::strerror(err);
}

void MakeLineTermios(termios* t, const LineFormat& format, int pinned_speed) {
  // Goes first because it also sets CS8 and clears PARENB, which would undo the frame chosen
  // below.
  cfmakeraw(t);
  // No flow control of any kind: the line protocols are the program's own.
  t->c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY | INPCK);
  // CSIZE is a field, not a flag: CS7 OR-ed onto a leftover CS8 would still read as CS8.
  t->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CRTSCTS | CSTOPB);
  t->c_cflag |= CREAD | CLOCAL;
  switch (format.parity) {
    case 0:
      t->c_cflag |= CS7 | PARENB | PARODD;
      break;
    case 1:
      t->c_cflag |= CS7 | PARENB;
      break;
    case 2:
      // CMSPAR with PARODD holds the parity bit at 1 (mark parity).
      t->c_cflag |= CS7 | PARENB | CMSPAR | PARODD;
      break;
    default:
      t->c_cflag |= CS8;
      break;
  }
  // With VMIN 0 an empty read could return 0, which the reader takes for a lost line, instead of
  // failing with EAGAIN.
  t->c_cc[VMIN] = 1;
  t->c_cc[VTIME] = 0;
  speed_t speed;
  // Pinned 9600 with format.baud 1200 gives 9600; an unlisted speed leaves the speeds already in
  // t.
  if (SpeedFor(pinned_speed != 0 ? pinned_speed : format.baud, &speed)) {
    cfsetispeed(t, speed);
    cfsetospeed(t, speed);
  }
}

std::string ApplyLineFormat(int fd, const LineFormat& format, int pinned_speed) {
  termios t{};
  // A failed tcgetattr also gives "", so an empty result does not prove that the format was set.
  if (tcgetattr(fd, &t) != 0) return "";
  MakeLineTermios(&t, format, pinned_speed);
  tcsetattr(fd, TCSANOW, &t);
  // tcsetattr succeeds when the device took any part of the change.
  termios now{};
  if (tcgetattr(fd, &now) != 0) return "";
  // Only the first difference is named: speed, then character size, then parity.
  if (cfgetospeed(&now) != cfgetospeed(&t) || cfgetispeed(&now) != cfgetispeed(&t)) return "the speed";
  if ((now.c_cflag & CSIZE) != (t.c_cflag & CSIZE)) return "the character size";
  const tcflag_t parity = PARENB | PARODD | CMSPAR;
  if ((now.c_cflag & parity) != (t.c_cflag & parity)) return "the parity";
  return "";
}

bool IsPseudoTerminal(int fd) {
  // Linux gives Unix98 pty slaves the major numbers 136 to 143.
  constexpr unsigned kPtySlaveMajorFirst = 136, kPtySlaveMajorLast = 143;
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= kPtySlaveMajorFirst &&
         major(st.st_rdev) <= kPtySlaveMajorLast;
}

void RestoreTermios(int fd, const termios& saved) {
  termios t = saved;
  t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  tcsetattr(fd, TCSANOW, &t);
}
