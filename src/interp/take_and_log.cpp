#include "interp/take_and_log.h"

#include <string>
#include <utility>

namespace {

// Closes the log; a tail that could not be written is said once.
void CloseLog(Session& s, bool say_off) {
  s.settings.Logging = 0;
  const int r = s.LogFile.Close().code;
  if (r == kResultOk) {
    if (say_off) WriteLn(s, " Logging is turned off ");
  } else if (r != kResultFileNotOpen) {
    WriteLn(s, " Disk is Full - logging teminated");
  }
}

}  // namespace

void TakeCommand(Session& s, Text& name) {
  FileSystem& fs = s.platform.files;
  const std::string shown = name.str();
  if (name.empty()) {
    WriteLn(s, "TAKE needs the name of a command file");
    return;
  }
  if (name.size() < 2) {
    WriteLn(s, "No file " + shown + " - a command file name has two or more characters");
    return;
  }
  if (!fs.Exists(name)) {
    WriteLn(s, "No file " + shown);
    return;
  }
  // A folder has no lines, and a device or a FIFO could block or never end.
  if (fs.IsDirectory(name)) {
    WriteLn(s, "Not a command file: " + shown + " is a directory");
    return;
  }
  if (fs.IsSpecialFile(name)) {
    WriteLn(s, "Not a command file: " + shown + " is a device or a pipe");
    return;
  }
  TextFileReader next;
  if (const int r = next.Open(fs, name).code; r != kResultOk) {
    WriteLn(s, "Unable to read command file " + shown + " - result " + std::to_string(r));
    return;
  }
  WriteLn(s, "Activating Command file " + shown);
  s.TakeFile = std::move(next);  // the rest of a file that was active is never read
  s.TakeActive = true;
}

void ReadTakeLine(Session& s, Text& line) {
  std::string text;
  s.TakeFile.ReadLine(text, Text::kCapacity);
  line = text;
  if (s.TakeFile.AtEnd()) {
    s.TakeActive = false;
    s.TakeFile.Close();
  }
}

void LogCommand(Session& s, Text& name) {
  if (name.size() < 3 || name == "OFF") {
    CloseLog(s, true);
    return;
  }
  if (s.settings.Logging) CloseLog(s, false);
  if (s.LogFile.Create(s.platform.files, name) == kResultOk) {
    s.settings.Logging = 1;
    WriteLn(s, " Logging data to file " + name.str());
  } else {
    s.settings.Logging = 0;
    WriteLn(s, " Unable to open file" + name.str() + " for Logging");
  }
  s.settings.log_file_name = name;
}

void CloseLogFile(Session& s) {
  if (s.settings.Logging) CloseLog(s, false);
}
