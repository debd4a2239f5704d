// Command recognition and SET with its values.
//
// The input is a command line, then the lines typed at later prompts (SET
// with nothing after it reads one), separated by line ends. Each word of
// the line is recognised as the command loop does; the commands that only
// change or show settings (SET, STATUS, HELP, the three toggles, DO) run,
// unknown words get their message, and the words of every other command are
// passed over, so nothing touches files or waits beyond SET's own pauses.
// After every command the settings must hold values SET can give.

#include <cstdint>
#include <string>
#include <vector>

#include "base/keywords.h"
#include "base/text_utils.h"
#include "fuzz_session.h"

namespace {

enum CommandIndex { kSet = 5, kStatus = 6, kHelp = 16, kAudio = 20, kParms = 21, kLine25 = 22, kDo = 24 };

bool Runs(int command) {
  switch (command) {
    case kSet: case kStatus: case kHelp: case kAudio: case kParms: case kLine25: case kDo: return true;
    default: return false;
  }
}

bool PrefixChar(char c) { return (c >= 33 && c <= 62) || (c >= 96 && c <= 126); }
bool Flag(std::uint8_t v) { return v <= 1; }

void CheckSettings(const Settings& st) {
  bool speed = false;
  for (int b : {300, 600, 1200, 2400, 4800, 9600, 19200}) speed = speed || st.BaudRate == b;
  FuzzCheck(speed, "a line speed SET does not offer");
  FuzzCheck(st.Parity <= 3 && st.ComPort <= 1 && st.Destination <= 1, "parity, port or destination out of range");
  FuzzCheck(Flag(st.HalfDuplex) && Flag(st.IbmXon) && Flag(st.NoEcho) && !(st.IbmXon && st.NoEcho),
            "duplex or line protocol out of range");
  FuzzCheck(Flag(st.Audio) && Flag(st.Parms) && Flag(st.Line25), "a toggle out of range");
  FuzzCheck(st.PacketSize >= 10 && st.PacketSize <= 4096, "PacketSize out of range");
  FuzzCheck(st.StartChar >= 1 && st.StartChar <= 31 && st.EolChar >= 1 && st.EolChar <= 31,
            "StartChar or EolChar out of range");
  FuzzCheck(st.PadChar <= 127, "PadChar out of range");
  FuzzCheck(st.CntrlQuote >= 33 && st.CntrlQuote <= 47, "CntrlQuote out of range");
  FuzzCheck(PrefixChar(st.Bit8Quote) || st.Bit8Quote == ' ' || st.Bit8Quote == 'Y' || st.Bit8Quote == 'N',
            "Bit8Quote out of range");
  FuzzCheck(st.CheckType >= '1' && st.CheckType <= '3', "CheckType out of range");
  FuzzCheck(PrefixChar(st.RepChar) || st.RepChar == ' ', "RepChar out of range");
  FuzzCheck(st.Running == 1, "a settings command ended the run");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines = SplitInput(data, size, '\n');
  FuzzSession f;
  Session& s = f.session;
  s.CommandLine = lines.front();
  for (std::size_t i = 1; i < lines.size(); ++i) f.fake.console.lines.push_back(lines[i]);

  // Every word leaves the line shorter, and only a prompt makes it longer.
  const std::size_t most_words = (Text::kCapacity + 1) * lines.size();
  std::size_t words = 0;
  while (!s.CommandLine.empty()) {
    FuzzCheck(++words <= most_words, "the command line never runs out");
    s.CommandWord = UpperCase(FirstWord(s.CommandLine));
    Text key(" ");
    key += s.CommandWord.view();
    const int command = KeywordIndex(kCommandTable, 10, key.view());
    const bool script = command == 0 && KeywordIndex(kScriptTable, 10, key.view()) != 0;
    if (script || (command != 0 && !Runs(command))) continue;
    ExecuteCommand(s, key);
    CheckSettings(s.settings);
  }
  return 0;
}
