// The one wait of the program: for a line character, a key, a time limit or
// the end of input, whichever comes first. Every loop that has nothing to do
// until the user or the line acts waits here; how it sleeps is its own affair.
#pragma once

#include <cstdint>

#include "machine/machine.h"

enum class WaitOutcome { LineChar, Key, TimedOut, Ended, Room, Interrupted };

// Which keys end a wait. Piped input holds the lines of later prompts, so
// Typed takes none from it; Any reads a piped console's bytes as keys too.
enum class WaitKeys { None, Typed, Any };

struct WaitRequest {
  bool line = false;       // a line character ends the wait
  bool eight_bit = false;  // it keeps its top bit
  WaitKeys keys = WaitKeys::None;
  // A limit in changes of the clock's seconds value: the wait ends after
  // `seconds` changes, between seconds - 1 and seconds seconds; 0 ends at the
  // first poll that finds nothing. Negative: none.
  int seconds = -1;
  int ms = -1;  // a limit in milliseconds instead; negative: none
  bool room = false;    // the line able to take more ends the wait (Room)
  bool ctrl_c = false;  // a Ctrl-C ends it (Interrupted), whatever keys it takes
  // The packet layer's wait: the waiting thread may read the line itself
  // (SerialLine::ReadInWaits).
  bool packet = false;
};

struct WaitResult {
  WaitOutcome outcome = WaitOutcome::TimedOut;
  std::uint8_t ch = 0;  // the line character
  Key key{};            // the key, a kept one first
};

// Ends with Ended when the line can deliver nothing more, when a wait for
// keys alone finds the console ended, at once when nothing asked for could
// end it, and whenever the user's terminal has hung up (Interrupted for a
// wait that looks for Ctrl-C). The screen is presented once, before the first idle. A
// Ctrl-C is looked for only when nothing else has come, so a flood of line
// characters is not slowed by it.
WaitResult WaitFor(Machine& s, const WaitRequest& r);
