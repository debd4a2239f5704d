#include "machine/serial_port.h"

#include <algorithm>

#include "machine/keyboard.h"
#include "machine/wait.h"
#include "platform/file_system.h"

namespace {

LineFormat FormatOf(const Settings& st) {
  return LineFormat{st.BaudRate, st.Parity};
}

const std::string& SpecOf(Machine& s) {
  return s.platform.port_specs[s.settings.ComPort ? 0 : 1];
}

std::string StateText(Machine& s) {
  switch (s.platform.serial.State()) {
    case LineState::Open: return "open";
    case LineState::Waiting:
      return SpecOf(s).rfind("tcp:", 0) == 0 ? "waiting to reconnect" : "waiting for its device";
    case LineState::Ended: return "closed, its program has ended";
    case LineState::Closed: break;
  }
  return "closed";
}

void RisingTone(Machine& s) {
  for (int i = 1; i <= 50; ++i) {
    s.platform.speaker.Sound(i * 100);
    s.platform.clock.Delay(5);
  }
}

// Waits up to ms for a key; true when it was Esc or Ctrl-C, or when the
// keyboard has ended and so no key can come.
bool WaitAbandoned(Machine& s, int ms) {
  Clock& clock = s.platform.clock;
  const std::int64_t until = clock.NowMs() + ms;
  WaitRequest r;
  r.keys = WaitKeys::Any;
  for (;;) {
    r.ms = static_cast<int>(std::max<std::int64_t>(until - clock.NowMs(), 0));
    WaitResult got = WaitFor(s, r);
    if (got.outcome == WaitOutcome::TimedOut) return false;
    if (got.outcome == WaitOutcome::Ended || got.key.ch == 27 || got.key.ch == 3) return true;
  }
}

}  // namespace

void SerialInit(Machine& s) {
  InitSerialDefaults(s.settings);
  OpenSerialPort(s);
  s.serial.WaitForModem = true;
}

void OpenSerialPort(Machine& s) {
  SerialLine& line = s.platform.serial;
  bool was_open = line.IsOpen();
  line.Pause();  // the ring is reset only while nothing fills it
  s.platform.ring.Reset();
  const Fault failure = line.Open(SpecOf(s), FormatOf(s.settings));
  // Say so only when the outcome changes, not after every SET word; a program
  // started again is news, though it opens as before.
  std::string outcome = SpecOf(s) + '\n' + failure.text + '\n' + StateText(s);
  if (outcome == s.serial.last_open_outcome && (was_open || !line.IsOpen())) return;
  s.serial.last_open_outcome = outcome;
  ReportFault(s, failure);
  WriteLn(s, std::string("Port ") + (s.settings.ComPort ? "One" : "Two") + ": " + LineSummary(s));
}

void SetLineParameters(Machine& s) { s.platform.serial.Apply(FormatOf(s.settings)); }

void RestoreSerialPort(Machine& s) { s.platform.serial.Pause(); }

void CloseSerialPort(Machine& s) { s.platform.serial.Close(); }

bool GetChar(Machine& s, std::uint8_t& ch) {
  std::uint8_t raw = 0;
  if (!GetChar8(s, raw)) return false;
  ch = raw & 0x7F;
  return true;
}

bool GetChar8(Machine& s, std::uint8_t& ch) {
  std::uint8_t raw = 0;
  // Where the waiting thread reads the line itself, what has come below the
  // ring counts as waiting in it.
  if (!s.platform.ring.Take(raw) && !(s.platform.serial.ReadArrived() > 0 && s.platform.ring.Take(raw)))
    return false;
  ch = raw;
  // Only the take that leaves a full ring one short can have a reader waiting.
  if (s.platform.ring.Count() >= ReceiveRing::kCapacity - 1) s.platform.serial.NotifyRoom();
  if (s.settings.Logging) {
    // Written out whenever the ring runs dry, so a full disk shows while the
    // line is still talking rather than at the close.
    Fault r = s.LogFile.WriteChar(static_cast<char>(raw & 0x7F));
    if (!r && s.platform.ring.Count() == 0) r = s.LogFile.Flush();
    if (r) {
      WriteLn(s, " Disk is Full - logging teminated");
      s.settings.Logging = 0;
      s.LogFile.Close();
    }
  }
  return true;
}

