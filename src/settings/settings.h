// The one record of every option, with the start values of a fresh run.
// Nothing stores it between runs; SET, the toggles, LOG and the packet
// negotiation change it while the program runs.
#pragma once

#include <cstdint>

#include "base/text.h"

enum ParityCode : std::uint8_t { kParityOdd = 0, kParityEven = 1, kParityMark = 2, kParityNone = 3 };

// The name STATUS and the status line show for a parity code, five wide;
// a code out of range reads as None.
inline const char* ParityName(std::uint8_t parity) {
  static const char* const kNames[] = {"Odd  ", "Even ", "Mark ", "None "};
  return parity < 4 ? kNames[parity] : kNames[kParityNone];
}

struct Settings {
  std::uint8_t ComPort = 1;  // 1 port One, 0 port Two
  std::int16_t BaudRate = 9600;
  std::uint8_t Parity = kParityEven;
  std::uint8_t HalfDuplex = 0;
  std::uint8_t IbmXon = 0;
  std::uint8_t NoEcho = 1;
  std::uint8_t Destination = 0;  // 0 disk, 1 printer
  std::int16_t PacketSize = 94;
  std::uint8_t Timeout = 60;
  std::uint8_t NumPad = 0;
  std::uint8_t PadChar = 0;
  std::uint8_t StartChar = 1;
  std::uint8_t EolChar = 13;
  char CntrlQuote = '#';
  char Bit8Quote = '&';
  char CheckType = '1';
  char RepChar = '~';
  std::int16_t RemotePacketSize = 94;
  std::uint8_t Audio = 0;
  std::uint8_t Parms = 0;
  std::uint8_t Line25 = 1;
  std::uint8_t Logging = 0;
  Text log_file_name;  // the name last given to LOG; the open file itself lives with LOG
  std::uint8_t Running = 1;
  // The host's text is UTF-8 (--utf8 at start; no SET word changes it): on
  // a line of eight bits CONNECT shows its characters, and a cmd: program is
  // told so by its locale.
  std::uint8_t host_utf8 = 0;
};

// The start values are the record's own; these put a part of them back.
// Start-up step of the shared flags: the settings' own flags. The run-time
// flags that other subsystems own are cleared by the start-up sequence.
inline void InitSettingsFlags(Settings& s) {
  const Settings fresh;
  s.IbmXon = fresh.IbmXon;
  s.NoEcho = fresh.NoEcho;
  s.HalfDuplex = fresh.HalfDuplex;
  s.Audio = fresh.Audio;
  s.Parms = fresh.Parms;
  s.Line25 = fresh.Line25;
  s.Running = fresh.Running;
  s.Logging = fresh.Logging;
  s.Destination = fresh.Destination;
}
// The serial defaults that SerialInit gives before it opens the port.
inline void InitSerialDefaults(Settings& s) {
  const Settings fresh;
  s.BaudRate = fresh.BaudRate;
  s.ComPort = fresh.ComPort;
  s.Parity = fresh.Parity;
}
