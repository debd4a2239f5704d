#include "kermit/packet_io.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "kermit/line_wait.h"
#include "kermit/packet_frame.h"
#include "machine/serial_port.h"

namespace {

constexpr std::uint8_t kXon = 17;
constexpr int kPacketPauseMs = 50;

// The interrupt key that ended a wait is kept for the transfer, which acts
// on it between packets; true when the character came.
bool Took(PacketWorkspace& ws, const LineWait& got) {
  if (got.key != InterruptNone) ws.KeyInterrupt = got.key;
  return got.arrived;
}

// Reads line characters until want arrives; a time-out or key also ends it.
void AwaitChar(ProtocolRun& s, std::uint8_t want) {
  for (LineWait got = WaitLineChar(s); Took(s.packet, got) && got.ch != want; got = WaitLineChar(s)) {
  }
}

// Reads line characters until the mark. Characters that keep coming without
// one do not make it last: like a silent line it ends after limit changes of
// the seconds value, counted from its start.
bool HuntMark(ProtocolRun& s, int limit, bool eight_bit) {
  Clock& clock = s.platform.clock;
  const std::int64_t start = clock.NowMs() / 1000;  // whole seconds, monotonic
  int passed = 0;
  for (;;) {
    const LineWait got = WaitPacketChar(s, std::max(limit - passed, 0), eight_bit);
    if (!Took(s.packet, got)) return false;
    if (got.ch == s.settings.StartChar) return true;
    passed = static_cast<int>(clock.NowMs() / 1000 - start);
    if (passed >= std::max(limit, 1)) return false;
  }
}

// Only file data may keep its top bit: names, texts and parameters are seven-bit.
void KeepSevenBits(Packet& p) {
  for (int i = 0; i < p.DataLength; ++i) p.Data[static_cast<std::size_t>(i)] &= 0x7F;
}

}  // namespace

bool EightBitData(const Settings& st) { return st.Parity == kParityNone && st.Bit8Quote == ' '; }

void SendPacket(ProtocolRun& s) {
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
  s.platform.clock.Delay(s.platform.serial.PauseLeft(kPacketPauseMs));

  Frame frame;
  bool eight_bit = EightBitData(st);
  FrameOutPacket(ws, st, eight_bit, frame);

  // The whole packet goes in one write; with echo the mark goes first and is
  // waited for. Only data characters may keep their top bit.
  std::array<std::uint8_t, 1 + std::tuple_size_v<decltype(frame.bytes)> + 1 + 255> wire;
  std::size_t n = 0;
  auto seven = [](std::uint8_t c) { return static_cast<std::uint8_t>(c & 0x7F); };
  wire[n++] = seven(st.StartChar);
  if (echo) {
    SendChars8(s, wire.data(), n);
    AwaitChar(s, st.StartChar);
    n = 0;
  }
  for (int i = 0; i < frame.length; ++i) {
    std::uint8_t c = frame.bytes[static_cast<std::size_t>(i)];
    wire[n++] = i >= frame.data_begin && i < frame.data_end ? c : seven(c);
  }
  wire[n++] = seven(ws.PeerEolChar);
  for (int i = 0; i < ws.PeerNumPad; ++i) wire[n++] = seven(ws.PeerPadChar);
  SendChars8(s, wire.data(), n);
  // The answer as long as the last packet received, with its mark and end.
  s.platform.serial.ForeseeAnswer(static_cast<int>(n), ws.last_packet_chars + 2, kPacketPauseMs);
}

bool ReceivePacket(ProtocolRun& s) {
  PacketWorkspace& ws = s.packet;
  const int limit = ws.PeerTimeout;
  // The peer's block check covers the top bits it sent.
  const bool eight_bit = EightBitData(s.settings);
  if (ws.StartSeen) {
    ws.StartSeen = 0;
  } else if (!HuntMark(s, limit, eight_bit)) {
    return false;
  }
  PacketParser parser(ws, s.settings);
  int told = 0;  // the characters still to come as the line was last told
  for (;;) {
    // Told again only when the header makes the packet longer: a few times a packet.
    if (const int needed = parser.Needed(); needed > told) s.platform.serial.ExpectRest(needed);
    told = parser.Needed() - 1;
    const LineWait got = WaitPacketChar(s, limit, eight_bit);
    if (!Took(ws, got)) return false;
    switch (parser.Feed(got.ch)) {
      case PacketParser::Step::More: break;
      case PacketParser::Step::Complete:
        if (eight_bit && ws.InPacket.Type != 'D') KeepSevenBits(ws.InPacket);
        ws.last_packet_chars = parser.Taken();
        s.platform.serial.ExpectRest(0);
        return true;
      case PacketParser::Step::Bad: return false;
    }
  }
}
