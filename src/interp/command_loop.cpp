#include "interp/command_loop.h"

#include <string>

#include "base/keywords.h"
#include "base/text_utils.h"
#include "base/version.h"
#include "interp/defined_words.h"
#include "interp/take_and_log.h"
#include "machine/keyboard.h"
#include "machine/keyboard_line.h"
#include "machine/serial_port.h"

namespace {

void Toggle(std::uint8_t& flag) { flag = flag ? 0 : 1; }

void Dispatch(Session& s, const Command& c) {
  if (!c.handler) {
    WriteLn(s, "--- " + std::string(c.name) + " is not part of this build yet ---");
    // Its arguments are no commands: "REMOTE ERASE *.TMP" must not erase here.
    s.CommandLine.Clear();
    return;
  }
  // With Arg::Line the handler gets CommandLine itself, so the words it removes are gone for the
  // loop too. The other forms pass a local copy, which stays empty for Arg::Nothing.
  Text word;
  switch (c.arg) {
    case Arg::Line:
      c.handler(s, s.CommandLine);
      break;
    case Arg::NextWord:
      word = FirstWord(s.CommandLine);
      c.handler(s, word);
      break;
    case Arg::NextWordUpper:
      word = UpperCase(FirstWord(s.CommandLine));
      c.handler(s, word);
      break;
    case Arg::Nothing:
      c.handler(s, word);
      break;
  }
  // Without this, the text of ECHO SEND would be run as a command afterwards if the handler left
  // it on the line.
  if (c.leaves == Leaves::Nothing) s.CommandLine.Clear();
}

void ReadCommand(Session& s) {
  if (s.TakeActive) {  // no prompt, and the line is not shown
    PresentScreen(s.screen);  // a file that never waits shows what it does all the same
    ReadTakeLine(s, s.CommandLine);
    return;
  }
  Write(s, "ZV-Kermit>");
  std::optional<Text> line = ReadKeyboardLine(s);
  if (line) {
    s.CommandLine = *line;
  } else if (s.input_ended) {
    s.settings.Running = 0;  // the end of input at the prompt is QUIT
  }  // else the line was dropped: a new prompt follows
}

// A Ctrl-C ended a command or came between the lines of a command file:
// the rest of the line and the command file are dropped.
void StopAfterCtrlC(Session& s) {
  const bool had_file = s.TakeActive;
  if (s.TakeActive) {
    s.TakeActive = false;
    s.TakeFile.Close();
  }
  s.CommandLine.Clear();
  s.interrupted = false;
  WriteLn(s, had_file ? " Interrupted by Ctrl-C - command file closed " : " Interrupted by Ctrl-C ");
}

void BeepBeforeCommand(Session& s) {
  Speaker& speaker = s.platform.speaker;
  Clock& clock = s.platform.clock;
  speaker.Sound(1500);
  clock.Delay(50);
  speaker.Sound(300);
  clock.Delay(50);
  speaker.NoSound();
}

}  // namespace

void AudioCommand(Session& s, Text&) { Toggle(s.settings.Audio); }
void ParmsCommand(Session& s, Text&) { Toggle(s.settings.Parms); }
void Line25Command(Session& s, Text&) { Toggle(s.settings.Line25); }
void NoiseCommand(Session&, Text&) {}

// REMOTE and DISCON leave Running set, so the loop goes on. A word not in the table gives index 0
// and ends the run through the default case.
void QuitCommand(Session& s, Text& option, ServerRequest server_request) {
  Text key(" ");
  key += option.view();
  switch (KeywordIndex(kQuitWords, 7, key.view())) {
    case 2:  // REMOTE: FINISH to the server, and stay
      server_request(s, 'F');
      return;
    case 3:  // DISCON: LOGOUT to the server, and stay
      server_request(s, 'L');
      return;
    case 4:  // ALL: LOGOUT, then end whatever its outcome
      server_request(s, 'L');
      s.settings.Running = 0;
      return;
    default:
      s.settings.Running = 0;
  }
}

