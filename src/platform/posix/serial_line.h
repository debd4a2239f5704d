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
// in PATH before the fork. Its standard error is a pipe the reader drains into
// the ring as well (the line shows it as a terminal would) while it keeps the
// last lines, which are reported with the exit status when the program ends.
// Send waits for room in the kernel buffer, but gives the byte up after 2 s
// without progress, so a peer that stopped reading cannot freeze the program.
//
// A device that vanishes and a TCP connection that closes are waited for:
// the reader tries every second to reopen or reconnect with the settings in
// force, and the line is open again by itself.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/receive_ring.h"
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
  LineState State() const override;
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

  struct TcpAddress {
    int family = 0, socktype = 0, protocol = 0;
    sockaddr_storage addr{};
    socklen_t len = 0;
  };

  // The last lines the program of a cmd: line wrote on its standard error.
  class ErrorTail {
   public:
    void Add(const std::uint8_t* bytes, std::size_t n);
    std::vector<std::string> Lines() const;
    void Clear();

   private:
    void EndLine();
    std::deque<std::string> lines_;
    std::string partial_;
  };

  std::string OpenDevice();
  std::string OpenTcp();
  std::string OpenCmd();
  // The device path and pinned speed again, with the current format; -1 on failure.
  int ReopenDevice(int* error);
  // A new connection to the address of the open; -1 when nobody answers.
  int Reconnect();
  void ApplyLocked();
  void ReaderLoop();
  // False when the reader should stop.
  bool WaitForReturn();
  // The device or connection went away: the line waits for it.
  void LineLost(int fd);
  // The program of a cmd: line is gone, and what it wrote has come.
  void ProgramEnded();
  std::string LostText() const;
  // The notices and the state that goes with them, seen together by the foreground.
  void PostNotices(const std::vector<std::string>& lines, LineState state);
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
  std::vector<TcpAddress> addresses_;
  std::thread reader_;

  // The reader's while it runs.
  int error_fd_ = -1;  // the program's standard error
  int pid_fd_ = -1;    // readable once the program has exited; -1 where unsupported
  ErrorTail error_tail_;
  std::atomic<bool> child_reaped_{false};

  std::atomic<LineState> state_{LineState::Closed};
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
