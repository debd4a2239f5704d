/*
 * Erases, renames and shows files for the user, asking at the keyboard for a name the command line
 * lacks. EraseCommand and RenameCommand search first and act on the entries found, putting the
 * pattern's directory back in front of each bare entry name. TypeCommand reads one file character
 * by character and keeps its own count of columns and rows to know when to wait for a key.
 */
#include "localcmd/file_commands.h"

#include <string>
#include <vector>

#include "base/text_utils.h"
#include "localcmd/listing.h"
#include "machine/keyboard_line.h"

namespace {

constexpr int kCtrlC = 3, kEscape = 27;
constexpr int kTypeColumns = 80;
constexpr int kTypePageEnd = 24;

// The folder itself and its parent are never the file a user means.
bool IsSelfOrParent(const DirEntry& e) { return e.name == "." || e.name == ".."; }

bool HasWildCard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// The answer to a prompt; empty also when the keyboard has ended.
Text Ask(Machine& s, std::string_view prompt) {
  Write(s, prompt);
  std::optional<Text> answer = ReadKeyboardLine(s);
  return answer ? *answer : Text();
}

}  // namespace

void EraseCommand(Machine& s, Text& pattern) {
  while (pattern.empty()) {
    Write(s, " enter name of file to be erased > ");
    std::optional<Text> answer = ReadKeyboardLine(s);
    // An empty answer asks again, but the end of input must leave the loop or it would never
    // finish.
    if (!answer) return;  // nobody is left to answer
    pattern = *answer;
  }
  FileSystem& files = s.platform.files;
  const std::vector<DirEntry> entries = files.Search(pattern.view());
  if (entries.empty()) {
    WriteLn(s, " no file found ");
    return;
  }
  ClearWindow(s.screen);
  WriteLn(s, " Erasing file(s) " + pattern.str());
  const std::string directory = DirectoryPart(pattern.view()).str();
  NameColumns columns(s.screen);
  int erased = 0;
  std::vector<std::string> refused;
  for (const DirEntry& e : entries) {
    // A pattern such as *.* can match these two entries as well.
    if (IsSelfOrParent(e)) continue;
    if (files.Erase(directory + e.name) != kResultOk) {
      // Kept for later, so the refusals do not break into the columns of erased names.
      refused.push_back(e.name);
      continue;
    }
    columns.Add(e.name);
    ++erased;
  }
  WriteLn(s, " ");
  if (erased > 0) WriteLn(s, "The above file(s) have been erased. ");
  for (const std::string& name : refused) WriteLn(s, "Unable to erase file - " + name);
}

void RenameCommand(Machine& s, Text& line) {
  if (line.empty()) {
    line = Ask(s, " Enter old file name  > ");
    if (line.empty()) return;
  }
  // Each FirstWord call takes its word off the line, so the old name must be read before the new
  // one.
  const Text old_name = UpperCase(FirstWord(line));
  Text new_name = UpperCase(FirstWord(line));
  if (new_name.empty()) {
    line = Ask(s, " Enter new file name  > ");
    new_name = UpperCase(FirstWord(line));
    if (new_name.empty()) return;
  }
  // The file stays in its folder: D\A.TXT renamed to E\B.TXT becomes D\B.TXT. A new name that was
  // only a directory is now empty and is refused below.
  new_name.Erase(0, DirectoryPart(new_name.view()).size());

  FileSystem& files = s.platform.files;
  // Points into entries, which must outlive it. If the old name has a wild card, only the first
  // real match is renamed.
  const DirEntry* first = nullptr;
  const std::vector<DirEntry> entries = files.Search(old_name.view());
  for (const DirEntry& e : entries) {
    if (!IsSelfOrParent(e)) {
      first = &e;
      break;
    }
  }
  if (first == nullptr) {
    WriteLn(s, " No file  - " + old_name.str());
    return;
  }
  const std::string directory = DirectoryPart(old_name.view()).str();
  WriteLn(s, " ");
  // A wild card would become part of the name; an empty name would be the folder.
  if (new_name.empty() || HasWildCard(new_name.view()) ||
      files.Rename(directory + first->name, directory + new_name.str()) != kResultOk) {
    WriteLn(s, "Unable to rename " + old_name.str() + " to " + new_name.str());
    return;
  }
  WriteLn(s, "File " + old_name.str() + " renamed to " + new_name.str());
}

void TypeCommand(Machine& s, Text& name) {
  if (name.empty()) {
    name = Ask(s, " Enter  file name  > ");
    if (name.empty()) return;
  }
  // A device such as /dev/zero would stream for ever, a FIFO block the open.
  if (s.platform.files.IsSpecialFile(name.view())) {
    WriteLn(s, " File " + name.str() + " is not a file - nothing shown.");
    return;
  }
  TextFileReader file;
  if (file.Open(s.platform.files, name.view()) != kResultOk) {
    WriteLn(s, " No file  - " + name.str());
    return;
  }
  ClearWindow(s.screen);
  int col = 1, row = 1;
  int previous = 0;
  while (!file.AtEnd()) {
    const int c = file.ReadChar();
    // A line that ends in LF alone ends as one that ends in CR LF.
    if (c == 10 && previous != 13) WriteChar(s.screen, 13);
    WriteChar(s.screen, static_cast<std::uint8_t>(c));
    previous = c;
    // Every character counts as one column, control characters too, except that CR and LF go back
    // to column 1.
    ++col;
    if (c == 13 || c == 10) col = 1;
    if (c == 10) ++row;
    // A long line takes one more row for each 80 characters, so the page count includes wrapped
    // rows.
    if (col > kTypeColumns) {
      col = 1;
      ++row;
    }
    // Rows start at 1, so the wait comes after 23 of them.
    if (row >= kTypePageEnd) {
      row = 1;
      std::optional<Key> key = WaitForKey(s);
      // Ctrl-C or Escape ends the listing; another key, or no key at all, goes on.
      if (key && (key->ch == kCtrlC || key->ch == kEscape)) break;
    }
  }
  file.Close();
  WriteLn(s, " ");
}
