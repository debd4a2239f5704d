// Ctrl-C during OUTPUT, INPUT, PAUSE and command files, and the hang-up of
// the user's terminal, on the fake platform: the command loop drops what
// was to follow and comes back to the prompt.
#include <gtest/gtest.h>

#include <string>

#include "fake_session.h"
#include "machine/serial_port.h"

namespace {

constexpr Key kCtrlC{3, 46};
const std::string kStopped = " Interrupted by Ctrl-C \n";
const std::string kFileStopped = " Interrupted by Ctrl-C - command file closed \n";

// The transcript from the first prompt on.
std::string FromPrompt(const FakeSession& t) {
  const std::string& out = t.Output();
  std::size_t at = out.find("ZV-Kermit>");
  return at == std::string::npos ? out : out.substr(at);
}

struct StopCase {
  const char* what;
  std::vector<std::string> typed;
  std::int64_t ctrl_c_at_ms;
  std::string transcript;  // from the first prompt on
  std::int64_t ended_at_ms;
};

// Each run types the lines, presses Ctrl-C once, and ends with the end of input.
TEST(CtrlC, EndsTheScriptCommandAndWhatWasToFollow) {
  const std::string x200(200, 'x');
  const StopCase cases[] = {
      {"OUTPUT to a host that takes three characters and never reads again",
       {"OUTPUT abcdefgh", "ECHO back"}, 4000,
       "ZV-Kermit>OUTPUT abcdefgh\n" + kStopped + "ZV-Kermit>ECHO back\nback\n", 4000},
      {"INPUT for a text that never comes", {"INPUT 100 never ECHO x", "ECHO back"}, 2500,
       "ZV-Kermit>INPUT 100 never ECHO x\n" + kStopped + "ZV-Kermit>ECHO back\nback\n", 2500},
      {"PAUSE, and the commands after it on its line", {"PAUSE 60000 ECHO rest", "ECHO back"}, 1000,
       "ZV-Kermit>PAUSE 60000 ECHO rest\n" + kStopped + "ZV-Kermit>ECHO back\nback\n", 1000},
      {"a command file that pauses and takes itself", {"TAKE LOOP.CMD", "ECHO back"}, 5500,
       "ZV-Kermit>TAKE LOOP.CMD\nActivating Command file LOOP.CMD\n" + std::string() +
           "Activating Command file LOOP.CMD\nActivating Command file LOOP.CMD\n"
           "Activating Command file LOOP.CMD\nActivating Command file LOOP.CMD\n"
           "Activating Command file LOOP.CMD\n" +
           kFileStopped + "ZV-Kermit>ECHO back\nback\n",
       5500},
      {"OUTPUT in a command file: its next line never runs", {"TAKE SEND.CMD", "ECHO back"}, 3000,
       "ZV-Kermit>TAKE SEND.CMD\nActivating Command file SEND.CMD\n" + kFileStopped +
           "ZV-Kermit>ECHO back\nback\n",
       3000},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSession t;
    t.dir.Write("LOOP.CMD", "PAUSE 1000\nTAKE LOOP.CMD\n");
    t.dir.Write("SEND.CMD", "OUTPUT " + x200 + "\nECHO never\n");
    t.fake.serial.room = 3;
    t.fake.console.PushKey(kCtrlC, c.ctrl_c_at_ms);
    for (const std::string& line : c.typed) t.fake.console.lines.push_back(line);
    EXPECT_EQ(t.Run(), 0);
    EXPECT_EQ(FromPrompt(t), c.transcript + "ZV-Kermit>\n\n G O O D - B Y E ");
    EXPECT_EQ(t.fake.clock.NowMs(), c.ended_at_ms);
    EXPECT_FALSE(t.session.TakeActive);
    EXPECT_FALSE(t.session.TakeFile.IsOpen());
    EXPECT_TRUE(t.fake.console.keys.empty()) << "the Ctrl-C was taken";
    EXPECT_FALSE(t.fake.serial.watching_room) << "room is watched only during the wait";
  }
}

TEST(CtrlC, OutputWaitsWithoutTimeOutForAHostThatReadsAgainAndKeepsTheScreenLive) {
  FakeSession t;
  StartUp(t.session);
  t.fake.serial.sent.clear();
  t.fake.serial.room = 3;
  t.fake.serial.reads_again_at_ms = 90000;  // longer than any time-out of a send
  const int presents = t.fake.console.presents;
  t.RunLine("OUTPUT abcdefgh~");
  EXPECT_EQ(t.fake.serial.sent, "abcdefgh\r");
  EXPECT_EQ(t.fake.clock.NowMs(), 90000);
  EXPECT_GT(t.fake.console.presents, presents) << "the screen is shown while the host does not read";
  EXPECT_EQ(t.fake.console.key_use, Console::KeyUse::Keys) << "after the wait keys are keys again";
  EXPECT_FALSE(t.session.interrupted);
}

TEST(CtrlC, OutputStopsWhereTheHostStoppedReading) {
  FakeSession t;
  StartUp(t.session);
  t.fake.serial.sent.clear();
  t.fake.serial.room = 3;
  t.fake.console.PushKey(kCtrlC, 700);
  t.RunLine("OUTPUT abcdefgh");
  EXPECT_EQ(t.fake.serial.sent, "abc") << "the rest is given up";
  EXPECT_TRUE(t.session.interrupted);
  EXPECT_EQ(t.fake.clock.NowMs(), 700);
}

TEST(CtrlC, KeysTypedAheadStayForTheNextPrompt) {
  FakeSession t;
  t.dir.Write("SELF.CMD", "ECHO once\nTAKE SELF.CMD\n");
  t.fake.console.line_mode = false;
  // Typed while the file runs: a word for the next prompt around the Ctrl-C.
  for (Key k : {Key{'s', 31}, Key{'t', 20}, kCtrlC, Key{'a', 30}, Key{13, 28}}) t.fake.console.PushKey(k);
  StartUp(t.session);
  t.session.CommandLine = "TAKE SELF.CMD";
  RunCommandLoop(t.session);
  EXPECT_FALSE(t.session.settings.Running) << "the end of the keys at the prompt is QUIT";
  const std::string& out = t.Output();
  EXPECT_NE(out.find("Activating Command file SELF.CMD\n" + kFileStopped + "ZV-Kermit>sta\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Baud Rate  = 9600"), std::string::npos) << "sta ran STATUS:\n" << out;
}

TEST(CtrlC, AFileThatTakesItselfWithoutWaitingIsStoppedBetweenItsLines) {
  FakeSession t;
  t.dir.Write("SELF.CMD", "TAKE SELF.CMD\n");
  t.Type({"TAKE SELF.CMD", "ECHO back"});
  t.fake.console.PushKey(kCtrlC);  // the clock never moves in this loop
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(FromPrompt(t), "ZV-Kermit>TAKE SELF.CMD\nActivating Command file SELF.CMD\n" + kFileStopped +
                               "ZV-Kermit>ECHO back\nback\nZV-Kermit>\n\n G O O D - B Y E ");
}

TEST(CtrlC, InputOverAHostThatNeverStopsSendingIsLookedAtNowAndThen) {
  FakeSession t;
  StartUp(t.session);
  t.fake.serial.Arrive(std::string(20000, 'x'));
  t.fake.console.PushKey(kCtrlC);
  t.RunLine("INPUT 5 never");
  EXPECT_TRUE(t.session.interrupted);
  EXPECT_GT(RingCount(t.session), 19000) << "only a few hundred characters were looked through";
}

TEST(CtrlC, AnInputOrPauseWithoutOneWaitsTakingNoKeys) {
  for (const char* line : {"PAUSE 800", "INPUT 1 never"}) {
    SCOPED_TRACE(line);
    FakeSession t;
    StartUp(t.session);
    t.fake.console.line_mode = false;
    t.fake.console.PushKey(Key{'a', 30}, 100);
    t.RunLine(line);
    EXPECT_FALSE(t.session.interrupted);
    ASSERT_EQ(t.fake.console.keys.size(), 1u) << "the key stays for the next prompt";
    EXPECT_GT(t.fake.console.interrupt_looks, 0);
  }
}

// The user's terminal hangs up at 3.5 s while a command file loops: the run
// ends the orderly way, at the end of the idle wait the hang-up came in, and
// keeps the words it defined.
TEST(HangUp, EndsTheRunTheOrderlyWay) {
  FakeSession t;
  t.dir.Write("LOOP.CMD", "PAUSE 1000\nTAKE LOOP.CMD\n");
  t.Type({"DEFINE FOO STATUS", "TAKE LOOP.CMD", "ECHO never"});
  t.fake.clock.on_advance = [&t] {
    t.fake.serial.Deliver();
    if (t.fake.clock.NowMs() >= 3500) t.fake.console.hung_up = true;
  };
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(t.fake.clock.NowMs(), 4000);
  const std::string out = FromPrompt(t);
  EXPECT_EQ(out.find("never"), std::string::npos) << out;
  EXPECT_NE(out.find("Saving  DEFINE words in file KERMIT.DEF\n"), std::string::npos) << out;
  EXPECT_EQ(t.dir.Read("KERMIT.DEF"), "FOO STATUS\n");
}

// A transfer waiting for a peer that never answers gives up at once.
TEST(HangUp, EndsATransferThatWaitsAndThenTheRun) {
  FakeSession t;
  t.Type({"DEFINE FOO STATUS", "RECEIVE", "ECHO never"});
  t.fake.clock.on_advance = [&t] {
    t.fake.serial.Deliver();
    if (t.fake.clock.NowMs() >= 3000) t.fake.console.hung_up = true;
  };
  t.fake.console.PushKey(Key{}, 3000);  // a piped console takes no key: it only makes the wait look at 3 s
  EXPECT_EQ(t.Run(), 0);
  EXPECT_LT(t.fake.clock.NowMs(), 10000) << "retries that end at once, not one peer time-out after another";
  EXPECT_EQ(t.Output().find("never"), std::string::npos);
  EXPECT_EQ(t.dir.Read("KERMIT.DEF"), "FOO STATUS\n");
}

TEST(HangUp, EndsConnectMode) {
  FakeSession t;
  t.Type({"CONNECT", "ECHO never"});
  t.fake.clock.on_advance = [&t] {
    t.fake.serial.Deliver();
    if (t.fake.clock.NowMs() >= 2000) t.fake.console.hung_up = true;
    if (t.fake.clock.NowMs() >= 60000) t.fake.serial.state = LineState::Ended;  // so that the test ends
  };
  EXPECT_EQ(t.Run(), 0);
  EXPECT_GE(t.fake.clock.NowMs(), 2000);
  EXPECT_LT(t.fake.clock.NowMs(), 20000) << "CONNECT ended at the next look after the hang-up";
  EXPECT_EQ(t.Output().find("never"), std::string::npos);
}

}  // namespace
