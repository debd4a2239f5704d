// The platform of the unit tests: scripted lines, keys and serial peer, a
// captured screen, speaker and printer, and a virtual clock that moves only
// when the program waits. Files are real, inside a folder the test chooses.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas_pixels.h"
#include "platform/platform.h"
#include "platform/transcript.h"

class FakeClock;

class FakeConsole : public Console {
 public:
  explicit FakeConsole(FakeClock& clock) : clock_(clock) {}
  bool LineMode() const override { return line_mode; }
  std::optional<std::string> ReadLine() override;
  std::optional<Key> PollKey() override;
  // A piped console's lines and keys are one stream: it ends when both do.
  bool Ended() const override { return hung_up || (keys.empty() && (!line_mode || lines.empty())); }
  void Written(std::uint8_t ch) override { transcript.Written(ch); }
  void WrittenRun(const std::uint8_t* chars, std::size_t count) override { transcript.WrittenRun(chars, count); }
  void RowChanged() override { transcript.RowChanged(); }
  void Cleared() override { transcript.Cleared(); }
  void Scrolled(bool up) override { transcript.Scrolled(up); }
  void Bell() override { ++bells; }
  void CursorShape(bool block) override { block_cursor = block; }
  void Present(const CellArray& cells, int cursor_col, int cursor_row) override;
  void HandOver() override { ++handovers; }
  void AwaitReturn() override { ++return_waits; }
  void TakeBack() override { ++takebacks; }
  // The first Ctrl-C among the keys come due, or a hang-up.
  bool TakeInterrupt() override;
  bool HungUp() const override { return hung_up; }
  void Waiting(KeyUse use) override { key_use = use; }

  // A key that becomes available at virtual time at_ms.
  void PushKey(Key k, std::int64_t at_ms = 0) { keys.push_back({at_ms, k}); }
  std::int64_t NextKeyTime() const { return keys.empty() ? -1 : keys.front().at_ms; }

  struct TimedKey {
    std::int64_t at_ms;
    Key key;
  };
  bool line_mode = true;
  std::deque<std::string> lines;
  std::deque<TimedKey> keys;
  Transcript transcript;
  int bells = 0;
  int presents = 0;
  int handovers = 0, return_waits = 0, takebacks = 0;
  bool block_cursor = false;
  CellArray shown{};
  // Called with each frame presented, for tests that follow the screen over time.
  std::function<void(const CellArray&)> on_present;
  bool hung_up = false;
  KeyUse key_use = KeyUse::Keys;  // of the wait in progress
  int interrupt_looks = 0;        // calls of TakeInterrupt

 private:
  FakeClock& clock_;
};

// A canvas in memory: the pixels as drawn (texts in the stroked font), and
// every operation but the pixel reads as a line of text ("line 0 0 9 9",
// "text 8 16 HELLO", "put 3 4 15").
class FakeCanvas : public GraphicsCanvas {
 public:
  int DetectAdapter() override { return adapter; }
  Fault Open() override;
  void Close() override;
  void Line(int x1, int y1, int x2, int y2) override;
  void Text(int x, int y, std::string_view text) override;
  std::uint8_t GetPixel(int x, int y) override { return is_open ? pixels.Get(x, y) : 0; }
  void PutPixel(int x, int y, std::uint8_t color) override;
  void Save(CanvasPicture& picture) override;
  void Restore(const CanvasPicture& picture) override;
  void Show() override;

  bool can_open = true;  // false: a host that shows no graphics
  int adapter = kVgaAdapter;
  bool is_open = false;
  CanvasPixels pixels;
  std::vector<std::string> operations;
};

class FakeClock : public Clock {
 public:
  std::int64_t NowMs() override { return now_ms; }
  TimeOfDay Now() override;
  CalendarDate Today() override { return today; }
  void Delay(int ms) override { Advance(ms); }
  void Idle(int max_ms) override;
  Fault SetDate(const CalendarDate& d) override {
    if (!may_set) return Fault::Failed("The clock is not ours to set");
    today = d;
    return {};
  }
  Fault SetTime(const TimeOfDay& t) override;

  void Advance(std::int64_t ms);
  // Called whenever time moves, so scripted events come due.
  std::function<void()> on_advance;
  // The time of the next scripted event, -1 for none; Idle stops there.
  std::function<std::int64_t()> next_event;

