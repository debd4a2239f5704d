/*
 * Scans once from left to right, skipping each run of separators before a word, so no word is ever
 * empty.
 */
#include "platform/program_words.h"

std::vector<std::string> ProgramWords(std::string_view text, std::string_view separators) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    i = text.find_first_not_of(separators, i);
    // Only separators were left.
    if (i == std::string_view::npos) break;
    std::size_t end = text.find_first_of(separators, i);
    if (end == std::string_view::npos) end = text.size();
    words.emplace_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}
