// The serial line on Linux: a tty device (serial_device.h), a TCP connection
// (tcp_link.h) or a program on a pseudo-terminal (pty_program.h). A reader thread stands in for the receive interrupt: it
// only moves bytes into the ring; everything else runs on the foreground
// thread that calls the SerialLine operations.
//
// The reader reads, stores and wakes: it signals WakeFd() only while the
// foreground waits (between ArmWake and EndWait), once per wait, so a busy
// foreground finds the bytes in the ring and an idle one sleeps until a batch
// comes; when it reads again and wakes is ReadBatching's (read_batching.h).
//
// When the ring is full the reader keeps the bytes it holds and retries every
// 5 ms (or at once after NotifyRoom()), so a full ring costs about 200 wake-ups
// a second and never a byte. Emptying the ring is the consumer's business;
// Open does not flush it.
//
// cmd: runs the program without a shell; a name without '/' is looked up in
// PATH, on a pseudo-terminal that stands for a VT100's login line (its
// standard error on it too). The reader keeps the last lines the program
// wrote, which are reported with the exit status when the program ends.
// Sending waits for room in the kernel buffer, but gives the rest up after 2 s
// without progress, so a peer that stopped reading cannot freeze the program;
// SendSome does not wait, and whoever uses it waits for room in the idle wait.
//
// During a transfer the foreground reads the line itself (ReadInWaits): it
// holds the store, the reader parks on it, and each answer costs the one
// wake-up of the waiting thread instead of the reader's and then the
// foreground's. When it looks at the line is PacketPacing's: not before a
// packet foreseen can have come, only the keys are watched meanwhile. Any end or failure of the line hands it
// back to the reader, which reports it.
//
// A device that vanishes and a TCP connection that closes are waited for:
// the reader tries every second to reopen or reconnect with the settings in
// force, and the line is open again by itself.
//
// A device's termios is saved when it is opened and put back when the line
// closes; every change of format is read back, and what the device did not
// take is a notice.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/packet_pacing.h"
#include "platform/posix/pty_program.h"
#include "platform/posix/tcp_link.h"
#include "platform/receive_ring.h"
#include "platform/serial_line.h"

class PosixSerialLine : public SerialLine {
 public:
  explicit PosixSerialLine(ReceiveRing& ring);
  // A cmd: program started from now on is told that its terminal shows
  // UTF-8 (its locale), else that it shows ASCII.
  void ProgramsGetUtf8(bool on) { utf8_programs_ = on; }
  ~PosixSerialLine() override;
  PosixSerialLine(const PosixSerialLine&) = delete;
  PosixSerialLine& operator=(const PosixSerialLine&) = delete;

  Fault Open(const std::string& spec, const LineFormat& format) override {
    return Fault::IfAny(OpenLine(spec, format));
  }
  void Apply(const LineFormat& format) override;
  void Pause() override;
  void Close() override;
  LineState State() const override;
  void Send(std::uint8_t byte) override;
  void SendBlock(const std::uint8_t* bytes, std::size_t count) override;
  std::size_t SendSome(const std::uint8_t* bytes, std::size_t count) override;
  bool HasRoom() override;
  void WatchRoom(bool on) override { watch_room_ = on; }
  // The fd to poll for room while that is watched, else -1.
  int RoomFd();
  void SendBreak() override;
  void SetModemControl(bool dtr, bool rts) override;
  // A closed line has no modem lines up.
  ModemStatus Status() override;
  Fault TakeNotice() override { return Fault::IfAny(NextNotice()); }

  // The foreground is about to wait on WakeFd(), which becomes readable when
  // the reader stores bytes or posts a notice from now on. True when bytes
  // were stored since the last EndWait, so the wait is not to begin.
  bool ArmWake();
  int WakeFd() const { return wake_fd_; }
  // After the wait, whether WakeFd() ended it (fired) or not.
  void EndWait(bool fired);
  void NotifyRoom() override;
  void ReadInWaits(bool on) override;
  std::size_t ReadArrived() override;
  void ForeseeAnswer(int sent, int answer, int pause_ms) override;
  void ExpectRest(int chars) override;
  int PauseLeft(int ms) override;

