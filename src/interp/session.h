// The program's shared state for one run: the command loop's fields on top of
// the records of every layer below (the machine, the protocol, CONNECT mode).
// Operations are procedures on these records.
#pragma once

#include <list>
#include <string>
#include <unordered_map>

#include "base/text.h"
#include "terminal/connect_run.h"

// A name given to a piece of command text by DEFINE: 1 to 10 capitals, and
// the text, letter case as typed, never empty and never starting with a space.
struct DefinedWord {
  BasicText<10> Name;
  Text Value;
};

// The defined words in the order their names were first defined, and where
// each name stands: a lookup, a new value or a removal goes straight to its
// word, so reading a KERMIT.DEF of many words takes time in step with its size.
struct DefinedWordList {
  std::list<DefinedWord> words;
  std::unordered_map<std::string, std::list<DefinedWord>::iterator> places;
};

// The command loop's own fields beside the records of every layer below.
struct Session : ConnectRun {
  using ConnectRun::ConnectRun;
  Text CommandLine;
  Text CommandWord;
  TextFileReader TakeFile;  // the command file, open while TakeActive is set
  bool TakeActive = false;
  DefinedWordList DefinedWords;
  bool DefinesChanged = false;  // a DEFINE ran since KERMIT.DEF was read
  bool interrupted = false;  // a Ctrl-C ended a command: what was to follow is dropped
};
