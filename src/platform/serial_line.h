// The serial line below the receive ring: a device, a TCP connection or a
// program on a pseudo-terminal, named by a SPEC. While it is open and not
// paused, received bytes go into the ring given at construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/fault.h"

struct LineFormat {
  int baud = 9600;
  std::uint8_t parity = 1;  // 0 Odd, 1 Even, 2 Mark, 3 None
};

struct ModemStatus {
  bool dsr = true;
  bool dcd = true;
};

enum class LineState {
  Closed,   // not opened, or it could not be
  Open,
  Waiting,  // the device or connection went away; it is reopened when it returns
  Ended,    // the program of a cmd: line exited; the next Open starts it again
};

class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // Opens spec, or keeps it when it is the one already open; either way the
  // format is applied and the ring fills again. No fault on success, else one
  // whose words name the port (its SPEC string) and why the line is closed.
  virtual Fault Open(const std::string& spec, const LineFormat& format) = 0;
  virtual void Apply(const LineFormat& format) = 0;
  // Stops the ring from filling; the device stays as it is.
  virtual void Pause() = 0;
  // Closes without hanging up.
  virtual void Close() = 0;
  virtual LineState State() const = 0;
  bool IsOpen() const { return State() == LineState::Open; }
  // Writes one byte as given; dropped while the line is closed.
  virtual void Send(std::uint8_t byte) = 0;
  // Writes the bytes as given in one piece, as far as the line takes it.
  virtual void SendBlock(const std::uint8_t* bytes, std::size_t count) = 0;
  // Writes what the line takes now, without waiting: how many bytes it took.
  // Bytes it can never take (the line closed or failed) count as taken.
  virtual std::size_t SendSome(const std::uint8_t* bytes, std::size_t count) {
    SendBlock(bytes, count);
    return count;
  }
  // Whether the line would take a byte now. While WatchRoom is on, room on
  // the line also ends the idle wait.
  virtual bool HasRoom() { return true; }
  virtual void WatchRoom(bool /*on*/) {}
  virtual void SendBreak() = 0;
  virtual void SetModemControl(bool dtr, bool rts) = 0;
  virtual ModemStatus Status() = 0;
  // A one-line notice about the line (vanished, back again, ended and why),
  // as a fault in those words, or none.
  virtual Fault TakeNotice() = 0;
  // The consumer took bytes from the ring: a reader held up by a full ring
  // may go on at once instead of at its next retry.
  virtual void NotifyRoom() {}

  // The packet layer's waits follow one another: the waiting thread may read
  // the line itself, which saves handing every answer from one thread to
  // another. Bytes that come while it does something else wait below the ring
  // until it looks again. Off for every other wait.
  virtual void ReadInWaits(bool /*on*/) {}
  // When the waiting thread reads the line: moves what has come into the ring
  // now, without waiting; how many bytes came.
  virtual std::size_t ReadArrived() { return 0; }
  // Before the next idle wait of a line wait: the characters of the packet
  // being read that are still to come for certain, and likely (the length of
  // the last one). The line need not look again before they can have come.
  virtual void ExpectChars(int /*certain*/, int /*likely*/) {}
};

// A device SPEC may end in "@SPEED" to pin the line's real speed: true with
// the path before it and the speed; false (path = spec, speed 0) without.
bool SplitPinnedSpeed(const std::string& spec, std::string& path, int& speed);
// The speed the line named by spec runs at: the pinned one, else baud.
int RealSpeed(const std::string& spec, int baud);
