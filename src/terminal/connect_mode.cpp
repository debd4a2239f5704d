#include "terminal/connect_mode.h"

#include <algorithm>
#include <span>
#include <string>

#include "machine/keyboard.h"
#include "machine/screen.h"
#include "machine/screen_pages.h"
#include "machine/serial_port.h"
#include "platform/cp437.h"
#include "platform/pc_keys.h"
#include "terminal/apl_display.h"
#include "terminal/attributes.h"
#include "terminal/character_handler.h"
#include "terminal/line_host.h"

namespace {

constexpr std::uint8_t kEot = 4;
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kExitChar = 28;   // Ctrl-backslash
constexpr std::uint8_t kBreakChar = 29;  // Ctrl-]
constexpr std::uint8_t kAltF9 = 112, kAltF10 = 113;
constexpr std::uint8_t kFirstKeypadScan = 71, kLastKeypadScan = 83;
constexpr std::uint8_t kScanEnter = 28;
// Characters waiting above this after a BREAK are what the host sent before
// it noticed: they are dropped.
constexpr std::uint16_t kBreakFlushAbove = 100;
// A block of received characters handed to the terminal at once: as much as
// the line's reader gathers before it wakes the foreground during a flood.
constexpr std::size_t kBlockSize = 16384;
// Shift-PgUp and Shift-PgDn move the scrollback view by this many rows.
constexpr int kScrollBackPage = 23;
// Keys, line characters and the line's notices all wake the idle wait.
constexpr int kIdleMs = 10000;

void SendKeyTableEntry(ConnectRun& s, std::uint8_t scan) {
  if (scan < 1 || scan > kKeyTableSize) return;
  const KeyPair& p = s.connect.KeyTable[scan - 1];
  if (p.k1 != ' ') {
    SendChar(s, kEsc);
    SendChar(s, p.k1);
  }
  if (p.k2 != ' ') SendChar(s, p.k2);
}

// A typed letter above ASCII (code page 437) goes as its byte where the line
// carries eight bits, or as UTF-8 to a host that speaks it. A 7-bit line has
// no room for it: masked, it would reach the host as a control (an a with two
// dots as Ctrl-D), so it is not sent.
void SendTypedGlyph(ConnectRun& s, std::uint8_t ch) {
  if (s.settings.Parity != kParityNone) return;
  if (!s.settings.host_utf8) {
    SendChar8(s, ch);
    return;
  }
  std::string utf8;
  AppendCp437Utf8(utf8, ch);
  for (char b : utf8) SendChar8(s, static_cast<std::uint8_t>(b));
}

// While CONNECT mode runs, the bytes of a piped stdin are keys and wake the
// idle wait; at the prompt again they are lines.
class PipedKeys {
 public:
  explicit PipedKeys(Console& c) : console_(c) { console_.KeysFromPipe(true); }
  ~PipedKeys() { console_.KeysFromPipe(false); }
  PipedKeys(const PipedKeys&) = delete;
  PipedKeys& operator=(const PipedKeys&) = delete;

 private:
  Console& console_;
};

void DiscardWaitingKeys(ConnectRun& s) {
  // A piped stdin holds the keys of a script, typed ahead on purpose.
  if (s.platform.console.LineMode()) {
    s.kept_key.reset();
    return;
  }
  std::uint8_t ch = 0, scan = 0;
  while (GetKey(s, ch, scan)) {
  }
}

// One pass: a block of received characters, then one key. False when
// neither had anything.
bool ConnectPass(ConnectRun& s, const Terminal& terminal, std::array<std::uint8_t, kBlockSize>& block) {
  bool busy = false;
  if (std::size_t n = TakeReceivedBlock(s, block.data(), block.size())) {
    HandleReceived(terminal, std::span<const std::uint8_t>(block.data(), n));
    busy = true;
  }
  std::uint8_t ch = 0, scan = 0;
  if (GetKey(s, ch, scan)) {
    HandleConnectKey(s, ch, scan);
    busy = true;
  }
  return busy;
}

}  // namespace

