// SET: option words applied one by one, the port re-programmed after each,
// the status screen at the end. A ";" word stops it and leaves the rest.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/machine.h"

inline constexpr std::string_view kOptionWords =
    "     300  600  1200 2400 4800 9600 19.2 "
    "ODD  EVEN MARK NONE HALF FULL "
    "IBM-XON   NOECHO    STANDARD  ONE  TWO  "
    "A:   B:   C:   D:   DISK PRINTER  ";
inline constexpr std::string_view kPacketWords =
    "           PACKETSIZE TIMEOUT    NUMPAD     "
    "PADCHAR    STARTCHAR  EOLCHAR    CNTRLQUOTE "
    "BIT8QUOTE  CHECKTYPE  REPCHAR    ";
static_assert(kOptionWords.size() == 144);
static_assert(kPacketWords.size() == 121);

void SetCommand(Machine& s, Text& args);
// The next word as a number within low..high; else low, with a message and a pause.
std::int16_t ReadNumberValue(Machine& s, Text& args, std::int16_t low, std::int16_t high);
// The next word, upper-cased, if allowed; NULL stands for a space.
void ReadCharValue(Machine& s, Text& args, bool (*allowed)(char, const Settings&), char& option);
// The number a word stands for: optional sign, decimal digits or "$" and
// hexadecimal digits, within 16 bits. False when it is anything else.
bool ConvertNumber(std::string_view word, std::int16_t& value);
