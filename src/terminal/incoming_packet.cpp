#include "terminal/incoming_packet.h"

#include <string>

#include "kermit/data_encoding.h"
#include "kermit/packet_exchange.h"
#include "kermit/packet_io.h"
#include "kermit/receive_files.h"
#include "kermit/send_files.h"
#include "kermit/send_init.h"
#include "kermit/transfer_screen.h"
#include "machine/screen_pages.h"
#include "terminal/attributes.h"

namespace {

// The reply of the packet just read carries its sequence number.
void AnswerWith(ConnectRun& s, char type, std::string_view text = {}) {
  Packet& out = s.packet.OutPacket;
  out.Seq = s.packet.InPacket.Seq;
  out.Type = type;
  out.DataLength = 0;
  if (!text.empty()) EncodeText(s, text, out);
  SendPacket(s);
}

void ServeSendRequest(ConnectRun& s, TransferScreen& screen) {
  WriteLn(s, "Got a Send    request ");
  Text none;
  ReceiveCommand(s, none, screen);
}

void ServeReceiveRequest(ConnectRun& s, TransferScreen& screen) {
  WriteLn(s, "Got a receive request ");
  const std::string name = DecodeText(s);
  if (std::string_view why = RefusedRequestName(s.platform.files, name); !why.empty()) {
    std::string message = std::string(why) + ": " + name;
    WriteLn(s, " Request refused - " + message);
    AnswerWith(s, 'E', message);
    return;
  }
  s.packet.AwaitXon = s.settings.IbmXon;
  Text line(name);
  SendCommand(s, line, screen);
}

// An I packet (a Kermit about to ask for files first settles the
// parameters) is answered as a Send-Init is, and the R follows.
void ServeInitialize(ConnectRun& s) {
  ReadPeerParameters(s);
  BuildSendInit(s);
  s.packet.OutPacket.Type = 'Y';
  s.packet.OutPacket.Seq = s.packet.InPacket.Seq;
  SendPacket(s);
}

void ServeGeneralRequest(ConnectRun& s) {
  WriteLn(s, "Got a General request ");
  Packet& out = s.packet.OutPacket;
  out.Seq = static_cast<std::uint8_t>((s.packet.InPacket.Seq + 63) % 64);  // SendReply steps it
  SendReply(s, 'Y');
}

}  // namespace

std::string TransferNote(const TransferScreen& screen) {
  std::string outcome = screen.LastOutcome();
  while (!outcome.empty() && outcome.back() == ' ') outcome.pop_back();
  while (!outcome.empty() && outcome.front() == ' ') outcome.erase(outcome.begin());
  const std::string& file = screen.LastFile();
  return " Host transfer" + (file.empty() ? std::string() : " of " + file) + ": " + outcome;
}

std::string_view RefusedRequestName(const FileSystem& files, std::string_view name) {
  if (name.empty() || name == "." || name == "..") return "No file name";
  if (name.find_first_of(":\\/") != std::string_view::npos || name.find("..") != std::string_view::npos)
    return "Only files of the current folder are sent";
  if (name.find_first_of("*? ") != std::string_view::npos) return "Only one plain file name is served";
  if (!files.Exists(name)) return "File not found";
  // A link may lead anywhere: it is refused as a path is.
  if (files.IsSymbolicLink(name)) return "Only files of the current folder are sent";
  if (files.IsDirectory(name) || files.IsSpecialFile(name)) return "Not a plain file";
  return {};
}

void IncomingPacket(ConnectRun& s) {
  s.packet.StartSeen = 1;
  TransferScreen screen(s);
  ShowCommandPage(s, s.terminal.cursor);
  if (ReceivePacket(s)) {
    switch (s.packet.InPacket.Type) {
      case 'S': ServeSendRequest(s, screen); break;
      case 'R': ServeReceiveRequest(s, screen); break;
      case 'G': ServeGeneralRequest(s); break;
      case 'I': ServeInitialize(s); break;
      // A Kermit that waits to receive NAKs while it waits; it is left to
      // wait for the user's SEND.
      case 'N': break;
      default: {
        const std::string message = std::string("Request type ") + s.packet.InPacket.Type + " not served";
        AnswerWith(s, 'E', message);
      }
    }
  }
  ShowTerminalPage(s, s.terminal.cursor);
  s.screen.attr = CellAttribute(s.terminal);
  if (!screen.LastOutcome().empty()) ShowStatusNote(s, TransferNote(screen), kTransferNoteMs);
}
