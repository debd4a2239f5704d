// Packets as a peer would put them on the line, built independently of the
// program's framing: the CRC here is the nibble-wise form of the protocol's
// published CRC, not the program's bit-by-bit one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wire {

inline char tochar(int x) { return static_cast<char>(x + 32); }

inline std::uint16_t NibbleCrc(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (char ch : bytes) {
    unsigned c = static_cast<unsigned char>(ch);
    unsigned q = (crc ^ c) & 15;
    crc = static_cast<std::uint16_t>((crc >> 4) ^ (q * 010201));
    q = (crc ^ (c >> 4)) & 15;
    crc = static_cast<std::uint16_t>((crc >> 4) ^ (q * 010201));
  }
  return crc;
}

inline unsigned Sum(std::string_view bytes) {
  unsigned s = 0;
  for (char ch : bytes) s += static_cast<unsigned char>(ch);
  return s;
}

inline std::string Check(std::string_view covered, int k) {
  unsigned s = Sum(covered);
  if (k == 2) return {tochar(static_cast<int>((s >> 6) & 63)), tochar(static_cast<int>(s & 63))};
  if (k == 3) {
    unsigned c = NibbleCrc(covered);
    return {tochar(static_cast<int>((c >> 12) & 15)), tochar(static_cast<int>((c >> 6) & 63)),
            tochar(static_cast<int>(c & 63))};
  }
  return {tochar(static_cast<int>((s + ((s & 192) >> 6)) & 63))};
}

// Mark, LEN (or the extended header), SEQ, TYPE, data, check, CR.
inline std::string Packet(int seq, char type, std::string_view data, int k = 1, char mark = 1,
                          std::string_view eol = "\r") {
  std::string covered;
  int n = static_cast<int>(data.size());
  if (n + 2 + k <= 94) {
    covered = {tochar(n + 2 + k), tochar(seq), type};
  } else {
    covered = {tochar(0), tochar(seq), type, tochar((n + k) / 95), tochar((n + k) % 95)};
    covered += Check(covered, 1);
  }
  covered += data;
  return std::string(1, mark) + covered + Check(covered, k) + std::string(eol);
}

}  // namespace wire
