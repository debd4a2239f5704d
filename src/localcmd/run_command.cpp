#include "localcmd/run_command.h"

#include <string>
#include <vector>

#include "base/text_utils.h"
#include "platform/program_words.h"

namespace {

constexpr int kNotFound = 2, kAccessDenied = 5, kNoMemory = 8, kBadEnvironment = 10,
              kBadFormat = 11;

void ReportRun(Machine& s, int code, const Text& name) {
  switch (code) {
    case kNotFound: WriteLn(s, "File " + name.str() + " not Found"); break;
    case kAccessDenied: WriteLn(s, "Acess Denied"); break;
    case kNoMemory: WriteLn(s, "Insufficient Memory to load program"); break;
    case kBadEnvironment: WriteLn(s, "Invalid Environment."); break;
    case kBadFormat: WriteLn(s, "Unable to Execute file"); break;
    default: break;
  }
}

}  // namespace

void RunCommand(Machine& s, Text& line) {
  Text name = FirstWord(line);
  if (name.view().find('.') == std::string_view::npos) name += ".EXE";
  FileSystem& files = s.platform.files;
  const std::optional<std::string> path = files.HostPath(name.view());
  int code = kNotFound;  // a drive that does not exist holds no program
  if (path) {
    Console& console = s.platform.console;
    PresentScreen(s.screen);  // what was written so far comes before the program's output
    console.HandOver();
    // A name typed without folder or drive may be a program along the host's search list.
    const bool search = DirectoryPart(name.view()).empty();
    // The words between blanks, as typed.
    code = s.platform.programs.Run(*path, ProgramWords(line.view(), " "),
                                   files.CurrentHostDirectory(files.CurrentDrive()), search)
               .code;
    if (code == kResultOk) console.AwaitReturn();
    console.TakeBack();
  }
  ReportRun(s, code, name);
  line.Clear();
}
