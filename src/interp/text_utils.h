// The three operations every command uses to take its arguments apart.
// The space (32) is the only word separator; tabs are word characters.
#pragma once

#include <string>

#include "interp/text.h"

// Takes the next word off the front of line; see the delimiter rules in the source.
Text FirstWord(Text& line);
// Folds a..z to A..Z and copies every other byte unchanged.
Text UpperCase(std::string_view text);
// The drive and directory prefix of a path: up to its last ':', '\' or '/'.
Text DirectoryPart(std::string_view path);
// text cut or blank-filled to exactly width characters, for fixed-width fields.
std::string PadRight(std::string_view text, std::size_t width);