// The key carries a leading blank so that it matches only where a name begins: " END" does not
// find SEND.
void ExecuteCommand(Session& s, const CommandTables& tables, const Text& key) {
  int k = KeywordIndex(kCommandTable, kCommandSlotWidth, key.view());
  if (k >= 1) {
    Dispatch(s, tables.commands[static_cast<std::size_t>(k)]);
    return;
  }
  // A blank line yields the empty word, which is passed over without the error message.
  if (key.view() == " ") return;
  int j = KeywordIndex(kScriptTable, kCommandSlotWidth, key.view());
  if (j >= 1) {
    Dispatch(s, tables.script[static_cast<std::size_t>(j)]);
    return;
  }
  WriteLn(s, "Invalid Command >>>>> " + key.str() + " <<<<<");
  WriteLn(s, "--- Type HELP to see valid Commands.--- ");
}

void RunCommandLoop(Session& s, const CommandTables& tables) {
  for (;;) {
    if (!s.settings.Running) return;
    // A command file that takes itself never ends by itself.
    if (s.TakeActive && s.CommandLine.empty() && TakeCtrlC(s)) s.interrupted = true;
    if (s.interrupted) StopAfterCtrlC(s);
    if (s.settings.Audio) BeepBeforeCommand(s);
    if (s.CommandLine.empty()) {
      ShowLineNotices(s);
      ReadCommand(s);
      if (!s.settings.Running) return;
    }
    s.CommandWord = UpperCase(FirstWord(s.CommandLine));
    SubstituteDefinedWord(s, s.CommandWord, s.CommandLine);
    Text key(" ");
    key += s.CommandWord.view();
    s.packet.AwaitXon = 0;  // the first packet of a command never waits for an XON
    ExecuteCommand(s, tables, key);
  }
}

// PadRight keeps the right border in place when the texts change: the 16 characters of the date
// get one blank to fill 17. A longer text would be cut.
void WriteBanner(Session& s) {
  const std::string rule = "          * ======================================== * ";
  WriteLn(s, rule);
  WriteLn(s, "          *  " + PadRight("ZV-Kermit Project", 18) + "  -  KERMIT /" + " VT100  " + " * ");
  WriteLn(s, "          *                                          * ");
  WriteLn(s, "          *      Version " + PadRight(kVersionText, 4) + " " + kRevisionMark + " - " +
                 PadRight(kReleaseDate, 17) + "  * ");
  WriteLn(s, "          *      Author   -  " + PadRight("the ZV-Kermit developers", 24) + "* ");
  WriteLn(s, "          *      Graphics " + std::string(s.GraphicsName.view()) + "  * ");
  WriteLn(s, rule);
}

// The log and changed definitions are dealt with first, before the port is given up. Definitions
// that were not changed are not written again.
void ShutDown(Session& s) {
  Speaker& speaker = s.platform.speaker;
  Clock& clock = s.platform.clock;
  CloseLogFile(s);
  if (s.DefinesChanged) SaveDefinedWords(s);
  if (s.settings.Audio) {
    speaker.Sound(1500);
    clock.Delay(200);
    speaker.Sound(3000);
    clock.Delay(200);
  }
  // Restoring comes before closing, while the port is still there to work on.
  RestoreSerialPort(s);
  CloseSerialPort(s);
  if (s.settings.Audio) {
    speaker.Sound(2000);
    clock.Delay(200);
    speaker.NoSound();
  }
  // The window is widened to the full screen first, so that the clearing and the farewell's
  // position apply to all of it.
  SetWindow(s.screen, 1, 1, kScreenColumns, kScreenRows);
  ClearWindow(s.screen);
  GotoXY(s.screen, 20, 10);
  Write(s, " G O O D - B Y E ");
  PresentScreen(s.screen);
}
