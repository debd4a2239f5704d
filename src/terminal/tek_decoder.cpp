#include "terminal/tek_decoder.h"

#include <utility>

namespace {

constexpr std::uint8_t kBel = 7, kFf = 12, kSub = 26, kEsc = 27, kGs = 29, kUs = 31;

TekEvent AlphaChar(TekEntryState& e, std::uint8_t c) {
  TekEvent ev;
  if (c == kUs) return ev;
  bool ends = c == kEsc || c == kGs || c == kFf || c == kSub || c == kBel;
  if (!ends && e.Text.size() < kTekTextCapacity) {
    e.Text += static_cast<char>(c);
    return ev;
  }
  if (!e.Text.empty()) {
    ev.HasText = true;
    ev.TextX = e.LastX;
    ev.TextY = e.LastY;
    ev.Text = std::exchange(e.Text, {});
  }
  e.PenDown = false;
  if (c == kGs) e.Mode = TekMode::Graph;
  if (c == kEsc) e.Mode = TekMode::Escape;
  ev.Bell = c == kBel;
  return ev;  // FF, SUB and a character that found the text full are dropped
}

// A low X completes an address: a dark move after GS, else a vector from the last point.
void CompleteAddress(TekEntryState& e, TekEvent& ev) {
  int x = e.HiX * 32 + e.LoX;
  int y = 779 - (e.HiY * 32 + e.LoY);
  if (e.PenDown) {
    ev.HasVector = true;
    ev.FromX = e.LastX;
    ev.FromY = e.LastY;
    ev.ToX = x;
    ev.ToY = y;
  } else {
    e.PenDown = true;
  }
  e.LastX = x;
  e.LastY = y;
}

TekEvent GraphChar(TekEntryState& e, std::uint8_t c) {
  TekEvent ev;
  switch (c) {
    case kGs: e.PenDown = false; return ev;
    case kUs: e.Mode = TekMode::Alpha; return ev;
    case kEsc: e.Mode = TekMode::Escape; return ev;
    case kBel: ev.Bell = true; return ev;
    default: break;
  }
  int bits = c & 0x1F;
  switch (c & 0x60) {
    case 0x20:  // a high byte: Y's, or X's after a low Y
      (e.LoYSeen ? e.HiX : e.HiY) = bits;
      break;
    case 0x60:
      e.LoY = bits;
      e.LoYSeen = true;
      break;
    case 0x40:
      e.LoX = bits;
      e.LoYSeen = false;
      CompleteAddress(e, ev);
      break;
    default: break;  // other control characters
  }
  return ev;
}

}  // namespace

TekEntryState StartTekEntry(std::uint8_t first) {
  TekEntryState e;
  e.Mode = first == kUs ? TekMode::Alpha : TekMode::Graph;
  return e;
}

TekEvent TekDecode(TekEntryState& e, std::uint8_t c) {
  switch (e.Mode) {
    case TekMode::Alpha: return AlphaChar(e, c);
    case TekMode::Graph: return GraphChar(e, c);
    case TekMode::Escape: break;
  }
  TekEvent ev;
  ev.Escape = true;
  return ev;
}
