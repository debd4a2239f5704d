// The three operations every command uses to take its arguments apart.
// The space (32) is the only word separator; tabs are word characters.
#pragma once

#include <string>

#include "base/text.h"

// Takes the next word off the front of line; see the delimiter rules in the source.
Text FirstWord(Text& line);
// Puts a word taken off line but not used back in front of it, as a command
// of its own: one blank stands between it and the rest.
void PutWordBack(Text& line, std::string_view word);
// Folds a..z to A..Z and copies every other byte unchanged.
Text UpperCase(std::string_view text);
// path without a drive: what follows the first ':' when it stands after position 1.
std::string_view WithoutDrive(std::string_view path);
// The drive and directory prefix of a path: up to its last ':', '\' or '/'.
Text DirectoryPart(std::string_view path);
// A number word taken apart: an optional sign, then "$" before hexadecimal
// digits or else decimal ones. The digits are not checked.
struct NumberWord {
  bool negative = false;
  unsigned base = 10;
  std::string_view digits;
};
NumberWord SplitNumberWord(std::string_view word);
// The value of 0-9, A-F or a-f; -1 for anything else.
int DigitValue(char c);
// text cut or blank-filled to exactly width characters, for fixed-width fields.
std::string PadRight(std::string_view text, std::size_t width);
