// Two ways to feed a terminal bytes and compare the cells, the cursor, the
// printer and the replies it sends back.
//
// TerminalFixture is the terminal on its own, without the program's
// start-up: its state, a screen with CONNECT mode's window (rows 1-24), the
// settings and a recording host that hands out what is "on the line" after
// the block and counts each wait that found nothing as its whole limit.
//
// TerminalSession is a session on the fake platform after the start-up,
// with the terminal page shown and the terminal entered as CONNECT mode
// leaves it before its loop, fed over the line (LineHost): for what needs
// the run, its clock, its line or its console.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fake_session.h"
#include "machine/screen_pages.h"
#include "machine/serial_port.h"
#include "terminal/character_handler.h"
#include "terminal/line_host.h"

inline std::span<const std::uint8_t> TerminalBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The screen as both fixtures read it back.
struct ScreenProbe {
  explicit ScreenProbe(Screen& sc) : probed(sc) {}
  Screen& probed;

  ScreenCell Cell(int col, int row) const { return probed.At(col, row); }
  int Col() const { return WhereX(probed); }
  int Line() const { return WhereY(probed); }
  // Columns from..to of a row as text.
  std::string Text(int row, int from = 1, int to = kScreenColumns) const {
    std::string out;
    for (int c = from; c <= to; ++c) out += static_cast<char>(probed.At(c, row).ch);
    return out;
  }
  void Put(int col, int row, std::string_view text, std::uint8_t attr = 7) {
    for (char c : text) probed.At(col++, row) = ScreenCell{static_cast<std::uint8_t>(c), attr};
  }
};

// What the terminal asked of its host, and the characters it may read.
class RecordingHost final : public TerminalHost {
 public:
  std::string line;       // what the host sends after the block, in order
  std::size_t taken = 0;  // how much of it is read
  std::string replies, printed;
  int packet_starts = 0, line_ends = 0;
  std::optional<bool> block_cursor;  // the last cursor shape asked for
  std::int64_t waited_ms = 0;        // each wait that found nothing, at its whole limit

  bool NextChar(int seconds, std::uint8_t& ch) override {
    if (Take(ch)) return true;
    waited_ms += seconds * 1000;
    return false;
  }
  void Reply(std::string_view bytes) override { replies += bytes; }
  void Print(std::uint8_t ch) override { printed += static_cast<char>(ch); }
  void PacketStart() override { ++packet_starts; }
  void LineEnded() override { ++line_ends; }
  void CursorShape(bool block) override { block_cursor = block; }

  // The next character of the line without a wait, seven bits as the line gives them.
  bool Take(std::uint8_t& ch) {
    if (taken == line.size()) return false;
    ch = static_cast<std::uint8_t>(line[taken++]) & 0x7F;
    return true;
  }
  std::string Rest() const { return line.substr(taken); }
};

struct TerminalFixture : ScreenProbe {
  TerminalState terminal_state;
  Screen screen;
  ScrollBack history;
  Settings settings;
  RecordingHost host;
  Terminal terminal{terminal_state, screen, settings, host};

  TerminalFixture() : ScreenProbe(screen) {
    // As the terminal page is shown in CONNECT mode, the status line on row 25.
    screen.cells.fill(ScreenCell{' ', 7});
    const std::string status = StatusLineText(settings);
    for (std::size_t i = 0; i < status.size() && i < kScreenColumns; ++i)
      screen.At(static_cast<int>(i) + 1, kScreenRows) = ScreenCell{static_cast<std::uint8_t>(status[i]), 0x1E};
    screen.history = &history;
    SetWindow(screen, 1, 1, kScreenColumns, kTerminalRows);
    EnterTerminal(terminal_state);
  }
  TerminalFixture(const TerminalFixture&) = delete;
  TerminalFixture& operator=(const TerminalFixture&) = delete;

  // The host's bytes as one block.
  void Feed(std::string_view bytes) { HandleReceived(terminal, TerminalBytes(bytes)); }
  // The same put on the line and handed over a character at a time: a
  // sequence reads its characters from the line.
  void FeedEach(std::string_view bytes) {
    OnLine(bytes);
    for (std::uint8_t ch = 0; host.Take(ch);) HandleTerminalChar(terminal, ch);
  }
  // Bytes that are on the line already: read by a sequence that runs out of block.
  void OnLine(std::string_view bytes) { host.line += bytes; }

  TerminalState& state() { return terminal_state; }
  std::int64_t Now() const { return host.waited_ms; }
  const std::string& Sent() const { return host.replies; }
  const std::string& Printed() const { return host.printed; }
};

struct TerminalSession : FakeSession, ScreenProbe {
  LineTerminal line{session};

  TerminalSession() : ScreenProbe(session.screen) {
    StartUp(session);
    fake.serial.sent.clear();
    ShowTerminalPage(session, session.terminal.cursor);
    EnterTerminal(session.terminal);
  }

  static std::span<const std::uint8_t> Bytes(std::string_view text) { return TerminalBytes(text); }
  void Feed(std::string_view bytes) { HandleReceived(line.terminal, Bytes(bytes)); }
  // As TerminalFixture's, through GetChar.
  void FeedEach(std::string_view bytes) {
    OnLine(bytes);
    for (std::uint8_t ch = 0; GetChar(session, ch);) HandleTerminalChar(line.terminal, ch);
  }
  void OnLine(std::string_view bytes) { fake.serial.Arrive(bytes); }
  // The command page shown and the terminal page back, as a visit to the prompt leaves them.
  void Revisit() {
    ShowCommandPage(session, session.terminal.cursor);
    ShowTerminalPage(session, session.terminal.cursor);
    EnterTerminal(session.terminal);
  }

  TerminalState& state() { return session.terminal; }
  std::int64_t Now() const { return fake.clock.now_ms; }
  const std::string& Sent() const { return fake.serial.sent; }
  const std::string& Printed() const { return fake.printer.printed; }
};

inline std::string Esc(std::string_view rest) {
  std::string out(1, '\x1b');
  out.append(rest);
  return out;
}
