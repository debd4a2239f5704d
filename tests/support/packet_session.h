// A started session on the fake platform for the packet layer's tests, and
// the small helpers they share.
#pragma once

#include <string>
#include <string_view>

#include "fake_session.h"
#include "kermit/packet.h"
#include "kermit_wire.h"

struct PacketSession : FakeSession {
  PacketSession() {
    StartUp(session);
    fake.serial.sent.clear();
  }
  Settings& st() { return session.settings; }
  PacketWorkspace& ws() { return session.packet; }
  void SetOut(char type, int seq, std::string_view data) {
    Packet& p = session.packet.OutPacket;
    p.Type = type;
    p.Seq = static_cast<std::uint8_t>(seq);
    for (std::size_t i = 0; i < data.size(); ++i) p.Data[i] = static_cast<std::uint8_t>(data[i]);
    p.DataLength = static_cast<std::int16_t>(data.size());
  }
  void SetIn(std::string_view data) {
    Packet& p = session.packet.InPacket;
    for (std::size_t i = 0; i < data.size(); ++i) p.Data[i] = static_cast<std::uint8_t>(data[i]);
    p.DataLength = static_cast<std::int16_t>(data.size());
  }
  static std::string DataOf(const Packet& p) {
    return std::string(reinterpret_cast<const char*>(p.Data.data()), static_cast<std::size_t>(p.DataLength));
  }
  // Packets the program has sent so far: the count of their terminators.
  int PacketsSent(char eol = '\r') const {
    int n = 0;
    for (char c : fake.serial.sent) n += c == eol;
    return n;
  }
};
