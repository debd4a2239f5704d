// The serial line on Linux: a tty device, a TCP connection or a program on a
// pseudo-terminal. A reader thread stands in for the receive interrupt: it
// only moves bytes into the ring and signals WakeFd(); everything else runs
// on the foreground thread that calls the SerialLine operations.
//
// When the ring is full the reader keeps the bytes it holds and retries every
// 5 ms (or at once after NotifyRoom()), so a full ring costs about 200 wake-ups
// a second and never a byte. Emptying the ring is the consumer's business;
// Open does not flush it.
//
// cmd: runs the program with execv, no shell; a name without '/' is looked up
// in PATH before the fork. Send waits for room in the kernel buffer, but gives
// the byte up after 2 s without progress, so a peer that stopped reading
// cannot freeze the program.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "machine/receive_ring.h"
#include "platform/serial_line.h"

class PosixSerialLine : public SerialLine {
 public:
  explicit PosixSerialLine(ReceiveRing& ring);
  ~PosixSerialLine() override;
  PosixSerialLine(const PosixSerialLine&) = delete;
  PosixSerialLine& operator=(const PosixSerialLine&) = delete;

  std::string Open(const std::string& spec, const LineFormat& format) override;
  void Apply(const LineFormat& format) override;
  void Pause() override;
  void Close() override;
  bool IsOpen() const override;
  void Send(std::uint8_t byte) override;
  void SendBreak() override;
  void SetModemControl(bool dtr, bool rts) override;
  // A closed line has no modem lines up.
  ModemStatus Status() override;
  std::string TakeNotice() override;

  // Readable after the reader stored bytes or posted a notice.
  int WakeFd() const { return wake_fd_; }
  void DrainWake();
  // The consumer made room in a full ring; optional, the reader retries anyway.
  void NotifyRoom();

  // The program started for a cmd: line, or -1.
  pid_t ChildPid() const { return child_; }

 private:
  enum class Kind { kNone, kDevice, kTcp, kCmd };
  enum class State { kClosed, kOpen, kLost, kEnded };

  std::string OpenDevice();
  std::string OpenTcp();
  std::string OpenCmd();
  // The device path and pinned speed again, with the current format; -1 on failure.
  int ReopenDevice(int* error);
  void ApplyLocked();
  void ReaderLoop();
  // False when the reader should stop.
  bool WaitForDevice();
  void LineFailed(int fd);
  void PostNotice(std::string text);
  void Signal(int fd);
  bool WaitControl(int timeout_ms);
  void ReapChild();

  ReceiveRing& ring_;
  int wake_fd_ = -1;
  int control_fd_ = -1;  // stop, resume and room for the reader

  std::mutex mu_;  // fd_, is_tty_ and format_ while the reader may swap the device
  int fd_ = -1;
  bool is_tty_ = false;
  LineFormat format_;

  // Foreground only, fixed while the reader runs.
  std::string spec_;
  Kind kind_ = Kind::kNone;
  std::string path_;
  int pinned_speed_ = 0;
  pid_t child_ = -1;
  std::thread reader_;

  std::atomic<State> state_{State::kClosed};
  std::atomic<bool> paused_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> waiting_for_room_{false};
  std::mutex store_mu_;  // held by the reader while it reads and stores; Pause waits on it

  std::mutex notice_mu_;
  std::deque<std::string> notices_;
};

// The one-line message for a device that could not be opened or locked.
// err is the errno of open() or, for a lock refused, EWOULDBLOCK.
std::string DescribePortError(const std::string& spec, const std::string& path, int err);

// Raw mode with the format's frame and speed (a pinned speed wins when not 0),
// without flow control; the rest of t is kept.
void MakeLineTermios(termios* t, const LineFormat& format, int pinned_speed);
