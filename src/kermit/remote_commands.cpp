#include "kermit/remote_commands.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/keywords.h"
#include "base/text_utils.h"
#include "kermit/data_encoding.h"
#include "kermit/interrupt_keys.h"
#include "kermit/packet_exchange.h"
#include "kermit/packet_frame.h"
#include "kermit/packet_io.h"
#include "kermit/receive_files.h"
#include "kermit/send_init.h"
#include "machine/keyboard_line.h"

namespace {

constexpr std::int16_t kRetryBudget = 10;
constexpr std::int32_t kNakBudget = 10;
constexpr std::string_view kAbortText = " Abort while receiving data";

enum RemoteIndex {
  kKermit = 1, kCwd = 2, kLogin = 7, kQuery = 13, kVariable = 17,
};

constexpr std::array<std::string_view, 18> kRemoteList = {
    "KERMIT    command       - command for other kermit",
    "CWD       directory     - Change Working Directory",
    "DIRECTORY filespec      - Directory               ",
    "ERASE     filespec      - Erase (delete) a file   ",
    "FINISH                  - Terminate Kermit server ",
    "HELP      keywords      - Help from server        ",
    "LOGIN     userid        - Login                   ",
    "JOURNAL   command       - Transaction Logging     ",
    "COPY      filespec      - Copy file               ",
    "LOGOUT                  - Logout the remote host  ",
    "MESSAGE   destination   - Message                 ",
    "PROGRAM   program-name  - Program execution       ",
    "QUERY                   - Query server status     ",
    "RENAME    old-filespec  - Rename file             ",
    "TYPE      filespec      - Type (list) file        ",
    "USAGE     area          - Disk Usage Query        ",
    "VARIABLE  command       - Set or Query a Variable ",
    "WHO       userid        - Who is logged in        ",
};

constexpr bool AllOfWidth(const std::array<std::string_view, 18>& lines, std::size_t width) {
  for (std::string_view l : lines)
    if (l.size() != width) return false;
  return true;
}
static_assert(AllOfWidth(kRemoteList, 50));

// The prompt for the field after the first, for the commands that ask for one.
constexpr std::string_view PromptOf(int index) {
  switch (index) {
    case 2: return " Enter Password ";
    case 8: return " Enter Journal Argument ";
    case 9: return " Enter destination ";
    case 11: return " Enter Message text ";
    case 12: return " Enter Program commands ";
    case 14: return " Enter New Name ";
    case 18: return " Enter Options ";
    default: return {};
  }
}

// The working values of one REMOTE command.
struct Dialogue {
  Dialogue(int i, Text& l, TransferReport& r) : index(i), line(l), report(r) {}
  int index;
  Text& line;
  TransferReport& report;
  bool running = true;
  bool hidden_sent = false;  // the request carries a password
  std::string request;  // the letter and the fields, before their encoding
  bool answered = false;      // a prompt was answered: what is left of the line came from it
  std::int32_t nak_budget = kNakBudget;
  RemoteState state = RemoteState::AwaitInitAck;
};

void ShowInvalid(ProtocolRun& s, const Text& key) {
  WriteLn(s, key.str() + " - Invalid REMOTE command. ");
  WriteLn(s, "    Valid REMOTE Commands are as follows: ");
  for (std::string_view l : kRemoteList) WriteLn(s, l);
}

// Any answer to a resend but a NAK or an error: a short reply, the start of
// a text or its next packet. A Y of another number is a late one and not
// the answer; an E is the server giving up, which the resending shows.
bool AnswerArrived(const PacketWorkspace& ws) {
  const Packet& in = ws.InPacket;
  if (in.Type == 'N' || in.Type == 'E' || in.Type == 0) return false;
  return in.Type != 'Y' || in.Seq == ws.OutPacket.Seq;
}

// One receive; a failed one or a NAK resends what went last until an answer
// comes. False when the dialogue aborts instead.
bool ReceiveAnswer(ProtocolRun& s, Dialogue& d) {
  if (ReceiveReply(s) && s.packet.InPacket.Type != 'N') return true;
  if (SendWithRetries(s, d.report, kRetryBudget, {AnswerArrived})) return true;
  d.state = RemoteState::TransferAbort;
  return false;
}

// The data of a Y or of a text's header, decoded as the server encoded it
// (a reply of "1~#0402" is 1000402); an E is shown as it came, as everywhere.
std::string ReplyText(ProtocolRun& s) {
  if (s.packet.InPacket.Type == 'E') return DataText(s.packet.InPacket);
  std::string text;
  DecodeDataField(s, [&text](std::uint8_t byte, int count) {
    text.append(static_cast<std::size_t>(std::max(count, 0)), static_cast<char>(byte));
    return true;
  });
  return text;
}

// A line typed at a prompt; nullopt when the user dropped it or the
// keyboard ended.
std::optional<Text> Ask(ProtocolRun& s, std::string_view prompt, bool hidden = false) {
  WriteLn(s, prompt);
  return ReadKeyboardLine(s, hidden);
}

bool TooLong(ProtocolRun& s) {
  WriteLn(s, " A field may hold at most " + std::to_string(kLongestField) +
                 " characters: nothing was sent to the server. ");
  return false;
}

// Text typed at a prompt is meant for the server: what a ";" left over of it
// is never run here as a command, least of all after a hidden answer.
void Forget(Text& answer) {
  for (std::size_t i = 0; i < answer.size(); ++i) answer[i] = '\0';
  answer.Clear();
}

// The fields that come from the keyboard. False when nothing may be sent.
bool AskFields(ProtocolRun& s, Dialogue& d, std::string& request) {
  Text& line = d.line;
  auto ask_into_line = [&](std::string_view prompt, bool hidden) {
    std::optional<Text> answer = Ask(s, prompt, hidden);
    if (!answer) return false;
    d.answered = true;
    Forget(line);
    line = *answer;
    Forget(*answer);
    return true;
  };
  auto field = [&](bool whole = false) { return AppendField(line, request, whole) || TooLong(s); };

  if (d.index == kLogin) {
    if (!ask_into_line(" Enter Password ", true)) return false;
    d.hidden_sent = !line.empty();
    if (!field(true)) return false;
    if (!ask_into_line(" Enter Account Number ", false)) return false;
    return field();
  }
  if (d.index == kVariable) {
    for (std::string_view prompt : {" Enter First Argument ", " Enter Second Argument "}) {
      if (line.empty() && !ask_into_line(prompt, false)) return false;
      if (!field()) return false;
    }
    return true;
  }
  const std::string_view prompt = PromptOf(d.index);
  if (prompt.empty()) return true;
  const bool hidden = d.index == kCwd;
  if (!ask_into_line(prompt, hidden)) return false;
  d.hidden_sent = hidden && !line.empty();
  return field(hidden);
}

// The part of the request the command line gives, taken off it before
// anything is sent: a dialogue that fails leaves behind only what followed
// it, never text meant for the server. False, with a message and the line
// emptied, when it cannot go out.
bool TakeFirstField(ProtocolRun& s, Dialogue& d) {
  Text& line = d.line;
  if (d.index == kKermit) {
    // The command text as it stands, which is what servers take a K packet for.
    d.request = line.str();
    line.Clear();
    return true;
  }
  d.request = std::string(1, kGenericLetters[static_cast<std::size_t>(d.index - 1)]);
  if (d.index == kVariable && line.empty()) {
    WriteLn(s, " QUERY assumed. ");
    line = "QUERY";
  }
  if (d.index == kQuery || AppendField(line, d.request)) return true;
  TooLong(s);
  line.Clear();
  return false;
}

// The fields from the prompts, then the request in OutPacket. False when
// nothing may go out.
bool FinishRequest(ProtocolRun& s, Dialogue& d) {
  Packet& out = s.packet.OutPacket;
  bool ok = d.index == kKermit || AskFields(s, d, d.request);
  if (ok) {
    EncodeText(s, d.request, out);
    if (out.DataLength > DataLimit(s.settings)) {
      WriteLn(s, " The request is too long for the server's packets: nothing was sent. ");
      ok = false;
    }
  }
  std::fill(d.request.begin(), d.request.end(), '\0');
  if (!ok || d.answered) Forget(d.line);
  if (!ok) return false;
  out.Type = d.index == kKermit ? 'K' : 'G';
  out.Seq = 0;
  return true;
}

void OnInitAck(ProtocolRun& s, Dialogue& d) {
  PacketWorkspace& ws = s.packet;
  if (!ReceiveAnswer(s, d)) return;
  if (ws.InPacket.Type == 'Y') ReadPeerParameters(s);
  if (s.settings.NoEcho == 1) ws.AwaitXon = 0;
  if (!FinishRequest(s, d)) {
    d.running = false;
    return;
  }
  SendPacket(s);
  d.state = RemoteState::AwaitReply;
}

void OnReply(ProtocolRun& s, Dialogue& d) {
  PacketWorkspace& ws = s.packet;
  if (!ReceiveAnswer(s, d)) return;
  switch (ws.InPacket.Type) {
    case 'Y':
    case 'E': {
      const std::string text = ReplyText(s);
      d.report.ShortReply(text);
      SetClockFromReply(s, text);
      d.running = false;
      return;
    }
    case 'S':
      ReadPeerParameters(s);
      BuildSendInit(s);
      ws.OutPacket.Type = 'Y';
      SendPacket(s);
      return;
    case 'X':
    case 'F':
      d.report.TextStarted(ReplyText(s));
      d.state = RemoteState::ReceiveText;
      SendReply(s, 'Y');
      return;
    default:
      d.state = RemoteState::TransferAbort;
  }
}

// Ctrl-C ends the dialogue at once; Ctrl-E aborts it with the E packet.
bool Ends(Dialogue& d, KeyStep step) {
  if (step == KeyStep::Quit) d.running = false;
  if (step == KeyStep::Abort) d.state = RemoteState::TransferAbort;
  return step == KeyStep::Quit || step == KeyStep::Abort;
}

bool KeyEnds(ProtocolRun& s, Dialogue& d) { return Ends(d, ActOnKey(s, KeyPlace::AfterWait)); }

void OnText(ProtocolRun& s, Dialogue& d) {
  PacketWorkspace& ws = s.packet;
  // A damaged or missing packet: our last acknowledgement goes again until
  // the server sends on.
  if (!ReceiveReply(s) || ws.InPacket.Type == 'N') {
    if (KeyEnds(s, d)) return;
    const bool answered = SendWithRetries(s, d.report, kRetryBudget, {AnswerArrived});
    if (KeyEnds(s, d)) return;
    if (!answered) {
      d.state = RemoteState::TransferAbort;
      return;
    }
  }
  const char type = ws.InPacket.Type;
  if (type == 'F' || type == 'X') {  // our acknowledgement of the header was lost
    StepSequence(ws.OutPacket, -1);
    SendReply(s, 'Y');
    return;
  }
  if (type == 'E') {
    d.report.ErrorPacket(DataText(ws.InPacket));
    d.state = RemoteState::TransferAbort;
    return;
  }
  // The packet acknowledged last, again: its text is on the screen already.
  if (ws.InPacket.Seq == ws.OutPacket.Seq) {
    StepSequence(ws.OutPacket, -1);
    SendReply(s, 'Y');
    return;
  }
  if (ws.InPacket.Seq != (ws.OutPacket.Seq + 1) % 64) {
    if (!NakOrGiveUp(s, d.report, d.nak_budget)) d.state = RemoteState::TransferAbort;
    return;
  }
  d.nak_budget = kNakBudget;
  switch (type) {
    case 'D':
      DecodeDataField(s, [&](std::uint8_t byte, int count) {
        d.report.TextBytes(byte, count);
        return true;
      });
      Ends(d, ActOnKey(s, KeyPlace::TakenData));
      return;
    case 'Z':
      SendReply(s, 'Y');
      return;
    case 'B':
      d.state = RemoteState::Complete;
      return;
    default:
      d.state = RemoteState::TransferAbort;
  }
}

void OnAbort(ProtocolRun& s, Dialogue& d) {
  Packet& out = s.packet.OutPacket;
  out.Seq = 0;
  out.Type = 'E';
  std::copy(kAbortText.begin(), kAbortText.end(), out.Data.begin());
  out.DataLength = static_cast<std::int16_t>(kAbortText.size());
  SendPacket(s);
  d.report.DialogueAborted();
  d.running = false;
}

void RunDialogue(ProtocolRun& s, Dialogue& d) {
  while (d.running) {
    switch (d.state) {
      case RemoteState::AwaitInitAck:
        OnInitAck(s, d);
        break;
      case RemoteState::AwaitReply:
        OnReply(s, d);
        break;
      case RemoteState::ReceiveText:
        OnText(s, d);
        break;
      case RemoteState::Complete:
        // The prompt follows the text's last character, as the text left it.
        SendReply(s, 'Y');
        return;
      default:
        OnAbort(s, d);
    }
  }
  d.report.DialogueOver();
}

// Two digits at 1-based position pos of text; 0 when they are not there.
int TwoDigits(std::string_view text, std::size_t pos) {
  if (pos + 1 > text.size()) return 0;
  const char a = text[pos - 1], b = text[pos];
  if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
  return (a - '0') * 10 + (b - '0');
}

int DaysIn(int month, int year) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

}  // namespace

