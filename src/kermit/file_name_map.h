// Forms a new file name from a template: the text each wild card of the
// pattern matched takes the place of the matching wild card of the template.
#pragma once

#include <string_view>

#include "base/text.h"

// True with the mapped name (upper case); false, with "temp.dat", when the
// name does not fit the pattern. Looks at no disk.
bool MapFileName(std::string_view pattern, std::string_view name, std::string_view templ, Text& result);
