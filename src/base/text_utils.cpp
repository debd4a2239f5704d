/*
 * Takes command lines, paths and number words apart for the command handlers. FirstWord consumes
 * its line as it goes, and PutWordBack undoes that for a word not used; the other functions leave
 * their input alone.
 */
#include "base/text_utils.h"

Text FirstWord(Text& line) {
  std::size_t lead = 0;
  while (lead + 1 < line.size() && line[lead] == ' ') ++lead;
  line.Erase(0, lead);
  // A line of spaces is now a single space; it yields the empty word below.
  std::size_t p = line.view().find(' ');
  if (p == std::string_view::npos) p = line.size();
  Text word(line.view().substr(0, p));
  // One blank goes with the word: "SEND  A" leaves " A". The last word has no blank after it and
  // empties the line.
  line.Erase(0, p + 1 > line.size() ? line.size() : p + 1);
  return word;
}

// The joined text holds 255 characters at most, so a full line loses its end, not the word.
void PutWordBack(Text& line, std::string_view word) {
  Text joined(word);
  if (!word.empty() && !line.empty()) joined += ' ';
  joined += line.view();
  line = joined;
}

Text UpperCase(std::string_view text) {
  Text out;
  for (char c : text) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return out;
}

// "C:\DIR\A.TXT" gives "C:\DIR\"; a plain file name gives an empty text.
Text DirectoryPart(std::string_view path) {
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] != ':' && path[end - 1] != '\\' && path[end - 1] != '/') --end;
  return Text(path.substr(0, end));
}

std::string PadRight(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string_view WithoutDrive(std::string_view path) {
  std::size_t colon = path.find(':');
  if (colon != std::string_view::npos && colon > 0) path.remove_prefix(colon + 1);
  return path;
}

// "-$1F" gives negative, base 16 and digits "1F". The digits are a view into the caller's
// characters, which must outlive the result.
NumberWord SplitNumberWord(std::string_view word) {
  NumberWord n;
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
    n.negative = word[0] == '-';
    word.remove_prefix(1);
  }
  if (!word.empty() && word[0] == '$') {
    n.base = 16;
    word.remove_prefix(1);
  }
  n.digits = word;
  return n;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
