// What the packet layer and the transfers work on: the machine's records and
// the packet workspace, one transfer at a time.
#pragma once

#include "kermit/packet.h"
#include "machine/machine.h"

struct ProtocolRun : Machine {
  using Machine::Machine;
  PacketWorkspace packet;
};
