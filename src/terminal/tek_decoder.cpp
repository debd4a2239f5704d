#include "terminal/tek_decoder.h"

#include <utility>

namespace {

constexpr std::uint8_t kBel = 7, kFf = 12, kSub = 26, kEsc = 27, kGs = 29, kUs = 31;

TekEvent AlphaChar(TekEntryState& e, std::uint8_t c) {
  TekEvent ev;
  if (c == kUs) return ev;
  bool ends = c == kEsc || c == kGs || c == kFf || c == kSub || c == kBel;
  if (!ends && e.text.size() < kTekTextCapacity) {
    e.text += static_cast<char>(c);
    return ev;
  }
  if (!e.text.empty()) {
    ev.has_text = true;
    ev.text_x = e.last_x;
    ev.text_y = e.last_y;
    ev.text = std::exchange(e.text, {});
  }
  e.pen_down = false;
  if (c == kGs) e.mode = TekMode::Graph;
  if (c == kEsc) e.mode = TekMode::Escape;
  ev.bell = c == kBel;
  return ev;  // FF, SUB and a character that found the text full are dropped
}

// A low X completes an address: a dark move after GS, else a vector from the last point.
void CompleteAddress(TekEntryState& e, TekEvent& ev) {
  int x = e.hi_x * 32 + e.lo_x;
  int y = 779 - (e.hi_y * 32 + e.lo_y);
  if (e.pen_down) {
    ev.has_vector = true;
    ev.from_x = e.last_x;
    ev.from_y = e.last_y;
    ev.to_x = x;
    ev.to_y = y;
  } else {
    e.pen_down = true;
  }
  e.last_x = x;
  e.last_y = y;
}

TekEvent GraphChar(TekEntryState& e, std::uint8_t c) {
  TekEvent ev;
  switch (c) {
    case kGs: e.pen_down = false; return ev;
    case kUs: e.mode = TekMode::Alpha; return ev;
    case kEsc: e.mode = TekMode::Escape; return ev;
    case kBel: ev.bell = true; return ev;
    default: break;
  }
  int bits = c & 0x1F;
  switch (c & 0x60) {
    case 0x20:  // a high byte: Y's, or X's after a low Y
      (e.lo_y_seen ? e.hi_x : e.hi_y) = bits;
      break;
    case 0x60:
      e.lo_y = bits;
      e.lo_y_seen = true;
      break;
    case 0x40:
      e.lo_x = bits;
      e.lo_y_seen = false;
      CompleteAddress(e, ev);
      break;
    default: break;  // other control characters
  }
  return ev;
}

}  // namespace

TekEntryState StartTekEntry(std::uint8_t first) {
  TekEntryState e;
  e.mode = first == kUs ? TekMode::Alpha : TekMode::Graph;
  return e;
}

TekEvent TekDecode(TekEntryState& e, std::uint8_t c) {
  switch (e.mode) {
    case TekMode::Alpha: return AlphaChar(e, c);
    case TekMode::Graph: return GraphChar(e, c);
    case TekMode::Escape: break;
  }
  TekEvent ev;
  ev.escape = true;
  return ev;
}
