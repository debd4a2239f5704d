/*
 * Composes each answer as one string and hands it to the host's Reply. Cursor reports read the
 * screen, parameter reports read the settings, and the other answers are fixed. The parameters
 * report is built apart from its sending, so its text can be had without a host.
 */
#include "terminal/replies.h"

#include <array>
#include <string_view>

#include "terminal/cursor_erase.h"

namespace {

constexpr char kEsc = 27;

struct SpeedCode {
  int baud;
  const char* code;
};

// The speed codes of the report; another speed gives none.
constexpr std::array<SpeedCode, 7> kSpeedCodes = {{
    {300, "48"}, {600, "56"}, {1200, "64"}, {2400, "88"}, {4800, "104"}, {9600, "112"}, {19200, "120"},
}};

std::string_view SpeedCodeOf(int baud) {
  for (const SpeedCode& s : kSpeedCodes)
    if (s.baud == baud) return s.code;
  // An unlisted speed leaves both speed fields empty, but their semicolons still stand.
  return {};
}

char ParityDigit(std::uint8_t parity) {
  switch (parity) {
    case kParityOdd: return '4';
    case kParityEven: return '5';
    default: return '1';  // Mark and None
  }
}

}  // namespace

void SendDeviceAttributes(TerminalContext& t) { t.host.Reply("\x1b[?1;0c"); }

void SendVt52Identity(TerminalContext& t) { t.host.Reply("\x1b/Z"); }

void SendStatusReport(TerminalContext& t, int request) {
  if (request == 5) {
    t.host.Reply("\x1b[0n");
  } else if (request == 6) {
    std::string r{kEsc, '['};
    r += std::to_string(CursorRow(t.screen)) + ';' + std::to_string(CursorColumn(t.screen)) + 'R';
    t.host.Reply(r);
  }
}

std::string TerminalParametersReport(const Settings& st, int p1) {
  const std::string_view speed = SpeedCodeOf(st.BaudRate);
  // With p1 0, odd parity and 9600 baud the whole report is ESC [2;4;2;112;112;1;0x.
  std::string r{kEsc, '[', p1 == 0 ? '2' : '3', ';', ParityDigit(st.Parity), ';', '2', ';'};
  r += speed;
  r += ';';
  r += speed;
  r += ";1;0x";
  return r;
}

void SendTerminalParameters(TerminalContext& t, int p1) { t.host.Reply(TerminalParametersReport(t.settings, p1)); }