std::size_t TakeReceivedBlock(ConnectRun& s, std::uint8_t* buffer, std::size_t size) {
  return GetChars(s, buffer, size, kEot, s.settings.StartChar, EightBitTerminal(s.settings));
}

void HandleConnectKey(ConnectRun& s, std::uint8_t ch, std::uint8_t scan) {
  ScrollBack& back = s.pages.history;
  if (scan == kScanShiftPgUp || scan == kScanShiftPgDn) {
    PageScrollBack(back, scan == kScanShiftPgUp ? kScrollBackPage : -kScrollBackPage);
    return;
  }
  if (back.offset > 0) {
    back.offset = 0;  // the key only brings the live page back
    return;
  }
  if (scan == kAltF9)
    ch = kExitChar;
  else if (scan == kAltF10)
    ch = kBreakChar;
  else if (scan >= kFirstKeypadScan && scan <= kLastKeypadScan && ch != 0)
    // The keypad's own keys carry their digit or sign. The cursor and
    // editing keys share these scan codes without a character: they always
    // send their key-table entries, whatever the host did to the keypad.
    ch = s.terminal.NumericKeypad ? kKeypadChars[scan - kFirstKeypadScan] : 0;
  else if (scan == kScanKeypadEnter && !s.terminal.NumericKeypad) {
    ch = 0;  // the entry of its PC scan code, which Enter itself never uses
    scan = kScanEnter;
  }
  if (ch == 0) {
    SendKeyTableEntry(s, scan);  // never echoed, never an APL toggle
    return;
  }
  ConnectState& c = s.connect;
  if (c.LastKeyWasEscape) {
    if (ch == '{') s.terminal.AplMode = true;
    if (ch == '}') s.terminal.AplMode = false;
  }
  c.LastKeyWasEscape = ch == kEsc;
  if (ch == kExitChar) {
    s.serial.Connected = false;
  } else if (ch == kBreakChar) {
    SendLineBreak(s);
    if (RingCount(s) > kBreakFlushAbove) FlushRing(s);
  } else if (ch >= 0x80) {
    SendTypedGlyph(s, ch);
  } else {
    SendChar(s, ch);
  }
  if (s.settings.HalfDuplex && s.serial.Connected) WriteChar(s.screen, s.terminal.AplMode ? AplShown(ch) : ch);
}

void ConnectMode(ConnectRun& s) {
  ModemConnect(s);
  ShowTerminalPage(s, s.terminal.cursor);
  // The first visit of the run initialises the terminal state; every visit
  // builds the APL overstrike pairs afresh.
  EnterTerminal(s.terminal);
  const LineTerminal line(s);
  s.screen.attr = CellAttribute(s.terminal);  // the host's colours, not the command page's
  s.connect.LastKeyWasEscape = false;
  DiscardWaitingKeys(s);
  PipedKeys piped(s.platform.console);
  std::array<std::uint8_t, kBlockSize> block;
  // A hang-up of the user's terminal ends the run, and CONNECT first.
  while (s.serial.Connected && !s.platform.console.HungUp()) {
    StatusNoteLeftMs(s);  // a note whose time is up gives way to the settings
    if (ConnectPass(s, line.terminal, block)) {
      // Drawn at most at frame rate during a flood: the console holds the rest.
      PresentScreen(s.screen);
      continue;
    }
    if (!LineCanDeliver(s)) {
      s.serial.Connected = false;  // the line's far end is gone: nothing more can come
      break;
    }
    PresentScreen(s.screen);
    s.platform.serial.ReadInWaits(false);  // after a transfer the host started
    const int note_left = StatusNoteLeftMs(s);
    s.platform.clock.Idle(note_left >= 0 ? std::min(note_left, kIdleMs) : kIdleMs);
  }
  ShowCommandPage(s, s.terminal.cursor);
}
