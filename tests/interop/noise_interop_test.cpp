// Transfers over a noisy simulated line: flipped bits and lost bytes. Each
// must end with the file byte for byte or with a failure message, never with
// a damaged file reported as sent or received.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "run_binary.h"
#include "simulated_line.h"
#include "temp_dir.h"
#include "test_bytes.h"

namespace {

struct NoiseCase {
  const char* seed;
  bool send;
  friend void PrintTo(const NoiseCase& c, std::ostream* os) {
    *os << (c.send ? "send" : "receive") << " with seed " << c.seed;
  }
};

class NoisyLine : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(NoisyLine, EndsWithTheRightFileOrSaysItFailed) {
  const NoiseCase& c = GetParam();
  TempDir here, there;
  const std::string data = LcgBytes(24000, 7);
  (c.send ? here : there).Write("noise.bin", data);
  const std::string peer = "/usr/bin/env -C " + there.path() + " /usr/bin/gkermit -q -i -P -b 2 " +
                           (c.send ? "-r" : "-s noise.bin");
  SimulatedLine line(here, {"--flip", "0.0001", "--drop", "0.00003", "--seed", c.seed}, peer);
  ASSERT_FALSE(line.a_path.empty());
  RunResult r = RunBinary({"--port1", line.a_path}, c.send ? "SEND NOISE.BIN\nQUIT\n" : "RECEIVE\nQUIT\n", {},
                          here.path(), 240000);
  line.Finish();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_GT(line.flipped + line.dropped, 0) << "the line made no noise";
  const std::string ok = c.send ? "Sending FILEs completed OK " : "Receiving files completed OK.";
  // The sent file arrives under the name SEND gave it, NOISE.BIN.
  const std::string arrived = c.send ? there.Read("NOISE.BIN") : here.Read("noise.bin");
  if (r.out.find(ok) != std::string::npos) {
    EXPECT_TRUE(arrived == data) << "reported complete, but " << arrived.size() << " of " << data.size()
                                 << " bytes or different bytes arrived";
  } else {
    EXPECT_NE(r.out.find("ABORTED"), std::string::npos) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, NoisyLine,
                         ::testing::Values(NoiseCase{"11", true}, NoiseCase{"12", true}, NoiseCase{"13", true},
                                           NoiseCase{"21", false}, NoiseCase{"22", false}),
                         [](const auto& p) {
                           return std::string(p.param.send ? "Send" : "Receive") + p.param.seed;
                         });

}  // namespace
