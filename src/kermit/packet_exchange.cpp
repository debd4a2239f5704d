#include "kermit/packet_exchange.h"

#include "kermit/packet_frame.h"
#include "kermit/packet_io.h"
#include "kermit/transfer_screen.h"

bool ReceiveReply(Session& s) {
  if (ReceivePacket(s)) return true;
  s.packet.InPacket.Type = 0;
  return false;
}

bool AcknowledgesOut(const PacketWorkspace& ws) {
  return ws.InPacket.Type == 'Y' && ws.InPacket.Seq == ws.OutPacket.Seq;
}

void SendWithRetries(Session& s, std::int16_t budget, const RetryRule& rule) {
  PacketWorkspace& ws = s.packet;
  bool (*const answers)(const PacketWorkspace&) = rule.answers ? rule.answers : AcknowledgesOut;
  void (*const show_retry)(Session&) = rule.show_retry ? rule.show_retry : ShowRetry;
  void (*const show_exhausted)(Session&) = rule.show_exhausted ? rule.show_exhausted : ShowRetriesExhausted;
  for (;; --budget) {
    // Ctrl-C and Ctrl-E give up at once; the caller acts on the key.
    if (ws.KeyInterrupt == InterruptQuit || ws.KeyInterrupt == InterruptError) {
      ws.TransferState = TransferState::TransferAbort;
      return;
    }
    ++ws.RetryCount;
    show_retry(s);
    if (budget <= 0) {
      show_exhausted(s);
      ws.TransferState = TransferState::TransferAbort;
      return;
    }
    SendPacket(s);
    bool answered = ReceiveReply(s);
    // A Y of another number: the right one may stand behind it.
    if (answered && ws.InPacket.Type == 'Y' && !AcknowledgesOut(ws) && !answers(ws)) answered = ReceiveReply(s);
    if (!answered) continue;
    if (answers(ws)) return;
    if (ws.InPacket.Type == 'E') {
      ShowErrorPacket(s);
      ws.TransferState = TransferState::TransferAbort;
      return;
    }
  }
}

void SendReply(Session& s, char type) {
  Packet& p = s.packet.OutPacket;
  p.DataLength = 0;
  StepSequence(p);
  p.Type = type;
  SendPacket(s);
}

void SendAckWith(Session& s, char ch) {
  Packet& p = s.packet.OutPacket;
  p.DataLength = 1;
  StepSequence(p);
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
