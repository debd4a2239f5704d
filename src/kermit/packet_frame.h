// Framing of the outgoing packet and parsing of an incoming one, character
// by character. No waiting and no line access here: the sender and receiver
// of packet_io.cpp drive these.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kermit/packet.h"
#include "settings/settings.h"

// Sequence numbers count modulo 64: step is 1 for the next, -1 for the one before.
void StepSequence(Packet& p, int step = 1);
// The data field as it travelled.
std::string DataText(const Packet& p);

// The check length of the packet being sent or received: 1 for a packet
// that opens an exchange and for its answer (OutPacket or InPacket S, I, R,
// G or K) and before a Send-Init has arrived (ReceiveInit), else from
// CheckType. A NAK is read with the check its length tells.
int CheckLength(const PacketWorkspace& ws, const Settings& st);

// The characters of a packet from LEN through the block check, as the line
// carries them; the mark before and the terminator after are the sender's.
struct Frame {
  std::array<std::uint8_t, 6 + kDataFieldSize + 3> bytes{};
  int length = 0;
  int data_begin = 0, data_end = 0;  // the data characters: [data_begin, data_end)
};

// Frames OutPacket: fills its Len, the extended header fields, CheckValue and
// Crc. eight_bit_line: the line carries data characters with their top bit.
void FrameOutPacket(PacketWorkspace& ws, const Settings& st, bool eight_bit_line, Frame& out);

// Reads one packet into InPacket from the character after the mark.
class PacketParser {
 public:
  enum class Step { More, Complete, Bad };
  PacketParser(PacketWorkspace& ws, const Settings& st) : ws_(ws), st_(st) {}
  Step Feed(std::uint8_t ch);
  // The characters still to come before the packet is whole, as far as the
  // header read so far tells (at least one check character), and those taken.
  int Needed() const;
  int Taken() const { return taken_; }

 private:
  enum class Field { Len, Seq, Type, LenX1, LenX2, HeaderCheck, Data, Check, Done };
  void Add(std::uint8_t ch);
  Field AfterLength();

  PacketWorkspace& ws_;
  const Settings& st_;
  Field field_ = Field::Len;
  int len_ = 0, lenx1_ = 0, lenx2_ = 0, k_ = 1, stored_ = 0, checked_ = 0, taken_ = 0;
  bool mismatch_ = false;
  std::uint32_t sum_ = 0;
  std::uint16_t crc_ = 0;
};
