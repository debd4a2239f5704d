/*
 * Uploads a text file without packets: in full duplex the echo of each character, or the end of
 * the wait for it, lets the next one go, and nothing is sent again.
 */
#include "kermit/raw_send.h"

#include <string>

#include "kermit/line_wait.h"
#include "machine/serial_port.h"

namespace {

constexpr std::uint8_t kXon = 17;
constexpr std::uint8_t kCarriageReturn = 13;

}  // namespace

void RawSend(ProtocolRun& s, std::string_view path, std::string_view found_name) {
  ClearWindow(s.screen);
  WriteLn(s, "       Sending File >>>>>>> " + std::string(found_name) + " <<<<<<< ");
  TextFileReader file;
  if (const int r = file.Open(s.platform.files, path).code; r != kResultOk) {
    WriteLn(s, " Unable to open file " + std::string(found_name) + " - result " + std::to_string(r));
    return;
  }
  for (int c = file.ReadChar(); c >= 0; c = file.ReadChar()) {
    std::uint8_t ch = static_cast<std::uint8_t>(c);
    SendChar(s, ch);
    // Half duplex reads no echo, so the sent character itself is shown.
    if (s.settings.HalfDuplex) {
      WriteChar(s.screen, ch);
      continue;
    }
    const LineWait echo = WaitEchoChar(s);
    if (!echo.arrived) continue;  // no echo, or a key: the upload goes on
    WriteChar(s.screen, echo.ch);
    // After an echoed carriage return the next line is held back until XON. Characters before it
    // are dropped unshown, and a wait that brings none also resumes the upload.
    if (s.settings.IbmXon && echo.ch == kCarriageReturn) {
      for (LineWait x = WaitEchoChar(s); x.arrived && x.ch != kXon; x = WaitEchoChar(s)) {
      }
    }
  }
  if (const int r = file.Close().code; r != kResultOk && r != kResultFileNotOpen) WriteLn(s, "Close Error " + std::to_string(r));
  WriteLn(s, " ");
}
