// KERMIT.DEF read at start-up and a command file run by TAKE.
//
// The input is three pieces separated by NUL bytes: the contents of
// KERMIT.DEF, the contents of the command file RUN.CMD, and the characters
// that arrive on the line (one every 100 ms, for INPUT and the log). The
// session starts (loading KERMIT.DEF), then runs TAKE RUN.CMD as the command
// loop would, with defined words substituted. The commands that stay within
// the session's folder run: TAKE and LOG of plain names, DEFINE, the script
// commands, SET, STATUS, HELP, the toggles, DO and QUIT; the words of every
// other command are passed over. After each command the defined words must
// be well formed and the command and log files open exactly while their
// flags say so; at the end the words saved to KERMIT.DEF must come back the
// same when it is read again.

#include <cstdint>
#include <string>
#include <vector>

#include "base/keywords.h"
#include "base/text_utils.h"
#include "fuzz_session.h"
#include "interp/defined_words.h"
#include "interp/take_and_log.h"

namespace {

enum CommandIndex {
  kSet = 5, kStatus = 6, kLog = 13, kTake = 14, kDefine = 15, kHelp = 16,
  kAudio = 20, kParms = 21, kLine25 = 22, kQuit = 23, kDo = 24,
};

bool Runs(int command) {
  switch (command) {
    case kSet: case kStatus: case kLog: case kTake: case kDefine: case kHelp:
    case kAudio: case kParms: case kLine25: case kQuit: case kDo: return true;
    default: return false;
  }
}

// A name that stays in the folder: no drive, no folder above or below.
bool PlainName(const Text& line) {
  Text rest = line;
  const Text name = FirstWord(rest);
  return name.view().find_first_of("/\\:") == std::string_view::npos;
}

void CheckWords(const Session& s) {
  const DefinedWordList& list = s.DefinedWords;
  FuzzCheck(list.places.size() == list.words.size(), "a word without its place or a place without its word");
  for (auto w = list.words.begin(); w != list.words.end(); ++w) {
    FuzzCheck(!w->Name.empty() && w->Name.size() <= kDefinedNameLength, "a name of no letters or more than 10");
    for (char c : w->Name.view()) FuzzCheck(c != ' ' && !(c >= 'a' && c <= 'z'), "a blank or a small letter in a name");
    FuzzCheck(!w->Value.empty() && w->Value[0] != ' ', "an empty value or one that starts with a blank");
    const auto place = list.places.find(w->Name.str());
    FuzzCheck(place != list.places.end() && place->second == w, "a name defined twice or its place elsewhere");
  }
}

void CheckFiles(const Session& s) {
  FuzzCheck(s.TakeActive == s.TakeFile.IsOpen(), "the command file open while inactive or the other way");
  FuzzCheck((s.settings.Logging != 0) == s.LogFile.IsOpen(), "the log open while off or the other way");
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> pieces = SplitInput(data, size, '\0');
  pieces.resize(std::max<std::size_t>(pieces.size(), 3));
  const std::string folder = EmptiedFolder();
  WriteFile(folder + "/KERMIT.DEF", pieces[0]);
  WriteFile(folder + "/RUN.CMD", pieces[1]);

  FakePlatform fake{folder};
  fake.platform.data_folder = ZVK_DATA_DIR;
  Session s{fake.platform};
  StartUp(s);
  CheckWords(s);
  FuzzCheck(!s.DefinesChanged, "reading KERMIT.DEF counts as a change");
  for (std::size_t i = 0; i < pieces[2].size(); ++i)
    fake.serial.Arrive(pieces[2].substr(i, 1), static_cast<std::int64_t>(i) * 100);

  s.CommandLine = "TAKE RUN.CMD";
  for (int commands = 0; commands < 500 && s.settings.Running; ++commands) {
    if (s.CommandLine.empty()) {
      if (!s.TakeActive) break;
      ReadTakeLine(s, s.CommandLine);
    }
    s.CommandWord = UpperCase(FirstWord(s.CommandLine));
    SubstituteDefinedWord(s, s.CommandWord, s.CommandLine);
    Text key(" ");
    key += s.CommandWord.view();
    const int command = KeywordIndex(kCommandTable, 10, key.view());
    if (command != 0 && !Runs(command)) continue;
    if ((command == kTake || command == kLog) && !PlainName(s.CommandLine)) continue;
    ExecuteCommand(s, key);
    CheckWords(s);
    CheckFiles(s);
  }

  CloseLogFile(s);
  SaveDefinedWords(s);
  static const bool show = std::getenv("ZVK_FUZZ_SHOW") != nullptr;
  if (show) std::fprintf(stderr, "%s\n", fake.Output().c_str());
  FakePlatform again_fake{folder};
  Session again{again_fake.platform};
  LoadDefinedWords(again);
  const auto& before = s.DefinedWords.words;
  const auto& after = again.DefinedWords.words;
  FuzzCheck(after.size() == before.size(), "KERMIT.DEF gave back another number of words");
  for (auto b = before.begin(), a = after.begin(); b != before.end() && a != after.end(); ++a, ++b) {
    FuzzCheck(a->Name == b->Name.view(), "KERMIT.DEF gave back another name");
    FuzzCheck(a->Value == b->Value.view(), "KERMIT.DEF gave back another value");
  }
  return 0;
}
