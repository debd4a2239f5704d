// Code page 437 as Unicode: every one of the 256 cells shows a glyph,
// the control codes included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

char32_t Cp437ToUnicode(std::uint8_t ch);
// The code page 437 character above 127 showing u; nullopt when none does.
std::optional<std::uint8_t> UnicodeToCp437High(char32_t u);
// The cell among all 256 whose glyph is u (the glyphs of the control codes
// and of 127 too, ASCII as itself); nullopt when none shows it.
std::optional<std::uint8_t> UnicodeToCp437(char32_t u);
// Appends the UTF-8 form of the glyph of ch.
void AppendCp437Utf8(std::string& out, std::uint8_t ch);
