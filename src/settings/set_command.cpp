/*
 * Works through a line of option words, changing Settings one word at a time and re-programming
 * the serial port after each. SetCommand takes a word off args, looks it up in kOptionWords and
 * then in kPacketWords, and hands the slot number to ApplyOption or ApplyPacketWord. Slot 0 of
 * both tables is blank, so 0 can mean not found. A packet word takes its value from the same args,
 * through ReadNumberValue or ReadCharValue, so the loop goes on after that value. The enums repeat
 * the slot numbers, and the static assertions tie them to the tables.
 */
#include "settings/set_command.h"

#include <iterator>

#include "base/keywords.h"
#include "base/text_utils.h"
#include "machine/keyboard_line.h"
#include "machine/serial_port.h"
#include "settings/status_help.h"

namespace {

constexpr int kMessagePauseMs = 2000;

bool InRange(char c, int low, int high) { return c >= low && c <= high; }
// NULL asks for a space. The control prefix takes none: it is never off, and
// a blank in the Send-Init would leave the peer decoding with another one.
bool CntrlQuoteAllowed(char c, const Settings&) { return InRange(c, 33, 47); }
// ReadCharValue upper-cases first, so a typed letter arrives as 65 to 90 and is refused; of 96 to
// 126 only 96 and 123 to 126 can come from there.
bool PrefixChar(char c) { return InRange(c, 33, 62) || InRange(c, 96, 126); }
// Y and N are not prefixes: in the Kermit protocol Y agrees to eighth-bit prefixing if the other
// side asks for it, and N declines it.
bool Bit8QuoteAllowed(char c, const Settings&) { return c == ' ' || PrefixChar(c) || c == 'Y' || c == 'N'; }
bool CheckTypeAllowed(char c, const Settings&) { return c == ' ' || InRange(c, '1', '3'); }
// One character cannot serve as two prefixes. The comparison is with the values in force now, so
// an earlier word of the same SET counts; with the start values, # and & are refused.
bool RepCharAllowed(char c, const Settings& st) {
  return c == ' ' || (PrefixChar(c) && c != st.CntrlQuote && c != st.Bit8Quote);
}

// The slots of the option words; a word of two slots is named by its first.
enum class OptionWord : int {
  Baud300 = 1, Baud19200 = 7,
  Odd = 8, Even = 9, Mark = 10, None = 11,
  Half = 12, Full = 13,
  IbmXon = 14, NoEcho = 16, Standard = 18,
  One = 20, Two = 21,
  DriveA = 22, DriveD = 25,
  Disk = 26, Printer = 27,
};
// The key carries a leading blank so that it matches at the start of a word. IBM-XON begins at
// offset 70 of the table, and 70 / 5 gives slot 14.
constexpr bool OptionIs(std::string_view key, OptionWord w) {
  return KeywordIndex(kOptionWords, 5, key) == static_cast<int>(w);
}
static_assert(OptionIs(" 300", OptionWord::Baud300) && OptionIs(" 19.2", OptionWord::Baud19200));
static_assert(OptionIs(" ODD", OptionWord::Odd) && OptionIs(" EVEN", OptionWord::Even) &&
              OptionIs(" MARK", OptionWord::Mark) && OptionIs(" NONE", OptionWord::None));
static_assert(OptionIs(" HALF", OptionWord::Half) && OptionIs(" FULL", OptionWord::Full));
static_assert(OptionIs(" IBM-XON", OptionWord::IbmXon) && OptionIs(" NOECHO", OptionWord::NoEcho) &&
              OptionIs(" STANDARD", OptionWord::Standard));
static_assert(OptionIs(" ONE", OptionWord::One) && OptionIs(" TWO", OptionWord::Two));
static_assert(OptionIs(" A:", OptionWord::DriveA) && OptionIs(" D:", OptionWord::DriveD));
static_assert(OptionIs(" DISK", OptionWord::Disk) && OptionIs(" PRINTER", OptionWord::Printer));
// The parity words stand in the order of the parity codes.
static_assert(static_cast<int>(OptionWord::None) - static_cast<int>(OptionWord::Odd) == kParityNone &&
              static_cast<int>(OptionWord::Even) - static_cast<int>(OptionWord::Odd) == kParityEven &&
              static_cast<int>(OptionWord::Mark) - static_cast<int>(OptionWord::Odd) == kParityMark);

bool Within(int index, OptionWord first, OptionWord last) {
  return index >= static_cast<int>(first) && index <= static_cast<int>(last);
}

void ApplyOption(Machine& s, int index) {
  static constexpr std::int16_t kBauds[] = {300, 600, 1200, 2400, 4800, 9600, 19200};
  static_assert(std::size(kBauds) ==
                static_cast<std::size_t>(OptionWord::Baud19200) - static_cast<std::size_t>(OptionWord::Baud300) + 1);
  Settings& st = s.settings;
  if (Within(index, OptionWord::Baud300, OptionWord::Baud19200)) {
    st.BaudRate = kBauds[index - static_cast<int>(OptionWord::Baud300)];
    return;
  }
  if (Within(index, OptionWord::Odd, OptionWord::None)) {
    // The distance from Odd is the parity code itself: NONE is slot 11, and 11 - 8 = 3 =
    // kParityNone.
    st.Parity = static_cast<std::uint8_t>(index - static_cast<int>(OptionWord::Odd));
    return;
  }
  if (Within(index, OptionWord::DriveA, OptionWord::DriveD)) {
    s.platform.files.SelectDrive(index - static_cast<int>(OptionWord::DriveA));
    return;
  }
  switch (static_cast<OptionWord>(index)) {
    case OptionWord::Half: st.HalfDuplex = 1; break;
    case OptionWord::Full: st.HalfDuplex = 0; break;
    // Each of the three protocol words writes both flags, so IbmXon and NoEcho are not left set
    // together.
    case OptionWord::IbmXon: st.IbmXon = 1; st.NoEcho = 0; break;
    case OptionWord::NoEcho: st.IbmXon = 0; st.NoEcho = 1; break;
    case OptionWord::Standard: st.IbmXon = 0; st.NoEcho = 0; break;
    case OptionWord::One: st.ComPort = 1; break;
    case OptionWord::Two: st.ComPort = 0; break;
    case OptionWord::Disk: st.Destination = 0; break;
    case OptionWord::Printer: st.Destination = 1; break;
    default: break;  // inside the fill of a two-slot word: nothing
  }
}

// The cast narrows without a check, so the limits must fit the field: 0 to 255 is the most a
// std::uint8_t field can take.
template <typename Field>
void StoreNumber(Machine& s, Text& args, Field& field, std::int16_t low, std::int16_t high) {
  field = static_cast<Field>(ReadNumberValue(s, args, low, high));
}

enum class PacketWord : int {
  PacketSize = 1, Timeout, NumPad, PadChar, StartChar, EolChar, CntrlQuote, Bit8Quote, CheckType,
  RepChar,
};
constexpr bool PacketWordIs(std::string_view key, PacketWord w) {
  return KeywordIndex(kPacketWords, 11, key) == static_cast<int>(w);
}
static_assert(PacketWordIs(" PACKETSIZE", PacketWord::PacketSize) &&
              PacketWordIs(" TIMEOUT", PacketWord::Timeout) && PacketWordIs(" NUMPAD", PacketWord::NumPad) &&
              PacketWordIs(" PADCHAR", PacketWord::PadChar) &&
              PacketWordIs(" STARTCHAR", PacketWord::StartChar) &&
              PacketWordIs(" EOLCHAR", PacketWord::EolChar) &&
              PacketWordIs(" CNTRLQUOTE", PacketWord::CntrlQuote) &&
              PacketWordIs(" BIT8QUOTE", PacketWord::Bit8Quote) &&
              PacketWordIs(" CHECKTYPE", PacketWord::CheckType) &&
              PacketWordIs(" REPCHAR", PacketWord::RepChar));
// 121 characters in slots of 11 make 11 slots: the blank one and ten words.
static_assert(kPacketWords.size() / 11 == static_cast<std::size_t>(PacketWord::RepChar) + 1);

void ApplyPacketWord(Machine& s, int index, Text& args) {
  Settings& st = s.settings;
  switch (static_cast<PacketWord>(index)) {
    case PacketWord::PacketSize: StoreNumber(s, args, st.PacketSize, 10, 4096); break;
    case PacketWord::Timeout: StoreNumber(s, args, st.Timeout, 0, 255); break;
    case PacketWord::NumPad: StoreNumber(s, args, st.NumPad, 0, 255); break;
    case PacketWord::PadChar: StoreNumber(s, args, st.PadChar, 0, 127); break;
    case PacketWord::StartChar: StoreNumber(s, args, st.StartChar, 1, 31); break;
    case PacketWord::EolChar: StoreNumber(s, args, st.EolChar, 1, 31); break;
    case PacketWord::CntrlQuote: ReadCharValue(s, args, CntrlQuoteAllowed, st.CntrlQuote); break;
    case PacketWord::Bit8Quote: ReadCharValue(s, args, Bit8QuoteAllowed, st.Bit8Quote); break;
    case PacketWord::CheckType: ReadCharValue(s, args, CheckTypeAllowed, st.CheckType); break;
    case PacketWord::RepChar: ReadCharValue(s, args, RepCharAllowed, st.RepChar); break;
  }
}

// The screen is presented before the delay so that the message is visible during it; without the
// pause, the StatusCommand at the end of SetCommand would clear it at once.
void Complain(Machine& s, std::string_view message) {
  WriteLn(s, message);
  PresentScreen(s.screen);
  s.platform.clock.Delay(kMessagePauseMs);
}

}  // namespace

