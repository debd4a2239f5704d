#include "kermit/packet_frame.h"

#include <algorithm>

#include "kermit/block_check.h"

// Adding 64 keeps the sum from going negative: 0 with step -1 gives 63, and 63 with step 1 gives
// 0.
void StepSequence(Packet& p, int step) { p.Seq = static_cast<std::uint8_t>((p.Seq + 64 + step) % 64); }

std::string DataText(const Packet& p) {
  return std::string(reinterpret_cast<const char*>(p.Data.data()), static_cast<std::size_t>(p.DataLength));
}

namespace {

// A Send-Init, an I, a receive request or a server's request: the packet
// that starts an exchange, whatever the last one agreed.
bool OpensExchange(char type) {
  return type == 'S' || type == 'I' || type == 'R' || type == 'G' || type == 'K';
}

}  // namespace

int CheckLength(const PacketWorkspace& ws, const Settings& st) {
  // An agreed check holds for the rest of its own exchange only: the packet
  // that opens the next one, the answer to it, and whatever goes before a
  // Send-Init is in (the NAKs that ask for it) carry one character.
  if (OpensExchange(ws.OutPacket.Type) || OpensExchange(ws.InPacket.Type)) return 1;
  if (ws.awaiting_send_init) return 1;
  if (st.CheckType == '2') return 2;
  if (st.CheckType == '3') return 3;
  return 1;
}

void FrameOutPacket(PacketWorkspace& ws, const Settings& st, bool eight_bit_line, Frame& out) {
  Packet& p = ws.OutPacket;
  // A caller's length outside the field never makes us read beyond it.
  int n = std::clamp<int>(p.DataLength, 0, kDataFieldSize);
  p.DataLength = static_cast<std::int16_t>(n);
  int k = CheckLength(ws, st);
  std::uint32_t sum = 0;
  std::uint16_t crc = 0;
  out.length = 0;
  auto put = [&](std::uint8_t ch) {
    out.bytes[static_cast<std::size_t>(out.length++)] = ch;
    sum += ch;
    if (k == 3) CrcUpdate(crc, ch);
  };

  // LEN counts Seq, Type, data and check. With a one-character check, 91 data characters make 94
  // and still fit; 92 need the extended header.
  bool extended = n + 2 + k > 94;
  p.Len = extended ? 0 : static_cast<std::uint8_t>(n + 2 + k);
  put(ToChar(p.Len));
  put(ToChar(p.Seq));
  put(static_cast<std::uint8_t>(p.Type));
  if (extended) {
    // The extended length counts data and check in base 95: 200 data characters and a check of 1
    // give 201, sent as 2 and 11.
    ws.LenX1 = static_cast<std::uint8_t>((n + k) / 95);
    ws.LenX2 = static_cast<std::uint8_t>((n + k) % 95);
    put(ToChar(ws.LenX1));
    put(ToChar(ws.LenX2));
    // Taken before its own character is put, so it covers LEN through LENX2; the block check then
    // covers it too.
    ws.HeaderCheck = Check1(sum);
    put(ToChar(ws.HeaderCheck));
  }
  out.data_begin = out.length;
  for (int i = 0; i < n; ++i) {
    std::uint8_t ch = p.Data[static_cast<std::size_t>(i)];
    // The bit is dropped before put, so the check is computed over what the line really carries.
    put(eight_bit_line ? ch : static_cast<std::uint8_t>(ch & 0x7F));
  }
  out.data_end = out.length;

  CheckGroup g = BlockCheck(k, sum, crc);
  ws.CheckValue = g.value;
  ws.Crc = crc;
  // These bypass put, since the check does not cover itself.
  for (int i = 0; i < g.length; ++i) out.bytes[static_cast<std::size_t>(out.length++)] = g.chars[static_cast<std::size_t>(i)];
}

// The CRC runs from the first character because the check length is known only once the type has
// been read.
void PacketParser::Add(std::uint8_t ch) {
  sum_ += ch;
  CrcUpdate(crc_, ch);
}

