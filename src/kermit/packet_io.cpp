#include "kermit/packet_io.h"

#include "kermit/line_wait.h"
#include "kermit/packet_frame.h"
#include "machine/serial_port.h"

namespace {

constexpr std::uint8_t kXon = 17;

// Reads line characters until want arrives; a time-out or key also ends it.
void AwaitChar(Session& s, std::uint8_t want) {
  std::uint8_t ch = 0;
  while (WaitLineChar(s, ch) && ch != want) {
  }
}

}  // namespace

bool EightBitData(const Settings& st) { return st.Parity == kParityNone && st.Bit8Quote == ' '; }

void SendPacket(Session& s) {
  Settings& st = s.settings;
  PacketWorkspace& ws = s.packet;
  bool echo = st.HalfDuplex == 0 && st.NoEcho == 0;
  if (ws.AwaitXon) {
    AwaitChar(s, kXon);
    ws.AwaitXon = st.IbmXon;
  }
  std::uint8_t ch = 0;
  while (GetChar(s, ch)) {  // through GetChar, so the log sees what is dropped
  }
  s.platform.clock.Delay(50);

  Frame frame;
  bool eight_bit = EightBitData(st);
  FrameOutPacket(ws, st, eight_bit, frame);

  SendChar(s, st.StartChar);
  if (echo) AwaitChar(s, st.StartChar);
  for (int i = 0; i < frame.length; ++i) {
    std::uint8_t c = frame.bytes[static_cast<std::size_t>(i)];
    if (i >= frame.data_begin && i < frame.data_end)
      SendChar8(s, c);  // keeps the top bit only where the frame kept it
    else
      SendChar(s, c);
  }
  SendChar(s, ws.PeerEolChar);
  for (int i = 0; i < ws.PeerNumPad; ++i) SendChar(s, ws.PeerPadChar);
}

bool ReceivePacket(Session& s) {
  PacketWorkspace& ws = s.packet;
  std::uint8_t ch = 0;
  if (ws.StartSeen) {
    ws.StartSeen = 0;
  } else {
    do {
      if (!WaitLineChar(s, ch)) return false;
    } while (ch != s.settings.StartChar);
  }
  PacketParser parser(ws, s.settings);
  for (;;) {
    if (!WaitLineChar(s, ch)) return false;
    switch (parser.Feed(ch)) {
      case PacketParser::Step::More: break;
      case PacketParser::Step::Complete: return true;
      case PacketParser::Step::Bad: return false;
    }
  }
}
