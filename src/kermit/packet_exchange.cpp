/*
 * Sends OutPacket and judges the reply in InPacket, both kept in the shared workspace.
 * SendWithRetries repeats the send and ReceiveReply until the rule accepts an answer; SendReply
 * and SendAckWith build a packet and send it once.
 */
#include "kermit/packet_exchange.h"

#include "kermit/packet_frame.h"
#include "kermit/packet_io.h"

bool ReceiveReply(ProtocolRun& s) {
  if (ReceivePacket(s)) return true;
  s.packet.InPacket.Type = 0;
  return false;
}

bool AcknowledgesOut(const PacketWorkspace& ws) {
  return ws.InPacket.Type == 'Y' && ws.InPacket.Seq == ws.OutPacket.Seq;
}

bool SendWithRetries(ProtocolRun& s, TransferReport& report, std::int16_t budget, const RetryRule& rule) {
  PacketWorkspace& ws = s.packet;
  bool (*const answers)(const PacketWorkspace&) = rule.answers ? rule.answers : AcknowledgesOut;
  for (;; --budget) {
    // Ctrl-C and Ctrl-E give up at once; the caller acts on the key.
    if (ws.KeyInterrupt == InterruptQuit || ws.KeyInterrupt == InterruptError) return false;
    ++ws.RetryCount;
    report.Retry(ws.RetryCount);
    // Tested before the send: a budget of 3 allows three sends, and the fourth pass, already
    // counted in RetryCount, gives up.
    if (budget <= 0) {
      report.RetriesExhausted();
      return false;
    }
    SendPacket(s);
    bool answered = ReceiveReply(s);
    // A Y of another number: the right one may stand behind it.
    if (answered && ws.InPacket.Type == 'Y' && !AcknowledgesOut(ws) && !answers(ws)) answered = ReceiveReply(s);
    if (!answered) continue;
    if (answers(ws)) return true;
    // Any other type, an N included, goes round again and resends OutPacket under its unchanged
    // number.
    if (ws.InPacket.Type == 'E') {
      report.ErrorPacket(DataText(ws.InPacket));
      return false;
    }
  }
}

void SendReply(ProtocolRun& s, char type) {
  Packet& p = s.packet.OutPacket;
  p.DataLength = 0;
  // Counts on from the number OutPacket still holds, so 63 is followed by 0.
  StepSequence(p);
  p.Type = type;
  SendPacket(s);
}

void SendAckWith(ProtocolRun& s, char ch) {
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
