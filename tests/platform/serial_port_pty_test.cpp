// The serial port operations over the real reader thread and a program on a
// pseudo-terminal: what the foreground sees of the ring.
#include <gtest/gtest.h>
#include <poll.h>

#include "fake_session.h"
#include "machine/serial_port.h"
#include "platform/posix/serial_line.h"

namespace {

struct PtySession {
  TempDir dir;
  FakePlatform fake{dir.path()};
  PosixSerialLine line{fake.ring};
  Platform platform{fake.console, fake.clock,    fake.speaker, fake.printer,
                    fake.files,   fake.programs, line,         fake.ring,
                    fake.canvas,  {"cmd:/bin/cat", "cmd:/bin/cat -u"}, {}, ""};
  Session session{platform};

  // Waits (really: the reader thread runs on its own) until count bytes wait.
  bool WaitForRing(std::uint16_t count) {
    for (int i = 0; i < 500 && fake.ring.Count() < count; ++i) {
      pollfd p{line.WakeFd(), POLLIN, 0};
      if (!line.ArmWake()) ::poll(&p, 1, 10);
      line.EndWait((p.revents & POLLIN) != 0);
    }
    return fake.ring.Count() >= count;
  }
};

TEST(SerialPortPty, ReaderFillsTheRingReopenEmptiesItAndKeepsTheProgram) {
  PtySession t;
  t.session.settings.Parity = kParityNone;
  OpenSerialPort(t.session);
  ASSERT_TRUE(t.line.IsOpen());
  pid_t child = t.line.ChildPid();
  for (char c : std::string("abc")) SendChar(t.session, static_cast<std::uint8_t>(c));
  ASSERT_TRUE(t.WaitForRing(3));
  OpenSerialPort(t.session);
  EXPECT_EQ(t.fake.ring.Count(), 0);
  EXPECT_EQ(t.line.ChildPid(), child);
  SendChar8(t.session, 0xC1);
  ASSERT_TRUE(t.WaitForRing(1));
  EXPECT_EQ(t.fake.ring.Count(), 1);
  std::uint8_t ch = 0;
  ASSERT_TRUE(GetChar(t.session, ch));
  EXPECT_EQ(ch, 0x41);
  CloseSerialPort(t.session);
}

}  // namespace
