#include "terminal/key_table.h"

#include <optional>
#include <string>

#include "machine/keyboard_line.h"
#include "machine/screen.h"

namespace {

constexpr std::string_view kDefaultName = "KEYTABLE.DAT";
// Columns 3 to 82 are read after the pair.
constexpr std::size_t kLineColumns = 82;
constexpr std::size_t kAnswerLength = 15;

std::uint8_t Column(std::string_view line, std::size_t col) {
  return col <= line.size() ? static_cast<std::uint8_t>(line[col - 1]) : ' ';
}

// A hexadecimal field of two columns, when it is not two spaces.
std::optional<std::uint8_t> HexField(std::string_view line, std::size_t col) {
  std::uint8_t d1 = Column(line, col), d2 = Column(line, col + 1);
  if (d1 == ' ' && d2 == ' ') return std::nullopt;
  return HexByte(d1, d2);
}

// Opens name for reading; a folder or a device is no key table (a FIFO
// would never end the read).
bool OpenTable(ConnectRun& s, TextFileReader& file, std::string_view name) {
  const FileSystem& fs = s.platform.files;
  if (fs.IsDirectory(name) || fs.IsSpecialFile(name)) return false;
  return file.Open(fs, name) == kResultOk;
}

bool OpenKeyTableFile(ConnectRun& s, TextFileReader& file) {
  const std::string_view name = s.connect.KeyTableFile.view();
  if (OpenTable(s, file, name)) return true;
  // The installation's table, when the current directory has none.
  const std::string& folder = s.platform.data_folder;
  return name == kDefaultName && !folder.empty() && OpenTable(s, file, folder + "/" + std::string(kDefaultName));
}

void ReadTable(ConnectRun& s, TextFileReader& file) {
  std::string line;
  for (KeyPair& entry : s.connect.KeyTable) entry = file.ReadLine(line, kLineColumns) ? ParseKeyTableLine(line) : KeyPair{};
  file.Close();
}

// The prompt for another drive or name; the answer changes KeyTableFile.
void AskForTable(ConnectRun& s) {
  ClearWindow(s.screen);
  std::string missing = "*** File ";
  missing += s.connect.KeyTableFile.view();
  missing += " not found on drive.";
  WriteLn(s, missing);
  WriteLn(s, "    Please specify drive or new name of keytable file. ");
  std::optional<Text> typed = ReadKeyboardLine(s);
  std::string answer = typed ? std::string(typed->view().substr(0, kAnswerLength)) : std::string();
  if (answer.size() == 1) {
    std::string name = answer + ":";
    name += s.connect.KeyTableFile.view();
    s.connect.KeyTableFile = name;  // cut to 14
  } else {
    s.connect.KeyTableFile = answer;
  }
}

}  // namespace

std::uint8_t HexByte(std::uint8_t d1, std::uint8_t d2) {
  auto value = [](std::uint8_t d) { return static_cast<std::uint8_t>((d + (d >= 'A' && d <= 'F' ? 9 : 0)) & 0x0F); };
  return static_cast<std::uint8_t>(value(d1) * 16 + value(d2));
}

KeyPair ParseKeyTableLine(std::string_view line) {
  KeyPair p{Column(line, 1), Column(line, 2)};
  if (std::optional<std::uint8_t> k1 = HexField(line, 4)) p.k1 = *k1;
  if (std::optional<std::uint8_t> k2 = HexField(line, 6)) p.k2 = *k2;
  return p;
}

void LoadKeyTable(ConnectRun& s) {
  s.connect.KeyTableFile = kDefaultName;
  for (;;) {
    TextFileReader file;
    if (OpenKeyTableFile(s, file)) {
      ReadTable(s, file);
      return;
    }
    AskForTable(s);
    if (s.connect.KeyTableFile.size() < 3) {
      s.settings.Running = 0;
      return;
    }
  }
}
