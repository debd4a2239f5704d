#include "app/program.h"

#include <array>
#include <string>

#include "interp/defined_words.h"
#include "interp/script_commands.h"
#include "interp/take_and_log.h"
#include "kermit/receive_files.h"
#include "kermit/remote_commands.h"
#include "kermit/send_files.h"
#include "kermit/send_init.h"
#include "localcmd/directory_change_commands.h"
#include "localcmd/directory_command.h"
#include "localcmd/file_commands.h"
#include "localcmd/run_command.h"
#include "machine/screen_pages.h"
#include "machine/serial_port.h"
#include "settings/set_command.h"
#include "settings/status_help.h"
#include "terminal/tek_graphics.h"
#include "terminal/connect_mode.h"
#include "terminal/incoming_packet.h"
#include "terminal/key_table.h"

namespace {

void StatusHandler(Session& s, Text&) { StatusCommand(s); }
void HelpHandler(Session& s, Text&) { HelpCommand(s); }
void SetHandler(Session& s, Text& line) { SetCommand(s, line); }

void ConnectCommand(Session& s, Text& line) {
  if (line.size() > 1)
    SetCommand(s, line);  // which opens the line again after every word
  else
    ReopenClosedLine(s);
  ConnectMode(s);
}

void QuitHandler(Session& s, Text& option) { QuitCommand(s, option, ServerQuitRequest); }

void WaitCommand(Session& s, Text&) {
  if (WaitForCaller(s)) ConnectMode(s);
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
    {"REMOTE", Arg::Line, Leaves::Rest, RemoteCommand},
    {"LOG", Arg::NextWord, Leaves::Rest, LogCommand},
    {"TAKE", Arg::NextWord, Leaves::Rest, TakeCommand},
    {"DEFINE", Arg::Line, Leaves::Nothing, DefineCommand},
    {"HELP", Arg::Nothing, Leaves::Rest, HelpHandler},
    {"MKDIR", Arg::NextWord, Leaves::Rest, MakeDirCommand},
    {"RMDIR", Arg::NextWord, Leaves::Rest, RemoveDirCommand},
    {"CHDIR", Arg::NextWord, Leaves::Rest, ChangeDirCommand},
    {"AUDIO", Arg::Nothing, Leaves::Rest, AudioCommand},
    {"PARMS", Arg::Nothing, Leaves::Rest, ParmsCommand},
    {"LINE25", Arg::Nothing, Leaves::Rest, Line25Command},
    {"QUIT", Arg::NextWordUpper, Leaves::Rest, QuitHandler},
    {"DO", Arg::Nothing, Leaves::Rest, NoiseCommand},
}};
static_assert(RowsMatchSlots(kCommands, kCommandTable));

constexpr std::array<Command, 6> kScriptCommands = {{
    {"", Arg::Nothing, Leaves::Rest, nullptr},
    {"INPUT", Arg::Line, Leaves::Nothing, InputCommand},
    {"OUTPUT", Arg::Line, Leaves::Nothing, OutputCommand},
    {"PAUSE", Arg::Line, Leaves::Rest, PauseCommand},
    {"ECHO", Arg::Line, Leaves::Nothing, EchoCommand},
    {"CLEAR", Arg::Nothing, Leaves::Rest, ClearCommand},
}};
static_assert(RowsMatchSlots(kScriptCommands, kScriptTable));

constexpr CommandTables kTables{kCommands, kScriptCommands};

}  // namespace

void StartUp(Session& s) {
  // The settings' flags; the run-time flags of other subsystems start clear
  // in their own records.
  InitSettingsFlags(s.settings);
  s.terminal.Hooks.IncomingPacket = IncomingPacket;
  s.serial.Connected = false;
  s.packet.AwaitXon = 0;
  s.packet.StartSeen = 0;
  s.TakeActive = false;
  SerialInit(s);
  ScreenInit(s);
  SetProtocolDefaults(s);
  RegisterGraphics(s);
  GraphicsInit(s);
  InstallTekGraphics(s);
  LoadKeyTable(s);
  s.terminal.AplMode = false;
  s.DefinedWords = {};
  LoadDefinedWords(s);
  WriteBanner(s);
  s.CommandLine.Clear();
  for (const std::string& arg : s.platform.arguments) {
    s.CommandLine += ' ';
    s.CommandLine += arg;
  }
}

void ExecuteCommand(Session& s, const Text& key) { ExecuteCommand(s, kTables, key); }

void RunCommandLoop(Session& s) { RunCommandLoop(s, kTables); }

int RunProgram(Session& s) {
  StartUp(s);
  RunCommandLoop(s);
  ShutDown(s);
  return 0;
}
