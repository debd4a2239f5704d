#include "interp/script_commands.h"

#include <algorithm>

#include "base/text_utils.h"
#include "machine/keyboard.h"
#include "machine/serial_port.h"
#include "machine/wait.h"

namespace {

constexpr int kCharsBetweenLooks = 256;

}  // namespace

std::uint16_t ScriptNumber(std::string_view word) {
  const NumberWord parts = SplitNumberWord(word);
  if (parts.digits.empty()) return 0;
  std::uint32_t n = 0;
  for (char c : parts.digits) {
    const int d = DigitValue(c);
    if (d < 0 || static_cast<unsigned>(d) >= parts.base) return 0;
    n = (n * parts.base + static_cast<unsigned>(d)) & 0xFFFF;
  }
  if (parts.negative) n = (0x10000 - n) & 0xFFFF;
  return static_cast<std::uint16_t>(n);
}

void InputCommand(Session& s, Text& line) {
  const int seconds = static_cast<std::int16_t>(ScriptNumber(FirstWord(line).view()));
  const Text wanted = line;  // further blanks belong to it
  line.Clear();
  if (wanted.empty()) return;
  Clock& clock = s.platform.clock;
  // The wait ends once more than `seconds` whole seconds of the monotonic
  // clock have passed, however long that is and whatever the time of day does.
  const std::int64_t end_ms = (clock.NowMs() / 1000 + seconds + 1) * 1000;
  // What already waits in the ring takes part whatever the time-out; after
  // it the time-out is also looked at between characters, so a host that
  // never stops sending cannot hold the script beyond it.
  int backlog = RingCount(s);
  std::size_t matched = 0;
  bool timed_out = false;
  int unwatched = 0;  // characters since the keyboard was last looked at
  while (matched < wanted.size()) {
    const std::int64_t left = end_ms - clock.NowMs();
    if (backlog <= 0 && left <= 0) {
      timed_out = true;
      break;
    }
    WaitRequest r;
    r.line = true;
    r.ms = static_cast<int>(std::clamp<std::int64_t>(left, 0, 1 << 30));
    r.ctrl_c = true;
    WaitResult got = WaitFor(s, r);
    if (got.outcome == WaitOutcome::Ended) {  // the line can bring nothing more
      timed_out = true;
      break;
    }
    if (got.outcome == WaitOutcome::Interrupted) {
      s.interrupted = true;
      return;
    }
    if (got.outcome != WaitOutcome::LineChar) {
      backlog = 0;
      continue;
    }
    // The wait looks at the keyboard only when the line is quiet; a host
    // that never stops sending is looked through now and then.
    if (++unwatched == kCharsBetweenLooks) {
      unwatched = 0;
      if (TakeCtrlC(s)) {
        s.interrupted = true;
        return;
      }
    }
    --backlog;
    // A character that breaks a partial match is not compared again.
    matched = static_cast<char>(got.ch) == wanted[matched] ? matched + 1 : 0;
    WriteChar(s.screen, got.ch);
  }
  if (timed_out) WriteLn(s, "Timed Out");
}

void OutputCommand(Session& s, Text& line) {
  // A host that does not read holds the rest until it does, or a Ctrl-C.
  for (char c : line.view()) {
    if (!SendCharOrCtrlC(s, c == '~' ? 13 : static_cast<std::uint8_t>(c))) {
      s.interrupted = true;
      break;
    }
  }
  line.Clear();
}

void PauseCommand(Session& s, Text& line) {
  const int ms = ScriptNumber(FirstWord(line).view());
  PresentScreen(s.screen);  // what the script wrote shows during the pause
  WaitRequest r;
  r.ms = ms;
  r.ctrl_c = true;
  if (WaitFor(s, r).outcome == WaitOutcome::Interrupted) s.interrupted = true;
}

void EchoCommand(Session& s, Text& line) {
  WriteLn(s, line.view());
  line.Clear();
}

void ClearCommand(Session& s, Text&) { ModemConnect(s); }
