// The script commands, for a dialogue with the host from a command file or
// the keyboard: INPUT waits for a text from the line, OUTPUT sends one,
// PAUSE waits, ECHO writes a line, CLEAR brings up the modem connection.
#pragma once

#include <cstdint>
#include <string_view>

#include "interp/session.h"

// The number a word stands for, modulo 65536: an optional sign, then decimal
// digits or "$" and hexadecimal ones. 0 for an empty word or anything else.
std::uint16_t ScriptNumber(std::string_view word);

// Takes the time-out word; the rest after its one space is the text.
void InputCommand(Session& s, Text& line);
void OutputCommand(Session& s, Text& line);  // "~" goes as a carriage return
void PauseCommand(Session& s, Text& line);   // takes one word, leaves the rest
void EchoCommand(Session& s, Text& line);
void ClearCommand(Session& s, Text&);
