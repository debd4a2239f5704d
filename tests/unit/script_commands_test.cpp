/*
 * Runs script command lines in a started session with a virtual clock and a fake serial line, and
 * checks the time taken, the text shown, the bytes sent and what is left in the ring. Arrive
 * queues received characters, at once or for a later moment, and waiting commands take them as the
 * clock moves on. Elapsed time is read from the monotonic clock, so tests lasting hours of script
 * time can be exact to the millisecond.
 */
#include "interp/script_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_session.h"
#include "machine/serial_port.h"

namespace {

// A started session whose line is open and whose wall clock reads hh:mm:ss.
struct ScriptSession : FakeSession {
  ScriptSession(int hour = 12, int minute = 0, int second = 0) {
    // StartUp comes first, and the transcript is replaced last, so that Output begins empty and
    // holds just what the tested line writes.
    StartUp(session);
    fake.clock.SetTime(TimeOfDay{hour, minute, second, 0});
    fake.console.transcript = Transcript();
  }
  // Runs the line; how long it took on the virtual clock.
  std::int64_t Timed(const std::string& line) {
    const std::int64_t start = fake.clock.NowMs();
    RunLine(line);
    return fake.clock.NowMs() - start;
  }
  bool TimedOut() const { return Output().find("Timed Out\n") != std::string::npos; }
};

// One bad character makes the whole word 0, so "12x" is not 12. Larger values wrap: 70000 - 65536
// is 4464, and "-$10" is 65536 - 16, or 65520.
TEST(ScriptNumber, SignDecimalAndHexadecimalModulo65536) {
  struct Case {
    const char* word;
    std::uint16_t value;
  } cases[] = {
      {"", 0},         {"0", 0},          {"1000", 1000},  {"+12", 12},     {"-1", 65535},
      {"$10", 16},     {"$ff", 255},      {"-$10", 65520}, {"65535", 65535}, {"65536", 0},
      {"70000", 4464}, {"$FFFF", 65535},  {"12x", 0},      {"x", 0},        {"$", 0},
      {"-", 0},        {"1.5", 0},        {"$G1", 0},      {"--1", 0},      {"123456789012", 6676},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptNumber(c.word), c.value) << c.word;
}

// In "aab" the second a fails against b and is thrown away, so the b that follows finds nothing
// begun. "aabab" still matches, because a fresh a and b come after the failure.
TEST(Input, MatchesTextWithTheRuleThatABreakingCharacterIsNotComparedAgain) {
  struct Case {
    const char* line;
    const char* arrives;
    bool times_out;
  } cases[] = {
      {"INPUT 10 login:", "Welcome\r\nlogin:", false},
      {"INPUT 10 login:", "LOGIN:", true},      // letter case counts
      {"INPUT 10  login:", "login:", true},     // the second blank belongs to the text
      {"INPUT 10  login:", "a login:", false},
      {"INPUT 5 ab", "aab", true},              // the second a breaks the match and is not compared again
      {"INPUT 5 ab", "xab", false},
      {"INPUT 5 ab", "aabab", false},
      {"INPUT 5 a b", "a b", false},
  };
  for (const Case& c : cases) {
    ScriptSession t;
    // The whole text arrives at 2000 ms, so a match must end at that very moment.
    t.fake.serial.Arrive(c.arrives, 2000);
    const std::int64_t took = t.Timed(c.line);
    EXPECT_EQ(t.TimedOut(), c.times_out) << c.line << " / " << c.arrives;
    if (!c.times_out) {
      EXPECT_EQ(took, 2000) << c.line << ": it ends when the text is complete";
    }
    // Every character received is echoed, control characters taking effect.
    std::string shown = c.arrives;
    // The transcript shows CR and LF together as one line end.
    if (std::string(c.arrives).find("\r\n") != std::string::npos) shown = "Welcome\nlogin:";
    // Position 0 allows "Timed Out" to follow the echo, but nothing to come before it.
    EXPECT_EQ(t.Output().find(shown), 0u) << c.line << "\n" << t.Output();
  }
}

// Waiting characters are read before the time is checked, so even a negative time-out can still
// match.
TEST(Input, CharactersAlreadyWaitingTakePartWhateverTheTimeOut) {
  for (const char* line : {"INPUT 10 ok", "INPUT 0 ok", "INPUT -5 ok"}) {
    ScriptSession t;
    t.fake.serial.Arrive("so ok");
    EXPECT_EQ(RingCount(t.session), 5);
    EXPECT_EQ(t.Timed(line), 0) << line;
    EXPECT_FALSE(t.TimedOut()) << line;
    EXPECT_EQ(RingCount(t.session), 0);
  }
}

// The wait ends one second after the number given: 10 gives 11000 ms, $10 is 16 and gives 17000. A
// word that is no number counts as 0 and waits 1000. 65535 is taken as -1, and -1 + 1 leaves no
// wait.
TEST(Input, TimeOutsOnTheMonotonicClock) {
  struct Case {
    const char* what;
    int hour, minute, second;
    const char* line;
    std::int64_t ends_after_ms;  // from a start on a whole second
  } cases[] = {
      {"within the hour", 12, 0, 0, "INPUT 10 never", 11000},
      {"across the hour", 10, 59, 50, "INPUT 20 never", 21000},  // at 11:00:11
      {"across midnight", 23, 59, 50, "INPUT 20 never", 21000},  // at 00:00:11
      {"an hour and more", 10, 59, 59, "INPUT 3600 never", 3601000},
      {"the longest", 0, 0, 0, "INPUT 32767 never", 32768000},
      {"a hexadecimal one", 12, 0, 0, "INPUT $10 never", 17000},
      {"not a number", 12, 0, 0, "INPUT soon never", 1000},
      {"zero", 12, 0, 0, "INPUT 0 never", 1000},
      {"negative", 12, 0, 0, "INPUT -1 never", 0},
      {"wrapping to negative", 12, 0, 0, "INPUT 65535 never", 0},
  };
  for (const Case& c : cases) {
    ScriptSession t(c.hour, c.minute, c.second);
    EXPECT_EQ(t.Timed(c.line), c.ends_after_ms) << c.what;
    EXPECT_EQ(t.Output(), "Timed Out\n") << c.what;
  }
  ScriptSession t(10, 59, 50);
  t.RunLine("INPUT 20 never");
  // Shows the same end on the wall clock: 10:59:50 plus 21 seconds is 11:00:11.
  const TimeOfDay at = t.fake.clock.Now();
  EXPECT_EQ(at.hour * 3600 + at.minute * 60 + at.second, 11 * 3600 + 11);
}

TEST(Input, TheWallClockGoingBackDoesNotStretchTheWait) {
  ScriptSession t(10, 0, 0);
  FakeClock& clock = t.fake.clock;
  // The hook already installed is kept and called first, so replacing it does not lose its work.
  auto deliver = clock.on_advance;
  clock.on_advance = [&] {
    deliver();
    // The hour test makes this happen once: after the step back the hour is 9, and it stays 9 for
    // the rest of the wait.
    if (clock.NowMs() >= 3000 && clock.Now().hour == 10) clock.SetTime(TimeOfDay{9, 0, 0, 0});
  };
  t.fake.serial.Arrive("x", 5000);  // a wake-up after the clock went back
  // Had the wait followed the wall clock, the hour set back would have been added to it.
  EXPECT_EQ(t.Timed("INPUT 10 never"), 11000);
  EXPECT_TRUE(t.TimedOut());
}

TEST(Input, AFloodThatNeverMatchesEndsAtTheTimeOut) {
  ScriptSession t;
  // A character every 10 ms for 100 s, faster than the wait ever finds the ring empty.
  for (int i = 0; i < 10000; ++i) t.fake.serial.Arrive("x", i * 10);
  // The time must also be checked while characters keep coming, or a steady stream would hold the
  // command for ever.
  const std::int64_t took = t.Timed("INPUT 5 login:");
  EXPECT_EQ(took, 6000);
  EXPECT_TRUE(t.TimedOut());
  // At one character per 10 ms, six seconds use up about 600 of the 10000.
  EXPECT_GT(t.fake.serial.arrivals.size(), 9000u) << "the rest of the flood waits for the next command";
}

// The blank after the number is a separator, so "INPUT 5 " has no text either. The ring is left
// alone: its three characters stay for a later command.
TEST(Input, WithoutTextReturnsAtOnceAndWritesNothing) {
  for (const char* line : {"INPUT 5", "INPUT 5 ", "INPUT"}) {
    ScriptSession t;
    t.fake.serial.Arrive("abc");
    EXPECT_EQ(t.Timed(line), 0) << line;
    EXPECT_EQ(t.Output(), "") << line;
    EXPECT_EQ(RingCount(t.session), 3) << line;
  }
}

TEST(Input, ALineThatCanBringNothingMoreEndsTheWaitAtOnce) {
  ScriptSession t;
  t.fake.serial.Arrive("lo");
  // What had arrived before the end is still read and echoed; then the wait stops at 0 ms instead
  // of 61000.
  t.fake.serial.state = LineState::Ended;
  EXPECT_EQ(t.Timed("INPUT 60 login:"), 0);
  // The message follows the echo directly, with no line break between them.
  EXPECT_EQ(t.Output(), "loTimed Out\n");
}

TEST(Input, ReceivedCharactersGoToTheLogSevenBit) {
  ScriptSession t;
  t.RunLine("LOG input.log");
  // 0xE8 without its top bit is 0x68, an h. The e is written as \x65 because a plain e would be
  // read as part of the hexadecimal escape before it.
  t.fake.serial.Arrive("\xE8\x65llo login:", 100);
  t.RunLine("INPUT 5 login:");
  // Ends the log before the file is read back.
  t.RunLine("LOG OFF");
  EXPECT_EQ(t.dir.Read("input.log"), "hello login:");
}

// One blank after the word is a separator, and all that follows is sent, the trailing blank
// included. 0xE1 loses its top bit and goes out as 0x61, an a.
TEST(Output, TildeIsACarriageReturnAndNothingIsWritten) {
  struct Case {
    const char* line;
    const char* sent;
  } cases[] = {
      {"OUTPUT ATDT123~", "ATDT123\r"}, {"OUTPUT", ""},           {"OUTPUT  two  blanks ", " two  blanks "},
      {"OUTPUT ~~x~", "\r\rx\r"},        {"O user~", "user\r"},  {"OUTPUT \xE1", "a"},  // seven bits on the line
  };
  for (const Case& c : cases) {
    ScriptSession t;
    // Drops anything sent during start-up, so the comparison covers this line alone.
    t.fake.serial.sent.clear();
    t.RunLine(c.line);
    EXPECT_EQ(t.fake.serial.sent, c.sent) << c.line;
    EXPECT_EQ(t.Output(), "") << c.line;
  }
}

// The number stays unsigned here, so -1 waits 65535 ms, whereas INPUT ends at once on it. Words
// after the number run as a command once the wait is over.
TEST(Pause, WaitsModulo65536AndLeavesTheRestToRun) {
  struct Case {
    const char* line;
    std::int64_t ms;
    const char* sent;
  } cases[] = {
      {"PAUSE 1000", 1000, ""},  {"PAUSE 500 OUTPUT x~", 500, "x\r"}, {"PAU 70000", 4464, ""},
      {"PAUSE -1", 65535, ""},   {"PAUSE $10", 16, ""},               {"PAUSE soon", 0, ""},
      {"PAUSE", 0, ""},
  };
  for (const Case& c : cases) {
    ScriptSession t;
    t.fake.serial.sent.clear();
    EXPECT_EQ(t.Timed(c.line), c.ms) << c.line;
    EXPECT_EQ(t.fake.serial.sent, c.sent) << c.line;
  }
}

// The wait neither reads nor echoes, so the three characters are there for a following INPUT.
TEST(Pause, LeavesWhatArrivesInTheRing) {
  ScriptSession t;
  t.fake.serial.Arrive("abc", 200);
  t.RunLine("PAUSE 1000");
  EXPECT_EQ(RingCount(t.session), 3);
  EXPECT_EQ(t.Output(), "");
}

// The rest of the line is text even when it is a command word, so STATUS is shown and not run. A
// second blank is kept, and an empty line still writes a line end.
TEST(Echo, WritesTheLineAsTyped) {
  struct Case {
    const char* line;
    const char* shown;
  } cases[] = {{"ECHO Hello World", "Hello World\n"}, {"ECHO", "\n"}, {"EC  two", " two\n"}, {"ECHO STATUS", "STATUS\n"}};
  for (const Case& c : cases) {
    ScriptSession t;
    t.RunLine(c.line);
    EXPECT_EQ(t.Output(), c.shown) << c.line;
  }
}

TEST(Clear, BringsUpTheModemThenRunsTheRest) {
  ScriptSession t;
  // Both signals start low, so finding them high shows that CLEAR raised them.
  t.fake.serial.dtr = t.fake.serial.rts = false;
  t.RunLine("CLEAR STATUS");
  EXPECT_TRUE(t.session.serial.Connected);
  EXPECT_TRUE(t.fake.serial.dtr && t.fake.serial.rts);
  const std::size_t done = t.Output().find("  Connection completed \n");
  ASSERT_NE(done, std::string::npos) << t.Output();
  // Searching from the completion message on proves that STATUS ran after it and not before.
  EXPECT_NE(t.Output().find("Baud", done), std::string::npos) << "the status screen follows\n" << t.Output();
}

// Time and bytes sent together tell which command a short word reached: "I 0 never" takes the 1000
// ms of an INPUT with time-out 0, and "O x" sends its text without waiting.
TEST(ScriptWords, AreReachedOnlyByWordsThatBeginNoCommand) {
  struct Case {
    const char* line;
    const char* sent;
    std::int64_t ms;
  } cases[] = {{"PAU 300", "", 300}, {"O x", "x", 0}, {"OUT x", "x", 0}, {"I 0 never", "", 1000}};
  for (const Case& c : cases) {
    ScriptSession t;
    t.fake.serial.sent.clear();
    EXPECT_EQ(t.Timed(c.line), c.ms) << c.line;
    EXPECT_EQ(t.fake.serial.sent, c.sent) << c.line;
  }
}

}  // namespace
