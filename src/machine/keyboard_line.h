// One typed line for a prompt: whole from a piped console, or edited from
// keys on the screen. Hidden answers are not shown.
#pragma once

#include <optional>

#include "interp/session.h"

inline constexpr std::size_t kKeyboardLineLength = 126;

// nullopt when the keyboard has ended.
std::optional<Text> ReadKeyboardLine(Session& s, bool hidden = false);