  // The clock's wake source for the line, as PosixClock::WakeSource has it:
  // the microseconds until the packet awaited can be there (-1 now),
  // whether bytes are there already, the fd to poll, and after the wait.
  std::int64_t IdleDueUs();
  // Whether the foreground reads the line now (the reader parked for it).
  bool ForegroundReads() const { return Direct(); }
  bool IdleReady();
  int IdleFd();
  void IdleDone(bool fired);

  // The program started for a cmd: line, or -1.
  pid_t ChildPid() const { return child_; }

 private:
  enum class Kind { kNone, kDevice, kTcp, kCmd };

  // "" when it opened, else why not; the interface gives it as a fault.
  std::string OpenLine(const std::string& spec, const LineFormat& format);
  std::string NextNotice();
  std::string OpenDevice();
  std::string OpenTcp();
  std::string OpenCmd();
  // The opened device becomes the line's, its termios saved and the format
  // set; what the device did not take, or "".
  std::string AdoptDevice(int fd);
  std::string ApplyLocked();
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
  void PostNotice(const std::string& line);  // nothing for ""
  void Signal(int fd);
  void WakeWaiter();  // wakes the foreground if it waits for line data
  bool WaitControl(int timeout_ms);
  void ReapChild();
  // The foreground reads the line now.
  bool Direct() const;
  // woken: the line's own poll ended the idle wait just before.
  std::size_t ReadDirect(bool woken);
  // The line failed under the foreground's read: the reader takes it back.
  void HandBack();

  ReceiveRing& ring_;
  int wake_fd_ = -1;
  int control_fd_ = -1;  // stop, resume and room for the reader

  std::mutex mu_;  // fd_, is_tty_ and format_ while the reader may swap the device
  int fd_ = -1;
  bool is_tty_ = false;
  bool is_pty_ = false;      // a device that is a pty's slave: no frame of its own
  termios saved_termios_{};  // the device's own, at open
  LineFormat format_;

  // Foreground only, fixed while the reader runs.
  bool watch_room_ = false;
  std::string spec_;
  bool utf8_programs_ = false;
  Kind kind_ = Kind::kNone;
  std::string path_;
  int pinned_speed_ = 0;
  pid_t child_ = -1;
  std::vector<TcpAddress> addresses_;
  std::thread reader_;

  // The reader's while it runs.
  int error_fd_ = -1;  // the program's standard error
  int pid_fd_ = -1;    // readable once the program has exited; -1 where unsupported
  ProgramErrorTail error_tail_;
  std::atomic<bool> child_reaped_{false};

  std::atomic<LineState> state_{LineState::Closed};
  std::atomic<bool> paused_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> waiting_for_room_{false};
  std::atomic<bool> waiting_{false};       // the foreground is armed; cleared by whoever signals
  std::atomic<std::uint32_t> stored_{0};   // batches the reader stored
  std::uint32_t seen_ = 0;                 // the foreground's: stored_ at the end of its last wait

  // Held by whoever stores into the ring: the reader for a batch, the
  // foreground all the while it reads the line itself (the reader waits on it
  // then, and Pause waits for a batch to end). With it go the bytes the
  // reader read and the ring had no room for yet: whoever stores next
  // stores them first.
  std::mutex store_mu_;
  std::array<std::uint8_t, 4096> held_{};
  std::size_t held_pos_ = 0, held_len_ = 0;

  // The foreground's, for reading the line itself.
  bool holding_ = false;         // it holds store_mu_ and reads the line
  bool direct_blocked_ = false;  // handed back after a failure: not again on this line
  bool idle_direct_ = false;     // the mode of the idle wait in progress
  bool idle_planned_ = false;    // that wait does not watch the line: what is awaited cannot be there yet
  PacketPacing pacing_{0};

  std::mutex notice_mu_;
  std::deque<std::string> notices_;
};
