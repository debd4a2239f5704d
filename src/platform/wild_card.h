// The wild cards of file patterns: "*" any run, "?" one character, letters
// compared ignoring case over the whole name.
#pragma once

#include <string_view>

char AsciiLower(char c);
bool SameIgnoringCase(std::string_view a, std::string_view b);
// As on the PC, "X.*" also takes a name without any dot, so "*.*" takes all.
bool NameMatches(std::string_view pattern, std::string_view name);
