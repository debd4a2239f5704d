#include "kermit/file_name_map.h"

#include <array>
#include <string>

#include "base/text_utils.h"

namespace {

constexpr std::size_t kPieces = 8;
constexpr std::size_t kPieceLength = 20;

// Drops a drive: everything up to the first ':' when it stands after position 1.
void DropDrive(std::string& t) {
  std::size_t colon = t.find(':');
  if (colon != std::string::npos && colon > 0) t.erase(0, colon + 1);
}

}  // namespace

bool MapFileName(std::string_view pattern, std::string_view name, std::string_view templ, Text& result) {
  std::string p(UpperCase(pattern).view()), n(UpperCase(name).view()), t(UpperCase(templ).view());
  std::array<std::string, kPieces> pieces;
  pieces.fill("*");
  std::size_t k = 0;

  DropDrive(p);
  for (std::size_t slash = p.find('\\'); slash != std::string::npos; slash = p.find('\\')) p.erase(0, slash + 1);
  DropDrive(t);  // the template keeps its directories

  while (!n.empty() && !p.empty()) {
    if (p.front() == n.front()) {
      p.erase(0, 1);
      n.erase(0, 1);
      continue;
    }
    ++k;
    p.erase(0, 1);
    std::size_t star = p.find('*');
    std::string lit = (star == std::string::npos || star == 0) ? p : p.substr(0, star);
    std::size_t at = n.find(lit);  // an empty lit is found at once
    if (at == std::string::npos) {
      result = "temp.dat";
      return false;
    }
    // A ninth and later wild card still has to match, but what it matched is
    // not kept: the template's wild cards beyond the eighth become "*".
    std::string piece = at == 0 ? n : n.substr(0, at);
    if (k <= kPieces) pieces[k - 1] = piece.substr(0, kPieceLength);
    if (at != 0) n.erase(0, at);
  }

  std::string out;
  std::size_t next = 0;
  for (char c : t) {
    if (c == '*' || c == '?')
      out += next < kPieces ? pieces[next++] : std::string("*");
    else
      out += c;
  }
  result = out;
  return true;
}
