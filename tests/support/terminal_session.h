// A session on the fake platform with the terminal page shown and the
// terminal entered, as CONNECT mode leaves it before its loop: bytes from the
// host are fed through the block entry point (or one at a time), and the
// cells, the cursor, the printer and the bytes sent back can be compared.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fake_session.h"
#include "machine/screen_pages.h"
#include "machine/serial_port.h"
#include "terminal/character_handler.h"

struct TerminalSession : FakeSession {
  TerminalSession() {
    StartUp(session);
    fake.serial.sent.clear();
    ShowTerminalPage(session);
    EnterTerminal(session);
  }

  static std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  }
  // The host's bytes as one block.
  void Feed(std::string_view bytes) { HandleReceived(session, Bytes(bytes)); }
  // The same put on the line and handed over a character at a time, as a
  // loop over GetChar does: a sequence reads its characters from the line.
  void FeedEach(std::string_view bytes) {
    OnLine(bytes);
    for (std::uint8_t ch = 0; GetChar(session, ch);) HandleTerminalChar(session, ch);
  }
  // Bytes that are on the line already: read by a sequence that runs out of block.
  void OnLine(std::string_view bytes) { fake.serial.Arrive(bytes); }

  TerminalState& state() { return session.terminal; }
  ScreenCell Cell(int col, int row) const { return session.screen.At(col, row); }
  int Col() const { return WhereX(session.screen); }
  int Line() const { return WhereY(session.screen); }
  // Columns from..to of a row as text.
  std::string Text(int row, int from = 1, int to = kScreenColumns) const {
    std::string out;
    for (int c = from; c <= to; ++c) out += static_cast<char>(session.screen.At(c, row).ch);
    return out;
  }
  void Put(int col, int row, std::string_view text, std::uint8_t attr = 7) {
    for (char c : text) session.screen.At(col++, row) = ScreenCell{static_cast<std::uint8_t>(c), attr};
  }
  std::int64_t Now() const { return fake.clock.now_ms; }
  const std::string& Sent() const { return fake.serial.sent; }
  const std::string& Printed() const { return fake.printer.printed; }
};

inline std::string Esc(std::string_view rest) {
  std::string out(1, '\x1b');
  out.append(rest);
  return out;
}
