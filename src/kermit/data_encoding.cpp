#include "kermit/data_encoding.h"

#include <algorithm>

#include "kermit/packet_frame.h"
#include "kermit/packet_io.h"

namespace {

constexpr int kLongestRun = 92;  // further copies: groups of at most 93

// The data field with the 1-based positions the encoder works in.
class Field {
 public:
  explicit Field(Packet& p) : p_(p) {}
  std::uint8_t& operator[](int pos) {
    // DataLimit keeps every position inside; this is the last guard.
    return p_.Data[static_cast<std::size_t>(std::clamp(pos, 1, kDataFieldSize) - 1)];
  }

 private:
  Packet& p_;
};

struct Prefixes {
  std::uint8_t cntrl, bit8, rep;
  bool eight_bit;  // bytes of 128 and above travel with their top bit
  // The 8th-bit and repeat prefixes in use, 0 for one that is not.
  std::uint8_t bit8_on, rep_on;
};

// Most bytes travel as they are; only the others need EncodeAt.
inline bool Plain(std::uint8_t c, const Prefixes& q) {
  return c >= 32 && c < 127 && c != q.cntrl && c != q.bit8_on && c != q.rep_on;
}

// The encoding rule for the character at position n, in place; n moves onto
// the character when a prefix goes in front of it.
void EncodeAt(Field& d, int& n, const Prefixes& q) {
  std::uint8_t c = d[n];
  if (c >= 128 && !q.eight_bit) {
    if (q.bit8 == ' ') {
      c = static_cast<std::uint8_t>(c - 128);
      d[n] = c;
    } else {
      c = static_cast<std::uint8_t>(c - 128);
      d[n + 1] = c;
      d[n] = q.bit8;
      ++n;
    }
  }
  // The control prefix is decided on the low seven bits; a top bit the line
  // carries stays on the character behind the prefix.
  std::uint8_t low = c & 0x7F, high = c & 0x80;
  std::uint8_t quoted = 0;
  bool prefix = true;
  if (low < 32)
    quoted = static_cast<std::uint8_t>((low + 64) | high);
  else if (low == 127)
    quoted = static_cast<std::uint8_t>('?' | high);
  else if (low == q.cntrl || (q.bit8 > ' ' && low == q.bit8) || (q.rep > ' ' && low == q.rep))
    quoted = c;
  else
    prefix = false;
  if (prefix) {
    d[n + 1] = quoted;
    d[n] = q.cntrl;
    ++n;
  }
}

Prefixes PrefixesOf(const Settings& st) {
  Prefixes q{static_cast<std::uint8_t>(st.CntrlQuote), static_cast<std::uint8_t>(st.Bit8Quote),
             static_cast<std::uint8_t>(st.RepChar), EightBitData(st), 0, 0};
  q.bit8_on = q.bit8 > ' ' ? q.bit8 : 0;
  q.rep_on = q.rep > ' ' ? q.rep : 0;
  return q;
}

}  // namespace

int DataLimit(const Settings& st) {
  int limit = st.RemotePacketSize > 94 ? st.RemotePacketSize - 10 : st.RemotePacketSize - 7;
  return std::clamp(limit, 1, kDataFieldSize - kEncodingOverrun);
}

