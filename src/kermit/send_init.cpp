#include "kermit/send_init.h"

#include <algorithm>

namespace {

// "?" is left out: behind the control prefix it stands for DEL, so as an
// 8th-bit or repeat prefix it would turn every "?" of a file into DEL.
bool PrefixChar(std::uint8_t c) { return (c >= 33 && c <= 62) || (c >= 96 && c <= 126); }

// tochar is defined for 0..94 only; a larger setting would put a control
// character into the parameters.
std::uint8_t ToCharBounded(int x) { return ToChar(std::clamp(x, 0, 94)); }

}  // namespace

// The packet fields back to the start values of their records.
void SetProtocolDefaults(ProtocolRun& s) {
  const Settings fresh;
  Settings& st = s.settings;
  st.StartChar = fresh.StartChar;
  st.RemotePacketSize = fresh.RemotePacketSize;
  st.PacketSize = fresh.PacketSize;
  st.Timeout = fresh.Timeout;
  st.NumPad = fresh.NumPad;
  st.PadChar = fresh.PadChar;
  st.EolChar = fresh.EolChar;
  st.CntrlQuote = fresh.CntrlQuote;
  st.Bit8Quote = fresh.Bit8Quote;
  st.CheckType = fresh.CheckType;
  st.RepChar = fresh.RepChar;
  const PacketWorkspace start;
  PacketWorkspace& ws = s.packet;
  ws.AnnouncedMaxLength = start.AnnouncedMaxLength;
  ws.PeerTimeout = start.PeerTimeout;
  ws.PeerNumPad = start.PeerNumPad;
  ws.PeerPadChar = start.PeerPadChar;
  ws.PeerEolChar = start.PeerEolChar;
  ws.PeerCntrlQuote = start.PeerCntrlQuote;
  ws.Capabilities = start.Capabilities;
  ws.WindowSize = start.WindowSize;
}

void BuildSendInit(ProtocolRun& s) {
  const Settings& st = s.settings;
  PacketWorkspace& ws = s.packet;
  Packet& p = ws.OutPacket;
  auto& d = p.Data;
  d[0] = ToChar(ws.AnnouncedMaxLength);
  d[1] = ToCharBounded(st.Timeout);
  d[2] = ToCharBounded(st.NumPad);
  d[3] = static_cast<std::uint8_t>(st.PadChar ^ 64);
  d[4] = ToChar(st.EolChar);
  d[5] = static_cast<std::uint8_t>(st.CntrlQuote);
  d[6] = static_cast<std::uint8_t>(st.Bit8Quote <= ' ' ? 'Y' : st.Bit8Quote);
  d[7] = static_cast<std::uint8_t>(st.CheckType <= ' ' ? '1' : st.CheckType);
  d[8] = static_cast<std::uint8_t>(st.RepChar);
  d[9] = ToChar(ws.Capabilities);
  d[10] = ToChar(ws.WindowSize);
  d[11] = ToChar(st.PacketSize / 95);
  d[12] = ToChar(st.PacketSize % 95);
  if ((ws.Capabilities & kCapabilityLongPackets) && st.PacketSize > 94)
    p.DataLength = 13;
  else
    p.DataLength = st.RepChar <= ' ' ? 8 : 9;
  p.Seq = 0;
}

void ReadPeerParameters(ProtocolRun& s) {
  Settings& st = s.settings;
  PacketWorkspace& ws = s.packet;
  const Packet& in = ws.InPacket;
  int n = in.DataLength;
  auto d = [&](int position) { return in.Data[static_cast<std::size_t>(position - 1)]; };

  if (n >= 1) st.RemotePacketSize = static_cast<std::int16_t>(UnChar(d(1)));
  // A peer that asks for no time-out leaves the waits to ours: a limit of 0
  // would end each wait at the first look that finds the line empty.
  if (n >= 2) ws.PeerTimeout = UnChar(d(2)) == 0 ? st.Timeout : static_cast<std::uint8_t>(UnChar(d(2)));
  if (n >= 3) ws.PeerNumPad = static_cast<std::uint8_t>(UnChar(d(3)));
  if (n >= 4) ws.PeerPadChar = static_cast<std::uint8_t>(d(4) ^ 64);
  if (n >= 5) ws.PeerEolChar = static_cast<std::uint8_t>(UnChar(d(5)));
  if (n >= 6) ws.PeerCntrlQuote = static_cast<char>(d(6));

  // A "Y" agrees to a prefix that one side asks for. When it answers our own
  // Send-Init that offered only "Y", nobody asked: the peer will not decode a
  // prefix, so none is used. An "N" of ours refuses it, whatever the answer.
  // Set when the peer's own Send-Init comes, the "N" turns down its "Y" on
  // a line that carries the top bit (no parity); a prefix the peer asks for
  // is still taken.
  const Packet& out = ws.OutPacket;
  bool answers_ours = (out.Type == 'S' || out.Type == 'I') && out.DataLength >= 7;
  bool we_only_agreed = answers_ours && out.Data[6] == 'Y';
  if (answers_ours && out.Data[6] == 'N')
    st.Bit8Quote = ' ';
  else if (!answers_ours && st.Bit8Quote == 'N' && st.Parity == kParityNone && n >= 7 && d(7) == 'Y')
    st.Bit8Quote = ' ';
  else if (n >= 7 && d(7) == 'Y')
    st.Bit8Quote = we_only_agreed ? ' ' : '&';
  else if (n >= 7 && PrefixChar(d(7)))
    st.Bit8Quote = static_cast<char>(d(7));
  else
    st.Bit8Quote = ' ';

  if (n >= 8 && (d(8) == '1' || d(8) == '2' || d(8) == '3'))
    st.CheckType = static_cast<char>(d(8));
  else
    st.CheckType = '1';

  st.RepChar = n >= 9 && PrefixChar(d(9)) ? static_cast<char>(d(9)) : ' ';
  ws.PeerCapabilities = n >= 10 ? static_cast<std::uint8_t>(UnChar(d(10))) : 0;
  ws.WindowSize = n >= 11 ? static_cast<std::uint8_t>(UnChar(d(11))) : 0;
  if (ws.PeerCapabilities & kCapabilityLongPackets)
    st.RemotePacketSize = n >= 13 ? static_cast<std::int16_t>(UnChar(d(12)) * 95 + UnChar(d(13))) : 500;

  // A size that leaves no room for data would stall every D packet.
  if (st.RemotePacketSize < kSmallestPeerPacketSize) st.RemotePacketSize = kSmallestPeerPacketSize;
}
