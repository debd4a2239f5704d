// Keys typed on a real terminal while a transfer runs over a paced line with
// the distribution's C-Kermit as the host: a key that is no interrupt key
// must cost no packet, and nothing of the transfer may reach the host's
// shell once its Kermit has exited.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "simulated_line.h"
#include "temp_dir.h"
#include "test_bytes.h"
#include "tmux_pane.h"

namespace {

TEST(StrayKeys, HostStartedReceiveOverAPacedLineIsNotDisturbed) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  TempDir here, there;
  const std::string data = LcgBytes(12000, 5);
  there.Write("up.bin", data);
  // The host: its Kermit sends the file, then whatever still comes over the
  // line lands in a file, as it would land in the host's shell.
  there.Write("host.sh", "cd '" + there.path() + "' && /usr/bin/kermit -Y -q -s up.bin\nexec cat > after.txt\n", true);
  SimulatedLine line(here, {"--baud", "19200"}, "/bin/sh " + (there / "host.sh"));
  ASSERT_FALSE(line.a_path.empty());

  Tmux tmux;
  tmux.Start(80, 25, "--port1 '" + line.a_path + "' SET NONE ';' CONNECT", here.path());
  std::string pane;
  ASSERT_TRUE(tmux.WaitFor("Number of Data Packets Received", pane, 20000)) << pane;
  // Keys of every kind while the data comes: letters, Enter, the exit key
  // of CONNECT mode, a function key.
  const char* keys[] = {"a", "Enter", "C-\\\\", "F1", "q", "Space", "Escape", "z"};
  for (int round = 0; round < 2; ++round) {
    for (const char* k : keys) {
      if (std::filesystem::exists(there / "after.txt")) break;  // the host's Kermit is done
      tmux.Run(std::string("send-keys ") + k);
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  }
  // The host's Kermit exits after the last acknowledgement.
  for (int i = 0; i < 600 && !std::filesystem::exists(there / "after.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(std::filesystem::exists(there / "after.txt")) << tmux.Pane();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // time for anything that would follow the transfer
  const std::string arrived = here.Read("UP.BIN");
  EXPECT_TRUE(arrived == data) << arrived.size() << " of " << data.size() << " bytes, or other bytes";
  const std::string after = there.Read("after.txt");
  EXPECT_EQ(after.find('\x01'), std::string::npos) << "a packet reached the host's shell: " << after;
  EXPECT_EQ(after.find("not served"), std::string::npos) << after;

  // The command page keeps the transfer's last screen: no NAK was needed.
  tmux.Run("send-keys C-\\\\");
  ASSERT_TRUE(tmux.WaitFor("Receiving files completed OK.", pane)) << pane;
  EXPECT_NE(pane.find("Number of Nak  responses sent   = 0\n"), std::string::npos) << pane;
  EXPECT_NE(pane.find("Number of Bytes received        = 12000"), std::string::npos) << pane;
  line.Finish();
}

}  // namespace
