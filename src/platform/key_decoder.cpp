#include "platform/key_decoder.h"

#include <cstring>
#include <string_view>

namespace {

// Rows of the PC keyboard and the scan code of their first key.
struct KeyRow {
  std::string_view plain, shifted;
  std::uint8_t first_scan;
};
constexpr KeyRow kRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 2},
    {"qwertyuiop[]", "QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
};

}  // namespace

std::uint8_t ScanCodeOf(std::uint8_t ch) {
  switch (ch) {
    case 27: return 1;
    case 8: case 127: return 14;
    case 9: return 15;
    case 13: case 10: return 28;
    case ' ': return 57;
    default: break;
  }
  if (ch >= 1 && ch <= 26) return ScanCodeOf(static_cast<std::uint8_t>('a' + ch - 1));
  for (const KeyRow& row : kRows) {
    std::size_t at = row.plain.find(static_cast<char>(ch));
    if (at == std::string_view::npos) at = row.shifted.find(static_cast<char>(ch));
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.first_scan + at);
  }
  return 0;
}

std::optional<Key> KeyDecoder::Next(bool more_may_follow) {
  if (pending_.empty()) return std::nullopt;
  std::uint8_t b = pending_.front();
  if (b == 27) return DecodeEscape(more_may_follow);
  pending_.pop_front();
  switch (b) {
    case 10: case 13: return Key{13, 28};
    case 127: case 8: return Key{8, 14};
    default: return Key{b, ScanCodeOf(b)};
  }
}

std::optional<Key> KeyDecoder::DecodeEscape(bool more_may_follow) {
  // Only a lone Esc so far; escape sequences of the host terminal are read
  // by the full-screen console.
  if (pending_.size() == 1 && more_may_follow) return std::nullopt;
  pending_.pop_front();
  return Key{27, 1};
}
