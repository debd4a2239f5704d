#include "interp/defined_words.h"

#include <iterator>
#include <string>

#include "base/text_utils.h"

namespace {

constexpr int kSaveFailureShownMs = 3000;

}  // namespace

void DefineCommand(Session& s, Text& line) {
  if (line.empty()) {
    if (s.DefinedWords.words.empty())
      WriteLn(s, " No Defined Words ");
    else
      ListDefinedWords(s);
    return;
  }
  Text name = UpperCase(FirstWord(line).view());
  name.Truncate(kDefinedNameLength);
  std::size_t lead = 0;
  while (lead < line.size() && line[lead] == ' ') ++lead;
  line.Erase(0, lead);
  DefineWord(s, name.view(), line.view());
  line.Clear();
}

void DefineWord(Session& s, std::string_view name, std::string_view value) {
  s.DefinesChanged = true;
  DefinedWordList& list = s.DefinedWords;
  const auto found = list.places.find(std::string(name));
  if (found != list.places.end()) {
    if (value.empty()) {
      list.words.erase(found->second);
      list.places.erase(found);
    } else {
      found->second->Value = value;
    }
  } else if (!value.empty()) {
    list.words.push_back(DefinedWord{name, value});
    list.places.emplace(std::string(name), std::prev(list.words.end()));
  }
}

void ListDefinedWords(Session& s) {
  for (const DefinedWord& w : s.DefinedWords.words) WriteLn(s, w.Name.str() + " := " + w.Value.str());
}

void SubstituteDefinedWord(Session& s, Text& word, Text& line) {
  const auto found = s.DefinedWords.places.find(word.str());
  if (found == s.DefinedWords.places.end()) return;
  Text joined = found->second->Value;
  joined += ' ';  // also before an empty rest
  joined += line.view();
  line = joined;
  word = UpperCase(FirstWord(line).view());
}

void LoadDefinedWords(Session& s) {
  FileSystem& fs = s.platform.files;
  TextFileReader file;
  // A device or a FIFO could block the start-up or never end.
  if (fs.IsSpecialFile(kDefinedWordsFile) || file.Open(fs, kDefinedWordsFile) != kResultOk) {
    WriteLn(s, " No file KERMIT.DEF ");
  } else {
    std::string text;
    while (file.ReadLine(text, Text::kCapacity)) {
      Text line(text);
      DefineCommand(s, line);
    }
  }
  s.DefinesChanged = false;
}

void SaveDefinedWords(Session& s) {
  WriteLn(s, "Saving  DEFINE words in file KERMIT.DEF");
  std::string contents;
  for (const DefinedWord& w : s.DefinedWords.words) {
    contents += w.Name.view();
    contents += ' ';
    contents += w.Value.view();
    // A value that ends in a carriage return keeps it only before CR LF,
    // since a CR before the LF is read as part of the line end.
    if (w.Value.back() == '\r') contents += '\r';
    contents += '\n';
  }
  const int r = s.platform.files.ReplaceFile(kDefinedWordsFile, contents).code;
  if (r == kResultOk) return;
  WriteLn(s, " Unable to write KERMIT.DEF - result " + std::to_string(r) + ", the file stays as it was ");
  // The goodbye clears a full screen at once: long enough to be read first.
  if (!s.platform.console.LineMode()) {
    PresentScreen(s.screen);
    s.platform.clock.Delay(kSaveFailureShownMs);
  }
}