bool AppendField(Text& line, std::string& request, bool whole) {
  if (line.empty()) return true;
  std::size_t n = line.view().find(';');
  if (whole || n == std::string_view::npos || n == 0) n = line.size();
  if (n > static_cast<std::size_t>(kLongestField)) return false;
  request += static_cast<char>(ToChar(static_cast<int>(n)));
  request += line.view().substr(0, n);
  line.Erase(0, n);
  if (!line.empty() && line[0] == ';') line.Erase(0, 1);
  return true;
}

void RemoteCommand(ProtocolRun& s, Text& line, TransferReport& report) {
  Text key(" ");
  key += UpperCase(FirstWord(line)).view();
  if (key == " HOST") return;
  const int index = KeywordIndex(kRemoteWords, kRemoteSlotWidth, key.view());
  if (index == 0) {
    ShowInvalid(s, key);
    return;
  }
  PacketWorkspace& ws = s.packet;
  Dialogue d(index, line, report);
  if (!TakeFirstField(s, d)) return;
  ws.KeyInterrupt = InterruptNone;
  ws.RetryCount = 0;
  // A password goes out in the request: nothing of this dialogue reaches the log.
  const std::uint8_t logging = s.settings.Logging;
  if (index == kCwd || index == kLogin) s.settings.Logging = 0;
  ws.OutPacket.Type = 'I';
  BuildSendInit(s);
  SendPacket(s);
  ws.awaiting_send_init = false;
  d.state = RemoteState::AwaitInitAck;
  RunDialogue(s, d);
  s.settings.Logging = logging;
  if (d.hidden_sent) ws.OutPacket.Data.fill(0);  // the password is kept nowhere
}

