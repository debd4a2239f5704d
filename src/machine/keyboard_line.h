// One typed line for a prompt: whole from a piped console, or edited from
// keys on the screen (Left, Right, Home, End, Backspace, Delete, Ctrl-U, and
// Up/Down through the lines typed before). Hidden answers are not shown and
// not kept. Ctrl-C drops the line being typed; Ctrl-D on an empty line ends
// the keyboard.
#pragma once

#include <optional>

#include "machine/machine.h"

inline constexpr std::size_t kKeyboardLineLength = 126;
inline constexpr std::size_t kLineHistoryLength = 20;

// nullopt when the line was dropped, or when the keyboard has ended
// (s.input_ended is then set).
std::optional<Text> ReadKeyboardLine(Machine& s, bool hidden = false);
