// The APL display: received characters shown as the APL symbols of code page
// 437, and two characters struck over each other with BS composed into one.
// Pure: the character handler writes what these return.
#pragma once

#include <cstdint>

#include "terminal/terminal_state.h"

// The APL symbol of a received character; 128 and above unchanged.
std::uint8_t AplShown(std::uint8_t ch);

// The 44 overstrike pairs, filled on every entry to CONNECT mode.
void BuildAplOverstrikes(AplOverstrikeTable& table);

// What to show in the cell before the cursor after BS, and the new LastAplChar.
struct AplComposed {
  std::uint8_t shown;
  std::uint8_t last;
};

// next struck over last: the pair is tried as (last, next), then as (next,
// last); without either the earlier symbol stays.
AplComposed AplCompose(const AplOverstrikeTable& table, std::uint8_t last, std::uint8_t next);