void ServerQuitRequest(ProtocolRun& s, char letter) {
  PacketWorkspace& ws = s.packet;
  Packet& out = ws.OutPacket;
  out.DataLength = 1;
  // A server takes each request as a new exchange, numbered from 0; any other
  // number it refuses with a NAK.
  out.Seq = 0;
  out.Type = 'G';
  out.Data[0] = static_cast<std::uint8_t>(letter);
  ws.AwaitXon = 0;
  SendPacket(s);
  const bool done = ReceiveReply(s) && ws.InPacket.Type == 'Y';
  if (letter == 'F')
    WriteLn(s, done ? " Remote Kermit terminated. " : " Unable to terminate Remote Kermit. ");
  else
    WriteLn(s, done ? " Remote host is logging off " : " Remote host unable to execute a log off ");
}

void SetClockFromReply(ProtocolRun& s, std::string_view reply) {
  const std::string_view text = reply.substr(0, std::min<std::size_t>(reply.size(), Text::kCapacity));
  Clock& clock = s.platform.clock;
  if (text.starts_with("DATE")) {
    CalendarDate d;
    d.month = TwoDigits(text, 6);
    d.day = TwoDigits(text, 9);
    d.year = 1900 + TwoDigits(text, 12);
    if (d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= DaysIn(d.month, d.year)) clock.SetDate(d);
  } else if (text.starts_with("TIME")) {
    TimeOfDay t;
    t.hour = TwoDigits(text, 6);
    t.minute = TwoDigits(text, 9);
    t.second = TwoDigits(text, 12);
    t.hundredths = 0;
    if (t.hour <= 23 && t.minute <= 59 && t.second <= 59) clock.SetTime(t);
  }
}