// Leaves value untouched when it returns false, so callers must test the result.
bool ConvertNumber(std::string_view word, std::int16_t& value) {
  const NumberWord parts = SplitNumberWord(word);
  const long base = parts.base;
  if (parts.digits.empty()) return false;
  long n = 0;
  for (char c : parts.digits) {
    const int d = DigitValue(c);
    if (d < 0 || d >= base) return false;
    n = n * base + d;
    // Checked after each digit, so a long row of digits cannot overflow n. Decimal 40000 gets past
    // here and is refused by the last range check.
    if (n > 65535) return false;
  }
  if (parts.negative) n = -n;
  // A hexadecimal word may give the whole 16-bit pattern, as $FFFF for -1.
  if (base == 16 && n > 32767) n -= 65536;
  // By now $FFFF has become -1 and $8000 has become -32768, while -$FFFF is still -65535 and fails
  // here.
  if (n < -32768 || n > 32767) return false;
  value = static_cast<std::int16_t>(n);
  return true;
}

// A bad word still yields a value: PACKETSIZE 5 complains and then stores 10, the low limit. The
// same happens when the word is empty.
std::int16_t ReadNumberValue(Machine& s, Text& args, std::int16_t low, std::int16_t high) {
  Text word = FirstWord(args);
  std::int16_t n = 0;
  if (!ConvertNumber(word.view(), n) || n < low || n > high) {
    Complain(s, ">>> Invalid value specified <<<");
    return low;
  }
  return n;
}

