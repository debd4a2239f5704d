// The data field of D packets: filling it from a file with the control,
// 8th-bit and repeat prefixes, and decoding a received one back into bytes;
// the file names of F and R packets in the same encoding.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kermit/protocol_run.h"

// The sender's state for one file, kept from one packet to the next.
struct EncoderState {
  std::int32_t bytes_read = 0;
  std::int32_t file_size = 0;
  std::uint8_t prev = 0;
  std::int16_t run = 0;
  std::int16_t start = 1;
  bool read_failed = false;  // the reader gave no byte before file_size was reached
  // Read from the file but not yet in a packet: the file is read in blocks.
  std::array<std::uint8_t, 1024> ahead{};
  std::uint16_t ahead_at = 0, ahead_end = 0;
};

// Gives at most count next bytes of the file into data; how many it gave,
// 0 when it can give none.
using ByteReader = std::function<std::size_t(std::uint8_t* data, std::size_t count)>;
// Takes a decoded byte and how many times it stands; false stops the decoding.
using ByteWriter = std::function<bool(std::uint8_t byte, int count)>;

// The last byte's prefixes, or a run group and the byte that ended it, may
// pass the limit by this much; the limit is kept low enough for the field.
inline constexpr int kEncodingOverrun = 3;

// How many characters a D packet is filled to, from RemotePacketSize,
// bounded to at least 1 and to what the data field holds.
int DataLimit(const Settings& st);

// The D-packet step: the next sequence number, type D, and the next part of
// the file. Stops early, with read_failed set, when the reader fails.
void FillDataPacket(ProtocolRun& s, EncoderState& e, const ByteReader& read);

// Decodes InPacket's data field; returns the bytes produced. A prefix group
// cut off by the end of the field produces nothing.
std::int32_t DecodeDataField(ProtocolRun& s, const ByteWriter& write);

// File names travel encoded as D data is, but without repeat groups, so a
// peer reads them back whether or not it takes repeat prefixes. Fills p's
// data field with text.
void EncodeText(ProtocolRun& s, std::string_view text, Packet& p);
// InPacket's data field decoded as a text (a file name): at most 255 characters.
std::string DecodeText(ProtocolRun& s);
