#include "kermit/packet_exchange.h"

#include <string>

#include "kermit/packet_io.h"

namespace {

void Advance(Packet& p) { p.Seq = static_cast<std::uint8_t>((p.Seq + 1) % 64); }

std::string DataText(const Packet& p) {
  return std::string(reinterpret_cast<const char*>(p.Data.data()), static_cast<std::size_t>(p.DataLength));
}

}  // namespace

bool ReceiveReply(Session& s) {
  if (ReceivePacket(s)) return true;
  s.packet.InPacket.Type = 0;
  return false;
}

bool AcknowledgesOut(const PacketWorkspace& ws) {
  return ws.InPacket.Type == 'Y' && ws.InPacket.Seq == ws.OutPacket.Seq;
}

void SendWithRetries(Session& s, std::int16_t budget) {
  PacketWorkspace& ws = s.packet;
  for (;; --budget) {
    // Ctrl-C and Ctrl-E give up at once; the caller acts on the key.
    if (ws.KeyInterrupt == InterruptQuit || ws.KeyInterrupt == InterruptError) {
      ws.TransferState = TransferState::TransferAbort;
      return;
    }
    ++ws.RetryCount;
    GotoXY(s.screen, 10, 5);
    Write(s, " Number of Retries      = " + std::to_string(ws.RetryCount) + "  ");
    if (budget <= 0) {
      WriteLn(s, "retries exhausted ");
      ws.TransferState = TransferState::TransferAbort;
      return;
    }
    SendPacket(s);
    bool answered = ReceiveReply(s);
    // A Y of another number: the right one may stand behind it.
    if (answered && ws.InPacket.Type == 'Y' && !AcknowledgesOut(ws)) answered = ReceiveReply(s);
    if (!answered) continue;
    if (AcknowledgesOut(ws)) return;
    if (ws.InPacket.Type == 'E') {
      WriteLn(s, " ");
      Write(s, " Error Packet >>>> " + DataText(ws.InPacket));
      ws.TransferState = TransferState::TransferAbort;
      WriteLn(s);
      return;
    }
  }
}

void SendReply(Session& s, char type) {
  Packet& p = s.packet.OutPacket;
  p.DataLength = 0;
  Advance(p);
  p.Type = type;
  SendPacket(s);
}

void SendAckWith(Session& s, char ch) {
  Packet& p = s.packet.OutPacket;
  p.DataLength = 1;
  Advance(p);
  p.Type = 'Y';
  p.Data[0] = static_cast<std::uint8_t>(ch);
  SendPacket(s);
}

char ReplyStopRequest(const PacketWorkspace& ws) {
  const Packet& in = ws.InPacket;
  if (in.Type != 'Y' || in.DataLength < 1) return 0;
  if (ws.OutPacket.Type == 'S' || ws.OutPacket.Type == 'I') return 0;
  char c = static_cast<char>(in.Data[0]);
  return c == 'X' || c == 'Z' ? c : 0;
}