  std::int64_t now_ms = 0;
  std::int64_t wall_offset_ms = 12 * 3600 * 1000;  // the wall clock starts at noon
  CalendarDate today{2026, 1, 1};
  bool may_set = true;  // false: setting the clock is not allowed, as on a POSIX run without permission
  int idles = 0;
};

class FakeSpeaker : public Speaker {
 public:
  explicit FakeSpeaker(FakeClock& clock) : clock_(clock) {}
  void Sound(int hz) override { tones.push_back({clock_.NowMs(), hz}); }
  void NoSound() override { tones.push_back({clock_.NowMs(), 0}); }
  struct Tone {
    std::int64_t at_ms;
    int hz;  // 0 for silence
  };
  std::vector<Tone> tones;

 private:
  FakeClock& clock_;
};

class FakePrinter : public Printer {
 public:
  Fault Print(std::uint8_t ch) override;
  bool fail = false;
  std::string printed;
};

class FakeProgramRunner : public ProgramRunner {
 public:
  Fault Run(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
          bool search) override;
  struct Call {
    std::string path;
    std::vector<std::string> args;
    std::string cwd;
    bool search;
  };
  std::vector<Call> calls;
  int result = 0;
};

// A scripted peer: bytes arrive at given virtual times, and a responder sees
// every byte the program sends.
class FakeSerialLine : public SerialLine {
 public:
  FakeSerialLine(ReceiveRing& ring, FakeClock& clock) : ring_(ring), clock_(clock) {}
  Fault Open(const std::string& spec, const LineFormat& format) override;
  void Apply(const LineFormat& f) override { format = f; }
  void Pause() override { filling = false; }
  void Close() override {
    state = LineState::Closed;
    filling = false;
  }
  LineState State() const override { return state; }
  void Send(std::uint8_t byte) override;
  // The responder sees the bytes of a block one by one.
  void SendBlock(const std::uint8_t* bytes, std::size_t count) override;
  void SendBreak() override { ++breaks; }
  void SetModemControl(bool dtr_on, bool rts_on) override { dtr = dtr_on; rts = rts_on; }
  ModemStatus Status() override { return modem; }
  Fault TakeNotice() override;
  // Bytes held back by a full ring move in at once, as the reader does when told.
  void NotifyRoom() override {
    ++room_notices;
    Deliver();
  }

  // Bytes that arrive at at_ms (now, when 0 or past).
  void Arrive(std::string_view bytes, std::int64_t at_ms = 0);
  void Deliver();  // moves due bytes into the ring while it fills
  std::int64_t NextArrivalTime() const { return arrivals.empty() ? -1 : arrivals.front().at_ms; }

  struct Arrival {
    std::int64_t at_ms;
    std::uint8_t byte;
  };
  std::deque<Arrival> arrivals;
  std::function<void(std::uint8_t)> responder;
  std::string sent;
  std::string open_failure;  // when set, Open fails with this message
  std::vector<std::string> notices;
  std::string spec;
  LineFormat format;
  ModemStatus modem;
  LineState state = LineState::Closed;  // a test may end or lose the line
  bool filling = false, dtr = true, rts = true;
  int opens = 0, breaks = 0;
  int writes = 0;  // calls of Send and SendBlock on the open line
  // The bytes the peer still takes from SendSome before it stops reading,
  // and when it reads again (-1: never); Send and SendBlock are not held up.
  std::size_t room = SIZE_MAX;
  std::int64_t reads_again_at_ms = -1;
  std::size_t SendSome(const std::uint8_t* bytes, std::size_t count) override;
  bool HasRoom() override;
  void WatchRoom(bool on) override { watching_room = on; }
  bool watching_room = false;
  int room_notices = 0;

 private:
  ReceiveRing& ring_;
  FakeClock& clock_;
};

class FakePlatform {
 public:
  // Files live under folder (drive C:'s current directory); drives A, B, D
  // are the folders given, if any.
  explicit FakePlatform(const std::string& folder, DriveMap drives = {});

  FakeClock clock;
  FakeConsole console{clock};
  FakeSpeaker speaker{clock};
  FakePrinter printer;
  FakeProgramRunner programs;
  ReceiveRing ring;
  FakeSerialLine serial{ring, clock};
  FakeCanvas canvas;
  FileSystem files;
  Platform platform;

  // Convenience: the transcript so far.
  const std::string& Output() const { return console.transcript.text(); }
};
