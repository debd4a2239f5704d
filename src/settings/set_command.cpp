#include "settings/set_command.h"

#include "interp/keywords.h"
#include "interp/text_utils.h"
#include "machine/keyboard_line.h"
#include "machine/serial_port.h"
#include "settings/status_help.h"

namespace {

constexpr int kMessagePauseMs = 2000;

bool InRange(char c, int low, int high) { return c >= low && c <= high; }
// NULL asks for a space. The control prefix takes none: it is never off, and
// a blank in the Send-Init would leave the peer decoding with another one.
bool CntrlQuoteAllowed(char c, const Settings&) { return InRange(c, 33, 47); }
bool PrefixChar(char c) { return InRange(c, 33, 62) || InRange(c, 96, 126); }
bool Bit8QuoteAllowed(char c, const Settings&) { return c == ' ' || PrefixChar(c) || c == 'Y' || c == 'N'; }
bool CheckTypeAllowed(char c, const Settings&) { return c == ' ' || InRange(c, '1', '3'); }
bool RepCharAllowed(char c, const Settings& st) {
  return c == ' ' || (PrefixChar(c) && c != st.CntrlQuote && c != st.Bit8Quote);
}

void ApplyOption(Session& s, int index) {
  static constexpr std::int16_t kBauds[] = {300, 600, 1200, 2400, 4800, 9600, 19200};
  Settings& st = s.settings;
  if (index >= 1 && index <= 7) {
    st.BaudRate = kBauds[index - 1];
    return;
  }
  switch (index) {
    case 8: case 9: case 10: case 11: st.Parity = static_cast<std::uint8_t>(index - 8); break;
    case 12: st.HalfDuplex = 1; break;
    case 13: st.HalfDuplex = 0; break;
    case 14: st.IbmXon = 1; st.NoEcho = 0; break;
    case 16: st.IbmXon = 0; st.NoEcho = 1; break;
    case 18: st.IbmXon = 0; st.NoEcho = 0; break;
    case 20: st.ComPort = 1; break;
    case 21: st.ComPort = 0; break;
    case 22: case 23: case 24: case 25: s.platform.files.SelectDrive(index - 22); break;
    case 26: st.Destination = 0; break;
    case 27: st.Destination = 1; break;
    default: break;  // inside the fill of a two-slot word: nothing
  }
}

template <typename Field>
void StoreNumber(Session& s, Text& args, Field& field, std::int16_t low, std::int16_t high) {
  field = static_cast<Field>(ReadNumberValue(s, args, low, high));
}

void ApplyPacketWord(Session& s, int index, Text& args) {
  Settings& st = s.settings;
  switch (index) {
    case 1: StoreNumber(s, args, st.PacketSize, 10, 4096); break;
    case 2: StoreNumber(s, args, st.Timeout, 0, 255); break;
    case 3: StoreNumber(s, args, st.NumPad, 0, 255); break;
    case 4: StoreNumber(s, args, st.PadChar, 0, 127); break;
    case 5: StoreNumber(s, args, st.StartChar, 1, 31); break;
    case 6: StoreNumber(s, args, st.EolChar, 1, 31); break;
    case 7: ReadCharValue(s, args, CntrlQuoteAllowed, st.CntrlQuote); break;
    case 8: ReadCharValue(s, args, Bit8QuoteAllowed, st.Bit8Quote); break;
    case 9: ReadCharValue(s, args, CheckTypeAllowed, st.CheckType); break;
    case 10: ReadCharValue(s, args, RepCharAllowed, st.RepChar); break;
    default: break;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void Complain(Session& s, std::string_view message) {
  WriteLn(s, message);
  PresentScreen(s.screen);
  s.platform.clock.Delay(kMessagePauseMs);
}

}  // namespace

bool ConvertNumber(std::string_view word, std::int16_t& value) {
  bool negative = false;
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  int base = 10;
  if (!word.empty() && word[0] == '$') {
    base = 16;
    word.remove_prefix(1);
  }
  if (word.empty()) return false;
  long n = 0;
  for (char c : word) {
    int d = HexDigit(c);
    if (d < 0 || d >= base) return false;
    n = n * base + d;
    if (n > 65535) return false;
  }
  if (negative) n = -n;
  // A hexadecimal word may give the whole 16-bit pattern, as $FFFF for -1.
  if (base == 16 && n > 32767) n -= 65536;
  if (n < -32768 || n > 32767) return false;
  value = static_cast<std::int16_t>(n);
  return true;
}

std::int16_t ReadNumberValue(Session& s, Text& args, std::int16_t low, std::int16_t high) {
  Text word = FirstWord(args);
  std::int16_t n = 0;
  if (!ConvertNumber(word.view(), n) || n < low || n > high) {
    Complain(s, ">>> Invalid value specified <<<");
    return low;
  }
  return n;
}

void ReadCharValue(Session& s, Text& args, bool (*allowed)(char, const Settings&), char& option) {
  Text word = UpperCase(FirstWord(args));
  if (word == "NULL") word = " ";  // no typed word is a space: only NULL gives one
  if (word.size() == 1 && allowed(word[0], s.settings)) {
    option = word[0];
  } else {
    Complain(s, ">>> Invalid Specification <<<");
  }
}

void SetCommand(Session& s, Text& args) {
  if (args.empty()) {
    StatusCommand(s);
    Write(s, "Enter Option Setting >");
    Speaker& speaker = s.platform.speaker;
    speaker.Sound(1000);
    s.platform.clock.Delay(250);
    speaker.Sound(2000);
    s.platform.clock.Delay(50);
    speaker.NoSound();
    if (std::optional<Text> line = ReadKeyboardLine(s)) args = *line;
  }
  bool more = true;
  while (!args.empty() && more) {
    Text word = FirstWord(args);
    more = word.view() != ";";
    Text key(" ");
    key += UpperCase(word).view();
    if (int option = KeywordIndex(kOptionWords, 5, key.view())) {
      ApplyOption(s, option);
    } else {
      int packet = KeywordIndex(kPacketWords, 11, key.view());
      if (packet && s.settings.Parms) ApplyPacketWord(s, packet, args);
      char& check = s.settings.CheckType;
      if (check < '1' || check > '3') check = '1';
    }
    RestoreSerialPort(s);
    OpenSerialPort(s);
    SetLineParameters(s);
  }
  StatusCommand(s);
}
