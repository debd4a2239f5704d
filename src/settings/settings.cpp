/*
 * Puts the flags and serial fields back to their start values, leaving packet options and
 * LogFileName alone.
 */
#include "settings/settings.h"

void InitSettingsFlags(Settings& s) {
  s.IbmXon = 0;
  s.NoEcho = 1;
  s.HalfDuplex = 0;
  s.Audio = 0;
  s.Parms = 0;
  s.Line25 = 1;
  s.Running = 1;
  s.Logging = 0;
  s.Destination = 0;
}

void InitSerialDefaults(Settings& s) {
  s.BaudRate = 9600;
  s.ComPort = 1;
  s.Parity = kParityEven;
}
