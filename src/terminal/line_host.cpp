/*
 * Passes the terminal's requests on to the line, printer and screen of the one ConnectRun it
 * refers to.
 */
#include "terminal/line_host.h"

#include "machine/screen_pages.h"
#include "machine/serial_port.h"
#include "machine/wait.h"

bool LineHost::NextChar(int seconds, std::uint8_t& ch) {
  // No key ends it: what is typed meanwhile waits for CONNECT mode's loop.
  WaitRequest r;
  r.line = true;
  r.seconds = seconds;
  const WaitResult got = WaitFor(run_, r);
  // On a time-out ch stays untouched, so the caller must go by the result.
  if (got.outcome != WaitOutcome::LineChar) return false;
  ch = got.ch;
  return true;
}

void LineHost::Reply(std::string_view bytes) {
  for (char c : bytes) SendChar(run_, static_cast<std::uint8_t>(c));
}

void LineHost::Print(std::uint8_t ch) { run_.platform.printer.Print(ch); }

void LineHost::PacketStart() {
  // Calling an empty std::function would throw, hence the test.
  if (run_.connect.IncomingPacket) run_.connect.IncomingPacket();
}

void LineHost::LineEnded() { run_.serial.Connected = false; }

void LineHost::CursorShape(bool block) { SetCursorShape(run_, block); }
