/*
 * Binds the command words to the functions that carry them out, and takes one run from start-up to
 * shutdown. A word goes from the command loop to a slot number and on to the table row at that
 * index, whose handler gets the Session and a text: the command line, one word of it, or nothing.
 * On and Reported bring handlers of differing signatures to the one function pointer type a row
 * can hold. All state lives in the Session, so StartUp comes before the loop.
 */
#include "app/program.h"

#include <array>
#include <string>

#include "interp/defined_words.h"
#include "interp/script_commands.h"
#include "interp/take_and_log.h"
#include "kermit/receive_files.h"
#include "kermit/remote_commands.h"
#include "kermit/remote_screen.h"
#include "kermit/send_files.h"
#include "kermit/send_init.h"
#include "kermit/transfer_screen.h"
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
  // A rest of one character, such as a lone blank, counts as no settings.
  if (line.size() > 1)
    SetCommand(s, line);  // which opens the line again after every word
  else
    ReopenClosedLine(s);
  ConnectMode(s);
}

// The option arrives in capitals, as the QUIT row asks. "REM" becomes the key " REM", found at 13
// in kQuitWords, and (13 + 1) / 7 = 2 sends 'F' and stays; an empty option gives 0 and ends the
// loop.
void QuitHandler(Session& s, Text& option) {
  QuitCommand(s, option, [](Session& run, char letter) { ServerQuitRequest(run, letter); });
}

void WaitCommand(Session& s, Text&) {
  if (WaitForCaller(s)) ConnectMode(s);
}

// A handler of a lower layer takes that layer's record, which Session is.
template <auto Handler>
void On(Session& s, Text& line) {
  // The call converts Session& to the base record; a pointer to such a handler would not convert
  // to Handler.
  Handler(s, line);
}

// A transfer, and the report it goes to for this one command.
template <typename Report, auto Transfer>
void Reported(Session& s, Text& line) {
  // The report ends with this call, so nothing may keep a reference to it.
  Report report(s);
  Transfer(s, line, report);
}

// Indexed as the command table. Handlers of the other subsystems plug in here.
constexpr std::array<Command, 25> kCommands = {{
    {"", Arg::Nothing, Leaves::Rest, nullptr},
    {"WAIT", Arg::Nothing, Leaves::Rest, On<WaitCommand>},
    {"CONNECT", Arg::Line, Leaves::Rest, On<ConnectCommand>},
    {"SEND", Arg::Line, Leaves::Rest, Reported<TransferScreen, SendCommand>},
    {"RECEIVE", Arg::Line, Leaves::Rest, Reported<TransferScreen, ReceiveAtPrompt>},
    {"SET", Arg::Line, Leaves::Rest, On<SetHandler>},
    {"STATUS", Arg::Nothing, Leaves::Rest, On<StatusHandler>},
    {"DIRECTORY", Arg::Line, Leaves::Rest, On<DirectoryCommand>},
    {"ERASE", Arg::NextWord, Leaves::Rest, On<EraseCommand>},
    {"RENAME", Arg::Line, Leaves::Rest, On<RenameCommand>},
    {"TYPE", Arg::NextWord, Leaves::Rest, On<TypeCommand>},
    {"RUN", Arg::Line, Leaves::Nothing, On<RunCommand>},
    {"REMOTE", Arg::Line, Leaves::Rest, Reported<RemoteScreen, RemoteCommand>},
    {"LOG", Arg::NextWord, Leaves::Rest, On<LogCommand>},
    {"TAKE", Arg::NextWord, Leaves::Rest, On<TakeCommand>},
    {"DEFINE", Arg::Line, Leaves::Nothing, On<DefineCommand>},
    {"HELP", Arg::Nothing, Leaves::Rest, On<HelpHandler>},
    {"MKDIR", Arg::NextWord, Leaves::Rest, On<MakeDirCommand>},
    {"RMDIR", Arg::NextWord, Leaves::Rest, On<RemoveDirCommand>},
    {"CHDIR", Arg::NextWord, Leaves::Rest, On<ChangeDirCommand>},
    {"AUDIO", Arg::Nothing, Leaves::Rest, On<AudioCommand>},
    {"PARMS", Arg::Nothing, Leaves::Rest, On<ParmsCommand>},
    {"LINE25", Arg::Nothing, Leaves::Rest, On<Line25Command>},
    {"QUIT", Arg::NextWordUpper, Leaves::Rest, On<QuitHandler>},
    {"DO", Arg::Nothing, Leaves::Rest, On<NoiseCommand>},
}};
// ExecuteCommand indexes the rows by slot, so a misplaced row must stop the build. " DEL" is found
// at 85, and (85 + 1) / 10 = 8 is the ERASE row.
static_assert(RowsMatchSlots(kCommands, kCommandTable));

// Searched only after the command table finds nothing: "PA" runs PARMS, and "PAU" is the shortest
// form that reaches PAUSE.
constexpr std::array<Command, 6> kScriptCommands = {{
    {"", Arg::Nothing, Leaves::Rest, nullptr},
    {"INPUT", Arg::Line, Leaves::Nothing, On<InputCommand>},
    {"OUTPUT", Arg::Line, Leaves::Nothing, On<OutputCommand>},
    {"PAUSE", Arg::Line, Leaves::Rest, On<PauseCommand>},
    {"ECHO", Arg::Line, Leaves::Nothing, On<EchoCommand>},
    {"CLEAR", Arg::Nothing, Leaves::Rest, On<ClearCommand>},
}};
static_assert(RowsMatchSlots(kScriptCommands, kScriptTable));

constexpr CommandTables kTables{kCommands, kScriptCommands};

}  // namespace

void StartUp(Session& s) {
  // The settings' flags; the run-time flags of other subsystems start clear
  // in their own records.
  InitSettingsFlags(s.settings);
  // The callback refers to this very Session, so a copy of it would still act on the original.
  s.connect.IncomingPacket = [&s] { IncomingPacket(s); };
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
  // Emptied first, because loading adds to whatever the list holds.
  s.DefinedWords = {};
  LoadDefinedWords(s);
  WriteBanner(s);
  s.CommandLine.Clear();
  // The arguments become the first command line, run before any prompt: "TAKE" and "A" give " TAKE
  // A". Text cuts off what passes 255 characters.
  for (const std::string& arg : s.platform.arguments) {
    s.CommandLine += ' ';
    s.CommandLine += arg;
  }
}

// key needs its leading blank and capitals; arguments are taken from s.CommandLine.
void ExecuteCommand(Session& s, const Text& key) { ExecuteCommand(s, kTables, key); }

void RunCommandLoop(Session& s) { RunCommandLoop(s, kTables); }

int RunProgram(Session& s) {
  StartUp(s);
  RunCommandLoop(s);
  ShutDown(s);
  return 0;
}
