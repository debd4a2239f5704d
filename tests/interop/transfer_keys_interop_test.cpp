// Keys typed on a real terminal while a transfer runs over a paced line with
// the distribution's C-Kermit as the host: a key that is no interrupt key
// must cost no packet, and nothing of the transfer may reach the host's
// shell once its Kermit has exited; after Ctrl-C the host is ready for the
// next transfer.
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

TEST(TransferKeys, StrayKeysDuringAHostStartedReceiveCostNoPacket) {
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

// Ctrl-C in the middle of a file: the server is told and waits for the next
// request, so the next transfer goes through.
struct QuitCase {
  const char* what;
  bool send;  // SEND to the server, else RECEIVE from it
  const char* first;
  const char* started;  // on the screen once the file is under way
  const char* cut;      // the lines Ctrl-C leaves
  const char* interrupted;
  const char* second;
  const char* done;
};

TEST(TransferKeys, AfterCtrlCTheServerTakesTheNextTransfer) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  const QuitCase cases[] = {
      {"SEND", true, "SEND BIG.BIN", "Amount Transmitted", "File big.bin Partially sent as BIG.BIN",
       "Sending FILEs terminated due to manual Interruption", "SEND SMALL.TXT", "Sending FILEs completed OK"},
      {"RECEIVE", false, "RECEIVE big.bin", "Receiving file ", "Receiving file BIG.BIN as BIG.BIN Interrupted",
       "Receiving Files terminated by manual interruption", "RECEIVE small.txt", "Receiving files completed OK."},
  };
  for (const QuitCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir here, there;
    const TempDir& from = c.send ? here : there;
    const TempDir& to = c.send ? there : here;
    from.Write("big.bin", LcgBytes(30000, 8));
    from.Write("small.txt", "the second file\n");
    // The server keeps the 1-character check from one transfer to the next:
    // what is tested here is the interruption, not the check of a request.
    TempDir conf;
    conf.Write("init.ksc", "set block-check 1\n");
    SimulatedLine line(here, {"--baud", "9600"},
                       "/usr/bin/env -C " + there.path() + " /usr/bin/kermit -y " + (conf / "init.ksc") + " -q -i -x");
    ASSERT_FALSE(line.a_path.empty());
    Tmux tmux;
    tmux.Start(80, 25, "--port1 '" + line.a_path + "'", here.path());
    std::string pane;
    ASSERT_TRUE(tmux.WaitFor("ZV-Kermit>", pane)) << pane;
    tmux.Type(c.first);
    ASSERT_TRUE(tmux.WaitFor(c.started, pane, 20000)) << pane;
    std::this_thread::sleep_for(std::chrono::seconds(3));  // well into the file, far from its end
    tmux.Run("send-keys C-c");
    ASSERT_TRUE(tmux.WaitFor("ZV-Kermit>", pane)) << pane;
    EXPECT_NE(pane.find(c.cut), std::string::npos) << pane;
    EXPECT_NE(pane.find(c.interrupted), std::string::npos) << pane;
    EXPECT_EQ(pane.find("completed OK"), std::string::npos) << pane;

    // As a user would, a moment later: the server may still be finishing
    // the long packet it was sending when the error packet came.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    tmux.Type(c.second);
    // Its outcome, whichever it is.
    PollFor("\n", pane, [&] {
      const std::string p = tmux.Pane();
      return p.find(c.done) != std::string::npos || p.find("ABORTED") != std::string::npos ? p + "\n" : std::string();
    }, 120000);
    EXPECT_NE(pane.find(c.done), std::string::npos) << pane;
    bool arrived = false;
    for (const auto& e : std::filesystem::directory_iterator(to.path()))
      arrived = arrived || to.Read(e.path().filename().string()) == "the second file\n";
    EXPECT_TRUE(arrived) << "the second file did not arrive";
    line.Finish();
  }
}

}  // namespace
