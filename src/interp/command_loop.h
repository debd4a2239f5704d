// The command loop over CommandLine: the prompt, recognition of the command
// word in the command tables, and dispatch to the row of its slot. The rows,
// which name every handler, come from the program above all subsystems.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "interp/session.h"

inline constexpr std::string_view kCommandTable =
    "bad       WAIT      CONNECT   SEND      RECEIVE   SET       STATUS    DIRECTORY "
    "ERASE DEL RENAME    TYPE      RUN EXEC  REMOTE    LOG       TAKE      DEFINE    "
    "HELP  ?   MKDIR MD  RMDIR RD  CHDIR CD  AUDIO     PARMS     LINE25    QUIT EXIT "
    "DO LOCAL  ";
inline constexpr std::string_view kScriptTable =
    "bad2      INPUT     OUTPUT    PAUSE     ECHO      CLEAR     ";
inline constexpr std::string_view kQuitWords = "       LOCAL  REMOTE DISCON ALL    ";
inline constexpr int kCommandSlotWidth = 10;

static_assert(kCommandTable.size() == 250);
static_assert(kScriptTable.size() == 60);
static_assert(kQuitWords.size() == 35);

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

// The rows of the command table and of the script table, each indexed by slot.
struct CommandTables {
  std::span<const Command> commands;
  std::span<const Command> script;
};

// True when there is one row for every slot of table, row 0 is the unnamed
// placeholder, and every other row bears the first keyword of its slot.
constexpr bool RowsMatchSlots(std::span<const Command> rows, std::string_view table) {
  const std::size_t width = kCommandSlotWidth;
  if (rows.size() * width != table.size() || !rows[0].name.empty()) return false;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::string_view slot = table.substr(i * width, width);
    if (slot.substr(0, slot.find(' ')) != rows[i].name) return false;
  }
  return true;
}

void RunCommandLoop(Session& s, const CommandTables& tables);
// Recognises the command word (with its leading space) and carries it out.
void ExecuteCommand(Session& s, const CommandTables& tables, const Text& key);
void WriteBanner(Session& s);
// The shutdown sequence: the log closed, KERMIT.DEF rewritten when a DEFINE
// ran, the port restored and closed, the goodbye.
void ShutDown(Session& s);

// The commands of the loop itself.
void AudioCommand(Session& s, Text&);
void ParmsCommand(Session& s, Text&);
void Line25Command(Session& s, Text&);
void NoiseCommand(Session& s, Text&);
// The request that the options REMOTE, DISCON and ALL send to the server:
// 'F' (finish) or 'L' (logout). The kermit layer above gives it.
using ServerRequest = void (*)(Session&, char letter);
void QuitCommand(Session& s, Text& option, ServerRequest server_request);
