/*
 * Turns queued terminal bytes into PC keys, one key a call. Next takes a plain byte straight off
 * the front of the queue; at an Esc it asks DecodeEscape, which hands ESC [ on to DecodeCsi. Those
 * two only look at the queue and report a status and a length, and Next removes the bytes. An
 * unfinished sequence stays queued whole, so decoding starts again from its Esc on the next call.
 */
#include "platform/key_decoder.h"

#include <string_view>

#include "platform/pc_keys.h"

namespace {

struct FinalKey {
  std::uint8_t final;
  PcKeyName name;
};
// The last byte of CSI and SS3 sequences alike.
constexpr FinalKey kCursorFinals[] = {
    {'A', PcKeyName::Up},   {'B', PcKeyName::Down}, {'C', PcKeyName::Right},
    {'D', PcKeyName::Left}, {'H', PcKeyName::Home}, {'F', PcKeyName::End},
    {'P', PcKeyName::F1},   {'Q', PcKeyName::F2},   {'R', PcKeyName::F3},
    {'S', PcKeyName::F4},   {'Z', PcKeyName::BackTab},
};
// SS3 only: the keypad in application mode.
constexpr FinalKey kKeypadFinals[] = {
    {'p', PcKeyName::Kp0},     {'q', PcKeyName::Kp1},      {'r', PcKeyName::Kp2},
    {'s', PcKeyName::Kp3},     {'t', PcKeyName::Kp4},      {'u', PcKeyName::Kp5},
    {'v', PcKeyName::Kp6},     {'w', PcKeyName::Kp7},      {'x', PcKeyName::Kp8},
    {'y', PcKeyName::Kp9},     {'n', PcKeyName::KpDot},    {'k', PcKeyName::KpPlus},
    {'m', PcKeyName::KpMinus}, {'j', PcKeyName::KpStar},   {'o', PcKeyName::KpSlash},
    {'l', PcKeyName::KpComma}, {'M', PcKeyName::KpEnter},
};
// CSI n ~ (VT220, with the rxvt Home/End 7/8 and the old F1..F5 11..15).
struct TildeKey {
  int number;
  PcKeyName name;
};
constexpr TildeKey kTildeKeys[] = {
    {1, PcKeyName::Home},  {2, PcKeyName::Ins},   {3, PcKeyName::Del},   {4, PcKeyName::End},
    {5, PcKeyName::PgUp},  {6, PcKeyName::PgDn},  {7, PcKeyName::Home},  {8, PcKeyName::End},
    {11, PcKeyName::F1},   {12, PcKeyName::F2},   {13, PcKeyName::F3},   {14, PcKeyName::F4},
    {15, PcKeyName::F5},   {17, PcKeyName::F6},   {18, PcKeyName::F7},   {19, PcKeyName::F8},
    {20, PcKeyName::F9},   {21, PcKeyName::F10},  {23, PcKeyName::F11},  {24, PcKeyName::F12},
};

// The null pointer is cast to the entry's pointer type because both returns must deduce the same
// type, and a bare nullptr would not.
template <typename Table, typename Id>
const auto* Find(const Table& table, Id id) {
  for (const auto& entry : table)
    if (entry.final == id) return &entry;
  return static_cast<decltype(&table[0])>(nullptr);
}

const TildeKey* FindTilde(int number) {
  for (const TildeKey& t : kTildeKeys)
    if (t.number == number) return &t;
  return nullptr;
}

constexpr std::uint8_t kEsc = 27;

}  // namespace

