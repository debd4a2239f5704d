// The tty device of a serial line: opened locked, its termios saved at open,
// the line format set and read back, and put back as it was at the end.
#pragma once

#include <termios.h>

#include <string>

#include "platform/serial_line.h"

// The device at path, opened non-blocking and locked (flock); -1 with
// *error set to the errno, EWOULDBLOCK when another program holds the lock.
int OpenLockedDevice(const std::string& path, int* error);

bool SupportedSpeed(int baud);

// The one-line message for a device that could not be opened or locked.
// err is the errno of open() or, for a lock refused, EWOULDBLOCK.
std::string DescribePortError(const std::string& spec, const std::string& path, int err);

// Raw mode with the format's frame and speed (a pinned speed wins when not 0),
// without flow control; the rest of t is kept.
void MakeLineTermios(termios* t, const LineFormat& format, int pinned_speed);

// Sets the line format on the tty fd and reads it back: "" when the device
// took it, else what it kept of its own ("the speed", "the parity", ...).
std::string ApplyLineFormat(int fd, const LineFormat& format, int pinned_speed);

// A pseudo-terminal's slave: it keeps a frame of its own (8 bits, no
// parity), and the format is a no-op there.
bool IsPseudoTerminal(int fd);

// Puts back the termios saved at open, but without HUPCL: the last close
// then leaves DTR, and so the modem's call, as it is.
void RestoreTermios(int fd, const termios& saved);
