#include "localcmd/directory_command.h"

#include <vector>

#include "base/text_utils.h"
#include "localcmd/listing.h"

namespace {

constexpr int kPageEnd = 23;      // the long form waits once this row is written
constexpr int kSummaryWait = 21;  // a listing past this row waits before the free space

bool IsDriveSeparator(char c) { return c == ':' || c == '\\' || c == '/'; }

bool IsOptionWord(const Text& word) {
  return word.size() == 2 && (word[0] == '/' || word[0] == '-') && (word[1] == 'P' || word[1] == 'p');
}

bool LongFormChosen(const Text& option) {
  return option.size() >= 2 && (option[1] == 'P' || option[1] == 'p');
}

}  // namespace

std::string DirectoryLine(const DirEntry& e) {
  std::string line = RightAligned(e.name, 16);
  line += "  ";
  line += std::to_string(e.year - 1900);
  line += "-" + RightAligned(e.month, 2) + "-" + RightAligned(e.day, 2);
  line += "  " + RightAligned(e.hour, 2) + ":" + RightAligned(e.minute, 2) + ":" +
          RightAligned(e.second, 2);
  line += " " + RightAligned(static_cast<std::int64_t>(e.size), 8);
  return line;
}

void DirectoryCommand(Machine& s, Text& line) {
  FileSystem& files = s.platform.files;
  Text pattern = FirstWord(line);
  Text option = FirstWord(line);
  // The option may come first: "DIR /P" means the long form of the current
  // directory, where read as a pattern it would list the root's P names.
  if (IsOptionWord(pattern)) std::swap(pattern, option);
  ClearWindow(s.screen);
  int row = 2;
  int drive = files.CurrentDrive();  // 0 = A:
  // The free space is that of the folder listed, unless the line names
  // another drive than the one that folder lies on.
  bool listed_on_drive = true;

  if (pattern.size() >= 2 && IsDriveSeparator(pattern[1])) {
    pattern[0] = UpperCase(std::string_view(&pattern[0], 1))[0];
    if (pattern[0] >= 'A' && pattern[0] <= 'Z') {
      drive = pattern[0] - 'A';
      // "A\X" is folder A of the current directory, yet the line names drive A.
      listed_on_drive = pattern[1] == ':' || drive == files.CurrentDrive();
    } else {
      listed_on_drive = pattern[1] != ':';  // "1:" is no drive; the line names the current one
    }
  }
  if (pattern.view().find('.') == std::string_view::npos) pattern += "*.*";

  const std::vector<DirEntry> entries = files.Search(pattern.view());
  int count = 0;
  if (entries.empty()) {
    WriteLn(s, " no file -" + pattern.str() + "- found ");
  } else {
    WriteLn(s, " directory " + pattern.str());
    count = 1;
    if (LongFormChosen(option)) {
      WriteLn(s, DirectoryLine(entries.front()));
      for (std::size_t i = 1; i < entries.size(); ++i) {
        ++count;
        WriteLn(s, DirectoryLine(entries[i]));
        if (row >= kPageEnd) {
          WaitForKey(s);  // the key only turns the page
          row = 2;
        } else {
          ++row;
        }
      }
    } else {
      NameColumns columns(s.screen);
      columns.Add(entries.front().name);
      for (std::size_t i = 1; i < entries.size(); ++i) {
        ++count;
        columns.Add(entries[i].name);
      }
      row = columns.row();
    }
  }

  WriteLn(s, " ");
  WriteLn(s, "  " + RightAligned(count, 4) + " files");
  if (row > kSummaryWait) WaitForKeyLeavingIt(s);
  const char letter = static_cast<char>('A' + drive);
  const std::int64_t free_bytes =
      listed_on_drive ? files.FreeBytesAt(DirectoryPart(pattern.view()).view()) : files.FreeBytes(drive + 1);
  WriteLn(s, std::string("Disk Drive ") + letter + ": " + RightAligned(free_bytes, 8) +
                 " Bytes Free ");
}
