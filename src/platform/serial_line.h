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
  // The packet layer's hints for its waits, given once a packet (a line that
  // does not read in waits ignores them). After writing a packet: sent
  // characters went out, an answer of about answer characters is awaited,
  // and pause_ms pass before the next packet; the line need not be looked at
  // before the answer can have come, and the pause may be slept in the same wait.
  virtual void ForeseeAnswer(int /*sent*/, int /*answer*/, int /*pause_ms*/) {}
  // The header of the packet being read says how many characters are still
  // to come, those in the ring included; 0 when it is whole.
  virtual void ExpectRest(int /*chars*/) {}
  // Of a pause of ms before the next packet, the milliseconds still to wait:
  // what the waits since the last ForeseeAnswer slept of it is not slept again.
  virtual int PauseLeft(int ms) { return ms; }
};

// A device SPEC may end in "@SPEED" to pin the line's real speed: true with
// the path before it and the speed; false (path = spec, speed 0) without.
bool SplitPinnedSpeed(const std::string& spec, std::string& path, int& speed);
// The speed the line named by spec runs at: the pinned one, else baud.
int RealSpeed(const std::string& spec, int baud);
