/*
 * Checks what ends a WaitFor call and at what moment, using a FakeSession whose keyboard, serial
 * line and clock the tests control. A test starts the session, sets up keys, line bytes or the
 * line state, then compares the result. Where timing matters, it also compares how far the fake
 * clock moved, so the expected times are exact.
 */
#include "machine/wait.h"

#include <gtest/gtest.h>

#include "fake_session.h"
#include "machine/keyboard.h"

namespace {

struct WaitCase {
  const char* what;
  bool line_mode;
  WaitRequest request;
  WaitOutcome outcome;
  std::int64_t ends_at_ms;
  // False only for the line character case: it accepts typed keys too, so the key at 300 ms would
  // end the wait before the character at 700 ms.
  bool key_scripted = true;
};

TEST(WaitFor, EndsOnWhatWasAskedFor) {
  // A key at 300 ms (unless told) and a line character at 700 ms.
  const WaitCase cases[] = {
      {"a typed key", false, {.keys = WaitKeys::Typed}, WaitOutcome::Key, 300},
      {"piped input is no key", true, {.keys = WaitKeys::Typed}, WaitOutcome::Ended, 0},
      {"piped bytes read as keys", true, {.keys = WaitKeys::Any}, WaitOutcome::Key, 300},
      {"a line character", false, {.line = true, .keys = WaitKeys::Typed, .seconds = 5},
       WaitOutcome::LineChar, 700, false},
      {"a limit in seconds", false, {.line = true, .seconds = 0}, WaitOutcome::TimedOut, 0},
      {"a limit in milliseconds", false, {.keys = WaitKeys::None, .ms = 200}, WaitOutcome::TimedOut, 200},
      {"no limit and nothing to wait for", false, {}, WaitOutcome::Ended, 0},
  };
  for (const WaitCase& c : cases) {
    // A fresh session for each case, so a key or line byte that one wait left unread cannot end
    // the next.
    FakeSession t;
    StartUp(t.session);
    t.fake.console.line_mode = c.line_mode;
    if (c.key_scripted) t.fake.console.PushKey({'k', 37}, 300);
    t.fake.serial.Arrive("L", 700);
    const std::int64_t start = t.fake.clock.NowMs();
    WaitResult got = WaitFor(t.session, c.request);
    EXPECT_EQ(got.outcome, c.outcome) << c.what;
    EXPECT_EQ(t.fake.clock.NowMs() - start, c.ends_at_ms) << c.what;
    if (c.outcome == WaitOutcome::Key) {
      EXPECT_EQ(got.key, (Key{'k', 37})) << c.what;
    }
    if (c.outcome == WaitOutcome::LineChar) {
      EXPECT_EQ(got.ch, 'L') << c.what;
    }
  }
}

TEST(WaitFor, KeptKeyComesFirstAndScreenIsPresentedOnce) {
  FakeSession t;
  StartUp(t.session);
  t.fake.console.line_mode = false;
  KeepKey(t.session, Key{'q', 16});
  WaitRequest keys{.keys = WaitKeys::Typed};
  // Read after StartUp, so that only presents made during the waits count.
  const int presents = t.fake.console.presents;
  EXPECT_EQ(WaitFor(t.session, keys).key, (Key{'q', 16}));
  EXPECT_EQ(t.fake.console.presents, presents);  // it never idled
  t.fake.console.PushKey({'z', 44}, 5000);
  WaitRequest line{.line = true, .keys = WaitKeys::Typed, .seconds = 60};
  EXPECT_EQ(WaitFor(t.session, line).key, (Key{'z', 44}));
  EXPECT_EQ(t.fake.console.presents, presents + 1);
}

TEST(WaitFor, LineThatCanBringNothingEndsTheWaitAtOnce) {
  FakeSession t;
  StartUp(t.session);
  t.fake.serial.state = LineState::Closed;
  const std::int64_t start = t.fake.clock.NowMs();
  WaitRequest line{.line = true, .seconds = 60};
  // Ended, not TimedOut: the 60 second limit plays no part once the line is closed.
  EXPECT_EQ(WaitFor(t.session, line).outcome, WaitOutcome::Ended);
  EXPECT_EQ(t.fake.clock.NowMs(), start);
}

}  // namespace
