// File-name mapping: a pattern, a name and a template, separated by line
// ends in the input. The mapped name, and the plain file name RECEIVE makes
// of a peer's name and of a mapped one, must keep their promises.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/text_utils.h"
#include "fuzz_session.h"
#include "kermit/file_name_map.h"
#include "kermit/receive_names.h"

namespace {

bool WildCard(char c) { return c == '*' || c == '?'; }

void CheckPlainName(const Text& name) {
  FuzzCheck(!name.empty(), "an empty file name");
  bool usable = false;
  for (char c : name.view()) {
    auto u = static_cast<unsigned char>(c);
    FuzzCheck(c != '/' && c != '\\' && c != ':', "a file name that names a drive or a folder");
    FuzzCheck(u >= 32 && u != 127, "a control character in a file name");
    usable = usable || (c != '.' && c != ' ');
  }
  FuzzCheck(usable, "a file name of nothing but dots and blanks");
  FuzzCheck(SafeFileName(name) == name.view(), "a plain file name that changes when made plain again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts = SplitInput(data, size, '\n');
  parts.resize(3);
  const Text pattern(parts[0]), name(parts[1]), templ(parts[2]);

  Text result;
  const bool fits = MapFileName(pattern, name, templ, result);
  if (!fits) {
    FuzzCheck(result == "temp.dat", "a name that does not fit maps to something else than temp.dat");
  } else {
    FuzzCheck(UpperCase(result) == result.view(), "a mapped name that is not upper case");
    std::string fixed(UpperCase(templ).view());
    if (std::size_t colon = fixed.find(':'); colon != std::string::npos && colon > 0) fixed.erase(0, colon + 1);
    if (std::none_of(fixed.begin(), fixed.end(), WildCard))
      FuzzCheck(result == fixed, "a template without wild cards does not come back as it is");
  }
  CheckPlainName(SafeFileName(name));
  CheckPlainName(SafeFileName(result));
  return 0;
}
