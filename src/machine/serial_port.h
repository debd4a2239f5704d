// The program's side of the serial line: opening and re-programming the
// port named by ComPort, the receive ring's consumer (GetChar, where the log
// file is written), sending, BREAK, and the two modem hand-shakes.
#pragma once

#include <cstdint>
#include <string>

#include "machine/machine.h"

void SerialInit(Machine& s);
void OpenSerialPort(Machine& s);
void SetLineParameters(Machine& s);
void RestoreSerialPort(Machine& s);
// Closes the line for good at the end of the run.
void CloseSerialPort(Machine& s);

// Non-blocking: false when nothing waits; ch is then unchanged.
bool GetChar(Machine& s, std::uint8_t& ch);
// The same with the character's top bit, for packets on a line that carries
// eight bits; the log still gets the low seven.
bool GetChar8(Machine& s, std::uint8_t& ch);
// The characters waiting, as GetChar takes them one by one (with
// eight_bit as GetChar8 does), up to max and none after the first one equal
// to stop1 or stop2.
std::size_t GetChars(Machine& s, std::uint8_t* buffer, std::size_t max, std::uint8_t stop1, std::uint8_t stop2,
                     bool eight_bit = false);
void SendChar(Machine& s, std::uint8_t ch);  // sends the low seven bits
// The same, but while the line takes nothing the screen stays live and the
// keyboard is watched: false when a Ctrl-C gave the character up.
bool SendCharOrCtrlC(Machine& s, std::uint8_t ch);
// File data to a peer that takes 8-bit bytes unprefixed, on a line that can carry them.
void SendChar8(Machine& s, std::uint8_t ch);
// Characters as SendChar8 sends them, in one write; the buffer is masked in place.
void SendChars8(Machine& s, std::uint8_t* chars, std::size_t count);
std::uint16_t RingCount(Machine& s);
void FlushRing(Machine& s);
void SendLineBreak(Machine& s);
void ModemConnect(Machine& s);
// False when the user gave up with Esc or Ctrl-C.
bool WaitForCaller(Machine& s);
// Writes the notices the line has for the user since the last call (lost,
// back again, ended and why), each once.
void ShowLineNotices(Machine& s);
// False when the line can bring no more characters (closed, or its far end is
// gone) and none wait: a wait then ends at once.
bool LineCanDeliver(Machine& s);
// The line as the user named it, the speed it really runs at, and whether it
// is open, closed or waiting for its device.
std::string LineSummary(Machine& s);
// CONNECT opens again a line that is closed or whose program has ended.
void ReopenClosedLine(Machine& s);
