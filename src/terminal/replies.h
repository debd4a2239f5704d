// The answers the terminal sends the host, byte for byte: what it is (ESC [ c,
// ESC Z), its status and cursor position (ESC [ n), the terminal parameters
// (ESC [ x) with the parity and speed of the settings, and the VT52 answer.
#pragma once

#include <string>

#include "terminal/sequence_reader.h"

void SendDeviceAttributes(TerminalContext& t);  // ESC [ ? 1 ; 0 c
void SendVt52Identity(TerminalContext& t);      // ESC / Z
// 5: ESC [ 0 n; 6: ESC [ row ; column R; others: nothing.
void SendStatusReport(TerminalContext& t, int request);
// The terminal-parameters report for p1 (0 or 1).
std::string TerminalParametersReport(const Settings& st, int p1);
void SendTerminalParameters(TerminalContext& t, int p1);