std::optional<Key> KeyDecoder::Next(bool more_may_follow) {
  while (!pending_.empty()) {
    std::uint8_t b = pending_.front();
    if (b != kEsc) {
      pending_.pop_front();
      switch (b) {
        // Either line ending is Enter and either erase byte is Backspace, so callers see one
        // character for each key.
        case 10: case 13: return Key{13, 28};
        case 127: case 8: return Key{8, 14};
        default: return Key{b, ScanCodeOf(b)};
      }
    }
    Decoded d = DecodeEscape();
    if (d.status == Status::Incomplete) {
      if (more_may_follow) return std::nullopt;
      // Nothing more will come: what began like a sequence is Esc (or
      // Alt with the next byte) followed by ordinary keys.
      std::optional<Key> alt = pending_.size() > 1 ? AltKey(pending_[1]) : std::nullopt;
      // With ESC O waiting, AltKey accepts the O and Alt-O takes both bytes. With ESC [ 1 it
      // refuses the bracket, so Esc takes one byte and the bracket and the 1 follow as keys of
      // their own.
      d = alt ? Decoded{Status::Complete, 2, *alt} : Decoded{Status::Complete, 1, Key{27, 1}};
    }
    // The length is at least 1 here, so the loop moves on; after a dropped sequence it goes round
    // to the bytes behind it.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(d.length));
    if (d.status == Status::Complete) return d.key;
  }
  return std::nullopt;
}

KeyDecoder::Decoded KeyDecoder::DecodeEscape() const {
  if (pending_.size() < 2) return {Status::Incomplete};
  std::uint8_t b1 = pending_[1];
  if (b1 == '[') return DecodeCsi();
  if (b1 == 'O') {
    if (pending_.size() < 3) return {Status::Incomplete};
    std::uint8_t f = pending_[2];
    const FinalKey* k = Find(kCursorFinals, f);
    if (!k) k = Find(kKeypadFinals, f);
    // All three bytes go, or the last would turn up as a typed letter.
    if (!k) return {Status::Dropped, 3};
    return {Status::Complete, 3, PcKey(k->name)};
  }
  if (std::optional<Key> alt = AltKey(b1)) return {Status::Complete, 2, *alt};
  return {Status::Complete, 1, Key{27, 1}};
}

KeyDecoder::Decoded KeyDecoder::DecodeCsi() const {
  // The Linux console's F1..F5: ESC [ [ A..E
  if (pending_.size() > 2 && pending_[2] == '[') {
    // The second bracket is itself a possible final byte: without this branch the loop below would
    // drop three bytes and leave the letter to be typed.
    if (pending_.size() < 4) return {Status::Incomplete};
    std::uint8_t f = pending_[3];
    if (f < 'A' || f > 'E') return {Status::Dropped, 4};
    return {Status::Complete, 4, PcKey(FunctionKey(f - 'A' + 1))};
  }
  int params[2] = {0, 0};
  int count = 0;
  for (std::size_t i = 2; i < pending_.size(); ++i) {
    std::uint8_t b = pending_[i];
    if (b >= '0' && b <= '9') {
      // Parameters after the second are passed over, but their bytes still count towards the
      // length.
      if (count < 2) params[count] = params[count] * 10 + (b - '0');
      continue;
    }
    if (b == ';') {
      ++count;
      continue;
    }
    if (b >= 0x20 && b < 0x40) continue;  // other parameter and intermediate bytes
    // Just the Esc is taken. In ESC [ ESC [ A the inner Esc ends the attempt, and Esc, a bracket
    // and Up come out in turn.
    if (b < 0x40 || b > 0x7E) return {Status::Complete, 1, Key{27, 1}};  // not a sequence
    Decoded dropped{Status::Dropped, i + 1};
    // Without a semicolon params[1] is still 0, and 0 - 1 has all bits set, which would read as
    // Ctrl. ESC [ 1 ; 5 C gives 5, hence Ctrl-Right with scan code 116 and length 6.
    PcModifier mod = count >= 1 ? ModifierFromParameter(params[1]) : PcModifier::None;
    if (b == '~') {
      const TildeKey* t = FindTilde(params[0]);
      return t ? Decoded{Status::Complete, i + 1, PcKey(t->name, mod)} : dropped;
    }
    const FinalKey* k = Find(kCursorFinals, b);
    return k ? Decoded{Status::Complete, i + 1, PcKey(k->name, mod)} : dropped;
  }
  return {Status::Incomplete};
}
