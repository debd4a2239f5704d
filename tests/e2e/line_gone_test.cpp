// The far end of the line going away, through the real binary: a host program
// that has exited, and a TCP server that stops and starts again.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "loopback.h"
#include "run_binary.h"
#include "temp_dir.h"
#include "text_search.h"

namespace {

TEST(LineGone, HostThatHasExitedEndsTheTransferAndSaysWhy) {
  TempDir dir;
  dir.Write("REPORT.TXT", "quarterly figures\n");
  // The folder the host should start in does not exist, so it ends at once.
  const std::string port = "cmd:/usr/bin/env -C " + (dir / "missing") + " /usr/bin/gkermit -r -q";
  // Generous: every packet would wait a whole time-out of the peer (60 s)
  // if the program did not see that nothing can come.
  RunResult r = RunBinary({"--port1", port}, "SEND REPORT.TXT\nQUIT\n", {}, dir.path(), 30000);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  ASSERT_NE(r.out.find("SENDing files ABORTED\n"), std::string::npos) << r.out;
  // Told once: at the first prompt when the host had ended by then, else at
  // the one after the transfer that found it ended.
  const std::string why = "Port " + port + " has ended with exit status 125\n  /usr/bin/env: ";
  EXPECT_EQ(Occurrences(r.out, why), 1) << r.out;
  EXPECT_LT(r.out.find(why), r.out.find("ZV-Kermit>QUIT")) << r.out;
}

// The first n bytes that arrive on fd within ms.
std::string ReadSome(int fd, std::size_t n, int ms) {
  std::string got;
  while (got.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) break;
    char buf[64];
    ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (r <= 0) break;
    got.append(buf, static_cast<std::size_t>(r));
  }
  return got;
}

TEST(LineGone, TcpServerThatRestartsComesBackByItself) {
  TempDir dir;
  dir.Write("X.TXT", "x\n");
  int server = Listen(0);
  ASSERT_GE(server, 0);
  std::uint16_t port = PortOf(server);
  const std::string spec = "tcp:127.0.0.1:" + std::to_string(port);
  RunningBinary program({"--port1", spec}, {}, dir.path());
  int peer = AcceptWithin(server, 10000);
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(program.WaitFor("Port One: " + spec + " at 9600 baud, open\n")) << program.out();

  // The server stops while RECEIVE waits: the wait ends, the loss is told.
  program.Type("RECEIVE\n");
  ASSERT_TRUE(program.WaitFor(" RECEIVE file command")) << program.out();
  close(peer);
  close(server);
  const std::string lost = "Port " + spec + ": connection closed; waiting for it to come back\n";
  ASSERT_TRUE(program.WaitFor(lost)) << program.out();
  std::size_t after_loss = program.out().find(lost) + lost.size();

  // It starts again on the same port: the line connects by itself.
  server = Listen(port);
  ASSERT_GE(server, 0);
  peer = AcceptWithin(server, 10000);
  ASSERT_GE(peer, 0);
  program.Type("STATUS\n");
  const std::string back = "Port " + spec + " is back\n";
  ASSERT_TRUE(program.WaitFor(back, after_loss)) << program.out();
  EXPECT_EQ(Occurrences(program.out(), lost), 1) << program.out();

  // And it carries packets again: a Send-Init reaches the server.
  program.Type("SEND X.TXT\n");
  std::string start = ReadSome(peer, 4, 10000);
  ASSERT_EQ(start.size(), 4u);
  EXPECT_EQ(start[0], '\x01');
  EXPECT_EQ(start[3], 'S');
  close(server);
  close(peer);
  program.Type("QUIT\n");
  RunResult r = program.Finish(30000);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Occurrences(r.out, back), 1) << r.out;
  EXPECT_NE(r.out.find("SENDing files ABORTED", r.out.find(back)), std::string::npos) << r.out;
}

}  // namespace
