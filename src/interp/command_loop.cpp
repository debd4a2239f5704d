#include "interp/command_loop.h"

#include <array>
#include <string>

#include "interp/keywords.h"
#include "interp/text_utils.h"
#include "localcmd/directory_change_commands.h"
#include "localcmd/directory_command.h"
#include "localcmd/file_commands.h"
#include "localcmd/run_command.h"
#include "kermit/receive_files.h"
#include "kermit/send_files.h"
#include "kermit/send_init.h"
#include "machine/keyboard_line.h"
#include "machine/screen_pages.h"
#include "machine/serial_port.h"
#include "settings/set_command.h"
#include "settings/status_help.h"

namespace {

// What a handler is given.
enum class Arg { Line, NextWord, NextWordUpper, Nothing };
// What stays in CommandLine after it: its own rest, or nothing at all.
enum class Leaves { Rest, Nothing };
using Handler = void (*)(Session&, Text&);

struct Command {
  std::string_view name;
  Arg arg;
  Leaves leaves;
  Handler handler;  // null: the command is not part of this build yet
};

void Toggle(std::uint8_t& flag) { flag = flag ? 0 : 1; }
void AudioCommand(Session& s, Text&) { Toggle(s.settings.Audio); }
void ParmsCommand(Session& s, Text&) { Toggle(s.settings.Parms); }
void Line25Command(Session& s, Text&) { Toggle(s.settings.Line25); }
void NoiseCommand(Session&, Text&) {}

void StatusHandler(Session& s, Text&) { StatusCommand(s); }
void HelpHandler(Session& s, Text&) { HelpCommand(s); }
void SetHandler(Session& s, Text& line) { SetCommand(s, line); }

void ConnectMode(Session& s) { WriteLn(s, "--- CONNECT mode is not part of this build yet ---"); }

void ConnectCommand(Session& s, Text& line) {
  if (line.size() > 1)
    SetCommand(s, line);  // which opens the line again after every word
  else
    ReopenClosedLine(s);
  ConnectMode(s);
}

void WaitCommand(Session& s, Text&) {
  if (WaitForCaller(s)) ConnectMode(s);
}

void QuitCommand(Session& s, Text& option) {
  Text key(" ");
  key += option.view();
  switch (KeywordIndex(kQuitWords, 7, key.view())) {
    case 2:  // REMOTE: FINISH to the server, and stay
    case 3:  // DISCON: LOGOUT to the server, and stay
      WriteLn(s, "--- Server requests are not part of this build yet ---");
      s.CommandLine.Clear();  // what follows was meant for the server, not for us
      return;
    case 4:  // ALL: LOGOUT, then end whatever its outcome
      WriteLn(s, "--- Server requests are not part of this build yet ---");
      s.settings.Running = 0;
      return;
    default:
      s.settings.Running = 0;
  }
}

// Indexed as the command table. Handlers of the other subsystems plug in here.
constexpr std::array<Command, 25> kCommands = {{
    {"", Arg::Nothing, Leaves::Rest, nullptr},
    {"WAIT", Arg::Nothing, Leaves::Rest, WaitCommand},
    {"CONNECT", Arg::Line, Leaves::Rest, ConnectCommand},
    {"SEND", Arg::Line, Leaves::Rest, SendCommand},
    {"RECEIVE", Arg::Line, Leaves::Rest, ReceiveAtPrompt},
    {"SET", Arg::Line, Leaves::Rest, SetHandler},
    {"STATUS", Arg::Nothing, Leaves::Rest, StatusHandler},
    {"DIRECTORY", Arg::Line, Leaves::Rest, DirectoryCommand},
    {"ERASE", Arg::NextWord, Leaves::Rest, EraseCommand},
    {"RENAME", Arg::Line, Leaves::Rest, RenameCommand},
    {"TYPE", Arg::NextWord, Leaves::Rest, TypeCommand},
    {"RUN", Arg::Line, Leaves::Nothing, RunCommand},
    {"REMOTE", Arg::Line, Leaves::Rest, nullptr},
    {"LOG", Arg::NextWord, Leaves::Rest, nullptr},
    {"TAKE", Arg::NextWord, Leaves::Rest, nullptr},
    {"DEFINE", Arg::Line, Leaves::Nothing, nullptr},
    {"HELP", Arg::Nothing, Leaves::Rest, HelpHandler},
    {"MKDIR", Arg::NextWord, Leaves::Rest, MakeDirCommand},
    {"RMDIR", Arg::NextWord, Leaves::Rest, RemoveDirCommand},
    {"CHDIR", Arg::NextWord, Leaves::Rest, ChangeDirCommand},
    {"AUDIO", Arg::Nothing, Leaves::Rest, AudioCommand},
    {"PARMS", Arg::Nothing, Leaves::Rest, ParmsCommand},
    {"LINE25", Arg::Nothing, Leaves::Rest, Line25Command},
    {"QUIT", Arg::NextWordUpper, Leaves::Rest, QuitCommand},
    {"DO", Arg::Nothing, Leaves::Rest, NoiseCommand},
}};

constexpr std::array<Command, 6> kScriptCommands = {{
    {"", Arg::Nothing, Leaves::Rest, nullptr},
    {"INPUT", Arg::Line, Leaves::Nothing, nullptr},
    {"OUTPUT", Arg::Line, Leaves::Nothing, nullptr},
    {"PAUSE", Arg::Line, Leaves::Rest, nullptr},
    {"ECHO", Arg::Line, Leaves::Nothing, nullptr},
    {"CLEAR", Arg::Nothing, Leaves::Rest, nullptr},
}};

void Dispatch(Session& s, const Command& c) {
  if (!c.handler) {
    WriteLn(s, "--- " + std::string(c.name) + " is not part of this build yet ---");
    // Its arguments are no commands: "REMOTE ERASE *.TMP" must not erase here.
    s.CommandLine.Clear();
    return;
  }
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
  if (c.leaves == Leaves::Nothing) s.CommandLine.Clear();
}

void ReadCommand(Session& s) {
  Write(s, "ZV-Kermit>");
  std::optional<Text> line = ReadKeyboardLine(s);
  if (line) {
    s.CommandLine = *line;
  } else if (s.InputEnded) {
    s.settings.Running = 0;  // the end of input at the prompt is QUIT
  }  // else the line was dropped: a new prompt follows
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

void ExecuteCommand(Session& s, const Text& key) {
  int k = KeywordIndex(kCommandTable, 10, key.view());
  if (k >= 1) {
    Dispatch(s, kCommands[static_cast<std::size_t>(k)]);
    return;
  }
  if (key.view() == " ") return;
  int j = KeywordIndex(kScriptTable, 10, key.view());
  if (j >= 1) {
    Dispatch(s, kScriptCommands[static_cast<std::size_t>(j)]);
    return;
  }
  WriteLn(s, "Invalid Command >>>>> " + key.str() + " <<<<<");
  WriteLn(s, "--- Type HELP to see valid Commands.--- ");
}

void RunCommandLoop(Session& s) {
  for (;;) {
    if (!s.settings.Running) return;
    if (s.settings.Audio) BeepBeforeCommand(s);
    if (s.CommandLine.empty()) {
      ShowLineNotices(s);
      ReadCommand(s);
      if (!s.settings.Running) return;
    }
    s.CommandWord = UpperCase(FirstWord(s.CommandLine));
    Text key(" ");
    key += s.CommandWord.view();
    s.packet.AwaitXon = 0;  // the first packet of a command never waits for an XON
    ExecuteCommand(s, key);
  }
}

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

void StartUp(Session& s) {
  // The settings' flags; the run-time flags of other subsystems start clear
  // in their own records.
  InitSettingsFlags(s.settings);
  s.serial.Connected = false;
  s.packet.AwaitXon = 0;
  s.packet.StartSeen = 0;
  SerialInit(s);
  ScreenInit(s);
  SetProtocolDefaults(s);
  WriteBanner(s);
  s.CommandLine.Clear();
  for (const std::string& arg : s.platform.arguments) {
    s.CommandLine += ' ';
    s.CommandLine += arg;
  }
}

void ShutDown(Session& s) {
  Speaker& speaker = s.platform.speaker;
  Clock& clock = s.platform.clock;
  if (s.settings.Audio) {
    speaker.Sound(1500);
    clock.Delay(200);
    speaker.Sound(3000);
    clock.Delay(200);
  }
  RestoreSerialPort(s);
  CloseSerialPort(s);
  if (s.settings.Audio) {
    speaker.Sound(2000);
    clock.Delay(200);
    speaker.NoSound();
  }
  SetWindow(s.screen, 1, 1, kScreenColumns, kScreenRows);
  ClearWindow(s.screen);
  GotoXY(s.screen, 20, 10);
  Write(s, " G O O D - B Y E ");
  PresentScreen(s.screen);
}

int RunProgram(Session& s) {
  StartUp(s);
  RunCommandLoop(s);
  ShutDown(s);
  return 0;
}
