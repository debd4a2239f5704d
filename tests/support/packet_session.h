// The packet layer's test fixtures on the fake platform, with the small
// helpers they share: PacketSession runs the program's start-up first, for
// the tests that need the whole program; ProtocolSession has the protocol's
// record alone, for the tests that need no more.
#pragma once

#include <string>
#include <string_view>

#include "fake_session.h"
#include "kermit/packet.h"
#include "kermit_wire.h"
#include "protocol_fixture.h"

template <typename Base>
struct PacketTools : Base {
  Settings& st() { return this->session.settings; }
  PacketWorkspace& ws() { return this->session.packet; }
  void SetOut(char type, int seq, std::string_view data) {
    Packet& p = this->session.packet.OutPacket;
    p.Type = type;
    p.Seq = static_cast<std::uint8_t>(seq);
    for (std::size_t i = 0; i < data.size(); ++i) p.Data[i] = static_cast<std::uint8_t>(data[i]);
    p.DataLength = static_cast<std::int16_t>(data.size());
  }
  void SetIn(std::string_view data) {
    Packet& p = this->session.packet.InPacket;
    for (std::size_t i = 0; i < data.size(); ++i) p.Data[i] = static_cast<std::uint8_t>(data[i]);
    p.DataLength = static_cast<std::int16_t>(data.size());
  }
  static std::string DataOf(const Packet& p) {
    return std::string(reinterpret_cast<const char*>(p.Data.data()), static_cast<std::size_t>(p.DataLength));
  }
  // Packets the program has sent so far: the count of their terminators.
  int PacketsSent(char eol = '\r') const {
    int n = 0;
    for (char c : this->fake.serial.sent) n += c == eol;
    return n;
  }
};

struct StartedSession : FakeSession {
  StartedSession() {
    StartUp(session);
    fake.serial.sent.clear();
  }
};

using PacketSession = PacketTools<StartedSession>;
using ProtocolSession = PacketTools<ProtocolFixture>;
