// The terminal's host in CONNECT mode: the line. A sequence that runs past
// its block waits on the line for its next character, replies go out on
// it, the printer is the platform's, EOT ends the connection and the packet
// start hands the line to the run's packet handler.
#pragma once

#include "terminal/connect_run.h"
#include "terminal/terminal.h"

class LineHost final : public TerminalHost {
 public:
  explicit LineHost(ConnectRun& run) : run_(run) {}

  bool NextChar(int seconds, std::uint8_t& ch) override;
  void Reply(std::string_view bytes) override;
  void Print(std::uint8_t ch) override;
  void PacketStart() override;
  void LineEnded() override;
  void CursorShape(bool block) override;

 private:
  ConnectRun& run_;
};

// The run's terminal with the line as its host: what CONNECT mode hands the
// received blocks to.
struct LineTerminal {
  explicit LineTerminal(ConnectRun& run) : host(run), terminal{run.terminal, run.screen, run.settings, host} {}
  LineTerminal(const LineTerminal&) = delete;
  LineTerminal& operator=(const LineTerminal&) = delete;

  LineHost host;
  Terminal terminal;
};
