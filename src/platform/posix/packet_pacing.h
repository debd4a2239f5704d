// When the foreground looks at the line during a transfer, as it reads the
// line itself: the packet layer says once a packet what it wrote, what answer
// it awaits and what pause follows; the line is then not looked at before
// the answer can be whole, and that pause is slept in the same wait. A wait
// for a packet thus costs one wake-up when the peer keeps its pace. An answer
// later than foreseen costs one more: the line is then watched until it
// comes. What the line shows (its pace, how long the peer takes to answer)
// is learnt as it goes. Times are the monotonic clock's, in microseconds;
// the policy itself never reads a clock, so it is tested on given times.
#pragma once

#include <cstdint>

class PacketPacing {
 public:
  // The pace a line is taken to have at first, and its fastest: a character every us_per_char.
  explicit PacketPacing(double us_per_char);

  // The packet layer wrote a packet of sent characters at now; an answer of
  // about answer characters follows, and pause_us before its next packet.
  void Foresee(std::int64_t now, int sent, int answer, std::int64_t pause_us);
  // The header of the packet being read tells that chars are still to come,
  // of which waiting are already below the consumer (in the ring); 0: it is whole.
  void ExpectRest(std::int64_t now, int chars, int waiting);
  // A read at now brought got characters (0: none); woken: the line itself
  // ended the idle wait just before.
  void Read(std::int64_t now, int got, bool woken);
  // Whether the line is worth a look now: false while what is awaited is
  // foreseen on its way. A wake-up this little early counts as on time, the
  // margin taking it up.
  static constexpr std::int64_t kEarlyUs = 100;
  // Of a gather that ended before the rest had come, the time its characters
  // may have spent in the line's own buffers: a driver hands them over in bursts.
  static constexpr std::int64_t kHandOverUs = 1500;
  bool WorthALook(std::int64_t now) const { return plan_ < 0 || now + kEarlyUs >= plan_; }
  // The microseconds until the line is worth a look, -1 when it is now (the line is then watched).
  std::int64_t DueUs(std::int64_t now) const { return WorthALook(now) ? -1 : plan_ - now; }
  // Of a pause of pause_us before the next packet, what is still to be
  // waited at now: a wait that slept through it since the answer came does
  // not sleep it again. Asked once a pause.
  std::int64_t PauseLeft(std::int64_t now, std::int64_t pause_us);
  // The line was handed to another reader: nothing foreseen is known.
  void Forget();

  double UsPerChar() const { return us_per_char_; }
  // From the end of our packet on the line to the answer's first character,
  // as foreseen: the shorter of the last two seen, so that one slow answer
  // does not make the waits after it longer.
  std::int64_t AnswerDelayUs() const;

 private:
  std::int64_t CharsUs(int n) const { return static_cast<std::int64_t>(n * us_per_char_); }
  // A gather of the n characters still to come after the last read, or none when they can be there.
  void Gather(std::int64_t now, int n, std::int64_t longest_us);
  void LearnPace(std::int64_t now, int got);

  double us_per_char_;
  double fastest_;
  // The answer to the packet foreseen began at began.
  void SawDelay(std::int64_t began);

  struct Seen {
    std::int64_t after_write_us = 0;  // from the write of our packet to the answer's first character
    int sent = 0;                     // the characters of that packet
  };
  Seen last_, previous_;
  std::int64_t sent_at_ = -1;  // when the packet foreseen was written
  int sent_ = 0;
  int forecasts_ = 0;
  std::int64_t foreseen_ = -1;  // when the answer is foreseen whole
  std::int64_t began_ = -1;     // when it is taken to have begun
  std::int64_t whole_by_ = -1;  // when what the last read brought had come
  int held_ = 0;                // forecasts in a row that held: the answer was whole by then
  bool judged_ = false;         // this one's is known
  std::int64_t plan_ = -1;      // the line is not looked at before this; -1: no plan
  std::int64_t pause_us_ = 0;   // the part of the plan that is this side's own pause
  int gather_chars_ = 0;        // the characters a gather under way waits for; 0: the plan is no gather
  bool gather_certain_ = false; // they are sure to come, not only likely
  int answer_ = 0;              // characters foreseen of the answer
  int got_ = 0;                 // characters read since the forecast
  int rest_ = 0;                // characters of the packet begun still to come for certain
  std::int64_t sent_end_ = -1;  // when our packet is foreseen off the line; -1: no forecast
  std::int64_t last_read_ = -1; // when a read last brought characters
  std::int64_t served_ = -1;    // the pause before our next packet counts from here; -1: a whole one is due
};