// Unlike ReadNumberValue, this leaves the option as it was when the word is refused, be it empty,
// too long or not allowed.
void ReadCharValue(Machine& s, Text& args, bool (*allowed)(char, const Settings&), char& option) {
  Text word = UpperCase(FirstWord(args));
  if (word == "NULL") word = " ";  // no typed word is a space: only NULL gives one
  if (word.size() == 1 && allowed(word[0], s.settings)) {
    option = word[0];
  } else {
    Complain(s, ">>> Invalid Specification <<<");
  }
}

void SetCommand(Machine& s, Text& args) {
  if (args.empty()) {
    StatusCommand(s);
    Write(s, "Enter Option Setting >");
    Speaker& speaker = s.platform.speaker;
    speaker.Sound(1000);
    s.platform.clock.Delay(250);
    speaker.Sound(2000);
    s.platform.clock.Delay(50);
    speaker.NoSound();
    // Without a line args stays empty, the loop is skipped and the status is simply drawn again.
    if (std::optional<Text> line = ReadKeyboardLine(s)) args = *line;
  }
  bool more = true;
  while (!args.empty() && more) {
    Text word = FirstWord(args);
    // The pass for ";" still runs to its end, port included; only the next one is prevented, so
    // args keeps what follows.
    more = word.view() != ";";
    Text key(" ");
    key += UpperCase(word).view();
    if (int option = KeywordIndex(kOptionWords, 5, key.view())) {
      ApplyOption(s, option);
    } else {
      int packet = KeywordIndex(kPacketWords, 11, key.view());
      if (packet && s.settings.Parms) ApplyPacketWord(s, packet, args);
      char& check = s.settings.CheckType;
      // CheckTypeAllowed lets NULL through as a space, which becomes '1' here, so the packet code
      // finds a digit from 1 to 3.
      if (check < '1' || check > '3') check = '1';
    }
    // Closing and reopening on every pass lets a change of ComPort or BaudRate reach the line
    // before the next word is read.
    RestoreSerialPort(s);
    OpenSerialPort(s);
    SetLineParameters(s);
  }
  StatusCommand(s);
}
