#include "platform/posix/packet_pacing.h"

#include <algorithm>

namespace {

constexpr double kSlowestUsPerChar = 1e6 / 5.0;  // 50 bits a second
// The answer is looked for this much after it is foreseen whole: the time a
// wake-up takes. An answer a little later than foreseen is still whole when
// the pause after it ends, which is then that much shorter.
constexpr std::int64_t kMarginUs = 200;
// A watched answer whole by this long after its forecast counts as on time:
// the gather that found it woke a little late.
constexpr std::int64_t kOnTimeUs = 1000;
// An answer found whole when foreseen says only that it was not later: one
// in so many is watched for instead, to see whether the peer answers sooner.
constexpr int kWatchEvery = 32;
// A packet of the length of the last one is gathered for this long at most
// before the line is watched again: a shorter one is late by no more.
constexpr std::int64_t kLikelyGatherUs = 50000;
// A gather longer than this aims short of the end: what it finds then shows
// the pace well, and the rest comes in a short gather more instead of late.
constexpr std::int64_t kExactGatherUs = 20000;

}  // namespace

PacketPacing::PacketPacing(double us_per_char) : us_per_char_(us_per_char), fastest_(us_per_char) {}

void PacketPacing::Foresee(std::int64_t now, int sent, int answer, std::int64_t pause_us) {
  sent_at_ = now;
  sent_ = sent;
  sent_end_ = now + CharsUs(sent);
  answer_ = std::max(answer, 0);
  got_ = rest_ = gather_chars_ = 0;
  pause_us_ = std::max<std::int64_t>(pause_us, 0);
  served_ = -1;
  judged_ = false;
  // Whole when its last character has come, n - 1 after its first.
  foreseen_ = sent_end_ + AnswerDelayUs() + CharsUs(std::max(answer_ - 1, 0)) + kMarginUs;
  // Answers are watched for until two in a row were whole when foreseen,
  // and a long one always: it may be shorter (the end of a file), and is
  // then late by no more than a gather of the likely length.
  const bool watch = held_ < 2 || ++forecasts_ % kWatchEvery == 0 || CharsUs(answer_) > kLikelyGatherUs;
  plan_ = watch ? -1 : foreseen_ + pause_us_;
}

void PacketPacing::SawDelay(std::int64_t began) {
  previous_ = last_;
  last_ = Seen{began - sent_at_, sent_};
}

std::int64_t PacketPacing::AnswerDelayUs() const {
  // At the pace as now known: for packets of one length its errors cancel out.
  // Below 0 where the line hands over a character as it starts: our last one
  // is then through a character's time sooner.
  const auto delay = [this](const Seen& s) { return std::max(s.after_write_us - CharsUs(s.sent), -CharsUs(s.sent)); };
  return std::min(delay(last_), delay(previous_));
}

void PacketPacing::ExpectRest(std::int64_t now, int chars, int waiting) {
  if (chars == 0 && sent_end_ >= 0 && !judged_) {
    // The answer is whole: was it when foreseen? One slept through was, if
    // nothing of it came after; one watched for, if it was read by then and
    // the watch's own lateness.
    judged_ = true;
    held_ = served_ >= 0 || whole_by_ <= foreseen_ + kOnTimeUs ? held_ + 1 : 0;
  }
  rest_ = std::max(chars - waiting, 0);
  // What is certain takes the place of a gather for what was likely.
  if (WorthALook(now) || gather_chars_ > 0) Gather(now, rest_, -1);
}

void PacketPacing::Gather(std::int64_t now, int n, std::int64_t longest_us) {
  plan_ = -1;
  gather_chars_ = 0;
  if (n <= 0 || last_read_ < 0) return;
  std::int64_t wait = CharsUs(n);
  gather_certain_ = longest_us < 0;
  if (!gather_certain_) wait = std::min(wait, longest_us);
  if (wait > kExactGatherUs) wait = wait * 97 / 100;
  if (last_read_ + wait <= now + kEarlyUs) return;
  plan_ = last_read_ + wait;
  pause_us_ = 0;
  gather_chars_ = n;
}

void PacketPacing::LearnPace(std::int64_t now, int got) {
  // A gather that found all it waited for may have waited too long: the line
  // is at least as fast as what came, and it drifts a little faster, never
  // beyond its speed. One that ended before the next character had come
  // shows the line no faster than that, but for the time the line's own
  // buffers may still have held it.
  const double span = static_cast<double>(now - last_read_);
  if (got >= gather_chars_) {
    us_per_char_ = std::max(std::min(us_per_char_ * 0.998, span / got), fastest_);
    return;
  }
  const double no_faster = (span - kHandOverUs) / (got + 1);
  if (no_faster > us_per_char_) us_per_char_ = std::min(no_faster, kSlowestUsPerChar);
}

void PacketPacing::Read(std::int64_t now, int got, bool woken) {
  const bool planned = plan_ >= 0 && WorthALook(now);
  if (got <= 0) {
    // Nothing when it was foreseen: the line is watched until it comes.
    if (planned) {
      plan_ = -1;
      gather_chars_ = 0;
    }
    return;
  }
  // Only what had to come measures the pace: a packet shorter than the last
  // one ends a gather early without the line being slow.
  if (planned && gather_chars_ > 0 && gather_certain_) LearnPace(now, got);
  if (sent_end_ >= 0 && got_ == 0) {
    // The answer's first characters. Found when foreseen, it came no later
    // (how much sooner is not known); waking the line's watch, or found
    // later, it shows when it began.
    began_ = now - CharsUs(woken ? got - 1 : got);
    if (planned && gather_chars_ == 0) {
      served_ = plan_ - pause_us_;
    } else {
      SawDelay(began_);
    }
  } else if (sent_end_ >= 0 && served_ >= 0) {
    // More of it after it was taken to be whole: it was still coming, and
    // is paused after in full.
    served_ = -1;
    began_ = now - CharsUs(got_ + got);
    SawDelay(began_);
  }
  // A gather that found what it waited for had it by its end, the wake-up's lateness aside.
  whole_by_ = planned && gather_chars_ > 0 && got >= gather_chars_ ? std::min(now, plan_) : now;
  got_ += got;
  rest_ = std::max(rest_ - got, 0);
  last_read_ = now;
  if (rest_ > 0) {
    Gather(now, rest_, -1);
  } else {
    Gather(now, answer_ - got_, kLikelyGatherUs);
  }
}

std::int64_t PacketPacing::PauseLeft(std::int64_t now, std::int64_t pause_us) {
  const std::int64_t left = served_ < 0 ? pause_us : std::max<std::int64_t>(served_ + pause_us - now, 0);
  served_ = -1;
  return left;
}

void PacketPacing::Forget() {
  plan_ = sent_end_ = served_ = -1;
  got_ = rest_ = gather_chars_ = answer_ = 0;
}
