// The packet layer's shared workspace: the packet last received, the packet
// being sent, the peer's parameters and the flags of the waits. One of it
// lives in the ProtocolRun for the whole run; the transfers fill and read its
// fields directly.
#pragma once

#include <array>
#include <cstdint>

// The data field of either packet; nothing is ever stored beyond it.
inline constexpr int kDataFieldSize = 4096;

// The protocol's printable-number convention.
constexpr std::uint8_t ToChar(int x) { return static_cast<std::uint8_t>(x + 32); }
constexpr int UnChar(std::uint8_t c) { return c - 32; }

struct Packet {
  std::uint8_t Len = 0;  // the LEN value after unchar; 0 marks the extended header
  std::uint8_t Seq = 0;  // 0..63
  char Type = 0;         // the type letter as sent or received
  // The encoded data field. Data[0] holds character 1 of the field.
  std::array<std::uint8_t, kDataFieldSize> Data{};
  std::int16_t DataLength = 0;  // never negative, never above kDataFieldSize
};

// Each machine has states of its own, kept in its own working record.
enum class SendState : std::uint8_t {
  SendInit,
  SendFileHeader,
  SendData,
  SendEof,
  SendBreak,
  TransferDone,
  TransferAbort,
};

enum class ReceiveState : std::uint8_t {
  ReceiveInit,
  ReceiveFileHeader,
  ReceiveData,
  TransferDone,
  TransferAbort,
};

// The dialogue of a REMOTE command.
enum class RemoteState : std::uint8_t {
  AwaitInitAck,
  AwaitReply,
  ReceiveText,
  Complete,
  TransferAbort,
};

enum InterruptKey : std::uint8_t {
  InterruptNone = 0,
  InterruptFile = 1,   // Ctrl-X
  InterruptBatch = 2,  // Ctrl-Z
  InterruptQuit = 3,   // Ctrl-C
  InterruptError = 4,  // Ctrl-E
};

inline constexpr std::uint8_t kCapabilityLongPackets = 2;

struct PacketWorkspace {
  Packet InPacket;
  Packet OutPacket;
  // A receiver waiting for the Send-Init: its NAKs carry one check
  // character, whatever was agreed before. Set and cleared by the machines as
  // they start and move; it stays as the last one left it.
  bool awaiting_send_init = false;
  // The last interrupt key that ended a wait of SendPacket or ReceivePacket,
  // kept until a transfer clears it (as it starts, and after Ctrl-X's file).
  InterruptKey KeyInterrupt = InterruptNone;
  std::int16_t RetryCount = 0;
  std::uint8_t LenX1 = 0, LenX2 = 0;  // of the extended header framed or read last
  std::uint8_t HeaderCheck = 0;
  std::int16_t CheckValue = 0;  // the check group computed last
  std::uint16_t Crc = 0;

  // The peer's side of the negotiation, beside the packet fields of Settings.
  std::uint8_t AnnouncedMaxLength = 94;
  std::uint8_t PeerTimeout = 60;  // seconds, for each character of a packet
  std::uint8_t PeerNumPad = 0;
  std::uint8_t PeerPadChar = 0;
  std::uint8_t PeerEolChar = 13;
  char PeerCntrlQuote = '#';
  std::uint8_t PeerCapabilities = 0;
  std::uint8_t Capabilities = kCapabilityLongPackets;  // nothing else
  std::uint8_t WindowSize = 0;

  std::uint8_t AwaitXon = 0;   // the next SendPacket first waits for an XON
  std::uint8_t StartSeen = 0;  // CONNECT mode has read the mark already
  // Characters after the mark of the last packet received whole: how long
  // the next one is likely to be, so the line need not be looked at sooner.
  int last_packet_chars = 0;
};