// An empty field must skip Data, or the first check character would be stored as data.
PacketParser::Field PacketParser::AfterLength() {
  return ws_.InPacket.DataLength > 0 ? Field::Data : Field::Check;
}

int PacketParser::Needed() const {
  switch (field_) {
    case Field::Len: return 4;
    case Field::Seq: return 3;
    case Field::Type: return 2;
    case Field::LenX1: return 3 + k_;
    case Field::LenX2: return 2 + k_;
    case Field::HeaderCheck: return 1 + k_;
    // With 10 data characters announced, 4 stored and a check of 1, 7 are still to come.
    case Field::Data: return ws_.InPacket.DataLength - stored_ + k_;
    case Field::Check: return k_ - checked_;
    case Field::Done: break;
  }
  return 0;
}

PacketParser::Step PacketParser::Feed(std::uint8_t ch) {
  Packet& p = ws_.InPacket;
  ++taken_;
  // Only data characters may carry a top bit: anywhere else it is damage.
  if (ch >= 128 && field_ != Field::Data) return Step::Bad;
  switch (field_) {
    case Field::Len:
      Add(ch);
      len_ = UnChar(ch);
      p.Len = static_cast<std::uint8_t>(len_);
      field_ = Field::Seq;
      return Step::More;
    case Field::Seq:
      Add(ch);
      p.Seq = static_cast<std::uint8_t>(UnChar(ch));
      field_ = Field::Type;
      return Step::More;
    case Field::Type:
      Add(ch);
      p.Type = static_cast<char>(ch);
      k_ = CheckLength(ws_, st_);
      // A NAK carries no data, so its length tells its check: one sent with
      // another check than this side expects still asks for the packet again.
      if (p.Type == 'N' && len_ >= 3 && len_ <= 5) k_ = len_ - 2;
      p.DataLength = 0;
      if (len_ == 0) {
        field_ = Field::LenX1;
        return Step::More;
      }
      // A LEN below 2 + k (or below a space) leaves no data: the next
      // characters are the check.
      p.DataLength = static_cast<std::int16_t>(std::max(len_ - 2 - k_, 0));
      field_ = AfterLength();
      return Step::More;
    case Field::LenX1:
      Add(ch);
      lenx1_ = UnChar(ch);
      ws_.LenX1 = static_cast<std::uint8_t>(lenx1_);
      field_ = Field::LenX2;
      return Step::More;
    case Field::LenX2:
      Add(ch);
      lenx2_ = UnChar(ch);
      ws_.LenX2 = static_cast<std::uint8_t>(lenx2_);
      field_ = Field::HeaderCheck;
      return Step::More;
    case Field::HeaderCheck: {
      ws_.HeaderCheck = ch;
      if (ch != ToChar(Check1(sum_))) return Step::Bad;  // the length cannot be trusted
      Add(ch);
      int n = lenx1_ * 95 + lenx2_ - k_;
      // More than the field holds is refused, never stored.
      if (n > kDataFieldSize) return Step::Bad;
      p.DataLength = static_cast<std::int16_t>(std::max(n, 0));
      field_ = AfterLength();
      return Step::More;
    }
    case Field::Data:
      p.Data[static_cast<std::size_t>(stored_++)] = ch;
      sum_ = (sum_ & 4095) + ch;
      CrcUpdate(crc_, ch);
      if (stored_ >= p.DataLength) field_ = Field::Check;
      return Step::More;
    case Field::Check: {
      CheckGroup g = BlockCheck(k_, sum_, crc_);
      if (checked_ == 0) {
        ws_.CheckValue = g.value;
        ws_.Crc = crc_;
      }
      if (ch != g.chars[static_cast<std::size_t>(checked_)]) mismatch_ = true;
      if (++checked_ < k_) return Step::More;
      field_ = Field::Done;
      return mismatch_ ? Step::Bad : Step::Complete;
    }
    case Field::Done:
      break;
  }
  return Step::Bad;
}