void FillDataPacket(ProtocolRun& s, EncoderState& e, const ByteReader& read) {
  const Settings& st = s.settings;
  Packet& p = s.packet.OutPacket;
  StepSequence(p);
  p.Type = 'D';
  const Prefixes q = PrefixesOf(st);
  bool repeats = q.rep > ' ';
  Field d(p);
  int n = 0;
  e.read_failed = false;
  const int limit = DataLimit(st);
  // The state in locals: the field's byte writes would otherwise make every
  // step reload it.
  std::int32_t bytes_read = e.bytes_read;
  const std::int32_t size = e.file_size;
  std::uint8_t prev = e.prev;
  int run = 0, start = 1;
  std::size_t at = e.ahead_at, end = e.ahead_end;
  while (n < limit && bytes_read < size) {
    if (at == end) {
      // Never more than the file's announced size, so nothing is read past it.
      const std::size_t want = std::min<std::size_t>(e.ahead.size(), static_cast<std::size_t>(size - bytes_read));
      end = std::min(read(e.ahead.data(), want), want);
      at = 0;
      if (end == 0) {
        e.read_failed = true;
        break;
      }
    }
    const std::uint8_t b = e.ahead[at++];
    ++n;
    ++bytes_read;
    d[n] = b;
    if (b == prev && repeats && bytes_read < size && run < kLongestRun && n > 1) {
      ++run;
      if (run == 1) {
        if (!Plain(b, q)) EncodeAt(d, n, q);  // the second copy travels plain
      } else {
        --n;  // further copies are only counted
      }
      continue;
    }
    if (run > 1) {  // a run of run + 1 copies of prev has ended: its group
      n = start;
      d[n] = q.rep;
      d[n + 1] = ToChar(run + 1);
      d[n + 2] = prev;
      n += 2;
    }
    start = n;
    if (!Plain(d[n], q)) EncodeAt(d, n, q);
    if (run > 1) {
      ++n;
      d[n] = b;
      start = n;
      if (!Plain(b, q)) EncodeAt(d, n, q);
    }
    run = 0;
    prev = b;
  }
  e.bytes_read = bytes_read;
  e.prev = prev;
  e.run = static_cast<std::int16_t>(run);
  e.start = static_cast<std::int16_t>(start);
  e.ahead_at = static_cast<std::uint16_t>(at);
  e.ahead_end = static_cast<std::uint16_t>(end);
  p.DataLength = static_cast<std::int16_t>(n);
}

std::int32_t DecodeDataField(ProtocolRun& s, const ByteWriter& write) {
  const Settings& st = s.settings;
  const Packet& p = s.packet.InPacket;
  const int len = std::clamp<int>(p.DataLength, 0, kDataFieldSize);
  auto d = [&](int i) { return p.Data[static_cast<std::size_t>(i - 1)]; };
  const std::uint8_t rep = static_cast<std::uint8_t>(st.RepChar);
  const std::uint8_t bit8 = static_cast<std::uint8_t>(st.Bit8Quote);
  const std::uint8_t cntrl = static_cast<std::uint8_t>(s.packet.PeerCntrlQuote);
  std::int32_t produced = 0;
  int i = 1;
  while (i <= len) {
    int count = 1;
    if (rep != ' ' && d(i) == rep) {
      if (i + 1 > len) break;
      count = UnChar(d(i + 1));
      i += 2;
    }
    if (i > len) break;
    int high = 0;
    if (bit8 != ' ' && d(i) == bit8) {
      high = 128;
      ++i;
      if (i > len) break;
    }
    std::uint8_t c = d(i);
    if (c == cntrl) {
      ++i;
      if (i > len) break;
      c = d(i);
      // The low seven bits decide; a top bit the line carried stays.
      const std::uint8_t low = c & 0x7F;
      if (low == '?' || (low >= 64 && low <= 95)) c ^= 64;
    }
    std::uint8_t byte = static_cast<std::uint8_t>((c + high) & 0xFF);
    if (count > 0) {
      if (!write(byte, count)) return produced;
      produced += count;
    }
    ++i;
  }
  return produced;
}

void EncodeText(ProtocolRun& s, std::string_view text, Packet& p) {
  const Prefixes q = PrefixesOf(s.settings);
  Field d(p);
  int n = 0;
  for (char c : text) {
    if (n + kEncodingOverrun > kDataFieldSize) break;
    d[++n] = static_cast<std::uint8_t>(c);
    EncodeAt(d, n, q);
  }
  p.DataLength = static_cast<std::int16_t>(n);
}

std::string DecodeText(ProtocolRun& s) {
  std::string out;
  DecodeDataField(s, [&out](std::uint8_t byte, int count) {
    out.append(std::min<std::size_t>(static_cast<std::size_t>(count), Text::kCapacity - out.size()),
               static_cast<char>(byte));
    return out.size() < Text::kCapacity;
  });
  return out;
}
