// The transcript of CONNECT mode in a pipe: every line the host sends comes
// out as a line of its own, also once the terminal page has scrolled.
#include <gtest/gtest.h>

#include <string>

#include "run_binary.h"
#include "temp_dir.h"

namespace {

struct HostCase {
  const char* name;
  std::string host;      // a cmd: line, or a script run as one
  std::string expected;  // what the transcript holds in one piece
};

std::string Numbers(int last) {
  std::string text;
  for (int i = 1; i <= last; ++i) text += std::to_string(i) + "\n";
  return text;
}

std::string NumberedWithBlankLines(int last) {
  std::string text;
  for (int i = 1; i <= last; ++i) text += "line " + std::to_string(i) + "\n\n";
  return text;
}

TEST(ConnectTranscript, EveryReceivedLineIsALineAlsoAfterThePageScrolls) {
  TempDir dir;
  dir.Write("blank_lines.sh",
            "#!/bin/sh\ni=1\nwhile [ $i -le 60 ]; do echo \"line $i\"; echo; i=$((i+1)); done\n", true);
  const HostCase cases[] = {
      {"numbers", "cmd:/usr/bin/seq 1 200", Numbers(200)},
      {"blank lines between", "cmd:" + (dir / "blank_lines.sh"), NumberedWithBlankLines(60)},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = RunBinary({"--port1", c.host}, "CONNECT\n", {}, dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\n" + c.expected), std::string::npos) << r.out;
  }
}

}  // namespace
