// Defined words: names given to pieces of command text with DEFINE, put in
// place of the command word before it is looked up, and kept from run to
// run in KERMIT.DEF in the current directory.
#pragma once

#include <string_view>

#include "interp/session.h"

inline constexpr std::string_view kDefinedWordsFile = "KERMIT.DEF";
inline constexpr std::size_t kDefinedNameLength = 10;

// DEFINE: with nothing after it, the list; else a name, and the value after
// it (none removes the name). Leaves line empty.
void DefineCommand(Session& s, Text& line);
// Adds, replaces or removes one word; an empty value removes.
void DefineWord(Session& s, std::string_view name, std::string_view value);
void ListDefinedWords(Session& s);
// When word is a defined name, line becomes its value, a blank and the old
// line, and word the value's own command word, which is not looked up again.
void SubstituteDefinedWord(Session& s, Text& word, Text& line);
// Start-up: each line of KERMIT.DEF as the text after a DEFINE.
void LoadDefinedWords(Session& s);
// Shutdown: KERMIT.DEF replaced by the list as a whole, or kept as it was.
void SaveDefinedWords(Session& s);