std::size_t GetChars(Machine& s, std::uint8_t* buffer, std::size_t max, std::uint8_t stop1, std::uint8_t stop2,
                     bool eight_bit) {
  const std::uint8_t mask = eight_bit ? 0xFF : 0x7F;
  if (s.settings.Logging) {  // the log takes them one at a time
    std::size_t n = 0;
    while (n < max && GetChar8(s, buffer[n])) {
      buffer[n] &= mask;
      if (buffer[n] == stop1 || buffer[n] == stop2) return n + 1;
      ++n;
    }
    return n;
  }
  const std::size_t n = s.platform.ring.TakeUntil(buffer, max, [&](std::uint8_t& c) {
    c &= mask;
    return c == stop1 || c == stop2;
  });
  if (n > 0) s.platform.serial.NotifyRoom();
  return n;
}

void SendChar(Machine& s, std::uint8_t ch) { s.platform.serial.Send(ch & 0x7F); }

bool SendCharOrCtrlC(Machine& s, std::uint8_t ch) {
  const std::uint8_t byte = ch & 0x7F;
  while (s.platform.serial.SendSome(&byte, 1) == 0) {
    WaitRequest r;
    r.room = true;
    r.ctrl_c = true;
    if (WaitFor(s, r).outcome != WaitOutcome::Room) return false;  // a Ctrl-C or a hang-up
  }
  return true;
}

void SendChar8(Machine& s, std::uint8_t ch) {
  if (s.settings.Parity != kParityNone) ch &= 0x7F;
  s.platform.serial.Send(ch);
}

void SendChars8(Machine& s, std::uint8_t* chars, std::size_t count) {
  if (s.settings.Parity != kParityNone)
    for (std::size_t i = 0; i < count; ++i) chars[i] &= 0x7F;
  s.platform.serial.SendBlock(chars, count);
}

std::uint16_t RingCount(Machine& s) { return s.platform.ring.Count(); }

void FlushRing(Machine& s) { s.platform.ring.Flush(); }

void SendLineBreak(Machine& s) {
  GotoXY(s.screen, 1, 24);
  Write(s, " *** BREAK *** \a");
  PresentScreen(s.screen);
  s.platform.serial.SendBreak();
  s.platform.clock.Delay(100);
}

void ModemConnect(Machine& s) {
  SerialLine& line = s.platform.serial;
  while (!line.Status().dsr && s.serial.WaitForModem) {
    WriteLn(s, "  Please connect your modem ");
    PresentScreen(s.screen);
    s.platform.clock.Delay(1000);
    std::uint8_t ch = 0, scan = 0;
    if (GetKey(s, ch, scan)) s.serial.WaitForModem = ch != ' ';
  }
  line.SetModemControl(true, true);
  s.serial.Connected = true;
  if (s.settings.Audio) RisingTone(s);
  s.platform.speaker.NoSound();
  WriteLn(s, "  Connection completed ");
}

bool WaitForCaller(Machine& s) {
  SerialLine& line = s.platform.serial;
  if (!line.Status().dcd) line.SetModemControl(true, false);
  ClearWindow(s.screen);
  GotoXY(s.screen, 10, 10);
  Write(s, " Waiting for someone to connect  ");
  for (int counter = 0; !line.Status().dcd; ++counter) {
    GotoXY(s.screen, 44, 10);
    Write(s, std::to_string(counter));
    if (WaitAbandoned(s, 1000)) {
      line.SetModemControl(true, true);
      WriteLn(s);
      WriteLn(s, "  Waiting abandoned ");
      return false;
    }
  }
  line.SetModemControl(true, true);
  WriteLn(s, "  Answer completed ");
  return true;
}

void ShowLineNotices(Machine& s) {
  // Each change of the line is told once: a line that stays ended is not
  // told again after every command that finds it so.
  for (Fault n = s.platform.serial.TakeNotice(); n; n = s.platform.serial.TakeNotice()) ReportFault(s, n);
}

bool LineCanDeliver(Machine& s) {
  // What the line brought before its end is still read.
  return s.platform.serial.IsOpen() || s.platform.ring.Count() > 0;
}

std::string LineSummary(Machine& s) {
  const std::string& spec = SpecOf(s);
  return spec + " at " + std::to_string(RealSpeed(spec, s.settings.BaudRate)) + " baud, " + StateText(s);
}

void ReopenClosedLine(Machine& s) {
  LineState state = s.platform.serial.State();
  if (state == LineState::Closed || state == LineState::Ended) OpenSerialPort(s);
}
