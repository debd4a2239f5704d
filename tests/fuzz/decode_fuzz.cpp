// The data field of D packets, both ways.
//
// The input is five bytes, then a data field (or a file):
//   0, 1, 2  the repeat prefix, the 8th-bit prefix and the peer's control
//            prefix, taken as they are for decoding;
//   3        after how many bytes the output refuses more (0: never);
//   4        the peer's packet size, from a table.
// The field is decoded with whatever prefixes the bytes give. Then the same
// bytes are a file that the encoder sends and the decoder takes back: the
// file must come back whole, less its top bits when no 8th-bit prefix is in
// force. For that trip the 8th-bit and repeat prefixes are what a peer's
// Send-Init asking for bytes 1 and 0 settles, and this side's control
// prefix is byte 2 brought into what SET allows; prefixes that coincide
// are passed over.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_session.h"
#include "kermit/data_encoding.h"
#include "kermit/send_init.h"

namespace {

constexpr int kHeader = 5;
constexpr std::int16_t kPacketSizes[] = {1, 7, 8, 9, 10, 20, 40, 93, 94, 95, 96, 500, 1000, 4096, 4106, 9024};

void DecodeAsGiven(Session& s, const std::uint8_t* data, std::size_t size) {
  s.settings.RepChar = static_cast<char>(data[0]);
  s.settings.Bit8Quote = static_cast<char>(data[1]);
  s.packet.PeerCntrlQuote = static_cast<char>(data[2]);
  const int refuse_after = data[3];
  Packet& in = s.packet.InPacket;
  const std::size_t n = std::min<std::size_t>(size - kHeader, kDataFieldSize);
  std::copy(data + kHeader, data + kHeader + n, in.Data.begin());
  in.DataLength = static_cast<std::int16_t>(n);

  std::int64_t accepted = 0;
  int calls = 0;
  const std::int32_t produced = DecodeDataField(s, [&](std::uint8_t, int count) {
    FuzzCheck(count >= 1 && count <= 255 - 32, "a repeat count outside what a count character gives");
    if (refuse_after != 0 && calls == refuse_after) return false;
    ++calls;
    accepted += count;
    return true;
  });
  FuzzCheck(produced == accepted, "the decoder's byte count differs from what the output took");
  FuzzCheck(calls <= static_cast<int>(n), "more decoded bytes than characters in the field");
}

void RoundTrip(Session& s, const std::uint8_t* data, std::size_t size) {
  Settings& st = s.settings;
  st.Parity = kParityEven;  // a 7-bit line
  // This side's control prefix, as SET allows it.
  st.CntrlQuote = static_cast<char>(data[2] >= 33 && data[2] <= 47 ? data[2] : 33 + data[2] % 15);
  // The other two as a peer's Send-Init settles them.
  const std::uint8_t init[] = {ToChar(94), ToChar(5), ToChar(0), '@', ToChar(13), '#', data[1], '1', data[0]};
  Packet& in = s.packet.InPacket;
  std::copy(std::begin(init), std::end(init), in.Data.begin());
  in.DataLength = static_cast<std::int16_t>(std::size(init));
  s.packet.OutPacket.Type = 0;
  ReadPeerParameters(s);
  // Prefixes that coincide are the peer's mistake; the round trip needs them apart.
  if (st.Bit8Quote == st.CntrlQuote || st.RepChar == st.CntrlQuote || (st.RepChar != ' ' && st.RepChar == st.Bit8Quote))
    return;
  st.RemotePacketSize = kPacketSizes[data[4] % std::size(kPacketSizes)];
  s.packet.PeerCntrlQuote = st.CntrlQuote;

  const std::string file(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
  std::size_t at = 0;
  EncoderState e;
  e.file_size = static_cast<std::int32_t>(file.size());
  // In odd-sized pieces, so the read-ahead meets every boundary.
  const ByteReader read = [&](std::uint8_t* out, std::size_t count) {
    const std::size_t n = std::min({count, file.size() - at, std::size_t{1} + at % 7});
    file.copy(reinterpret_cast<char*>(out), n, at);
    at += n;
    return n;
  };
  std::string back;
  const int most = DataLimit(st) + kEncodingOverrun;
  while (e.bytes_read < e.file_size) {
    const std::int32_t before = e.bytes_read;
    FillDataPacket(s, e, read);
    FuzzCheck(!e.read_failed, "the encoder read past the file");
    FuzzCheck(e.bytes_read > before, "a data packet took no byte of the file");
    const Packet& out = s.packet.OutPacket;
    FuzzCheck(out.DataLength >= 1 && out.DataLength <= most, "a data field longer than its limit allows");
    s.packet.InPacket.Data = out.Data;
    s.packet.InPacket.DataLength = out.DataLength;
    DecodeDataField(s, [&](std::uint8_t b, int count) {
      back.append(static_cast<std::size_t>(count), static_cast<char>(b));
      return true;
    });
  }
  std::string want = file;
  if (st.Bit8Quote == ' ')
    for (char& c : want) c = static_cast<char>(c & 0x7F);
  FuzzCheck(back == want, "the decoded file differs from the file sent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  static FuzzSession f;
  DecodeAsGiven(f.session, data, size);
  RoundTrip(f.session, data, size);
  return 0;
}
