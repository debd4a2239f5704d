// The words of a program's command line as this program starts them: split
// at blanks (and tabs where the caller says so), with no quoting, as there is
// no shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> ProgramWords(std::string_view text, std::string_view separators = " \t");
