/*
 * Lays out names in columns and waits for keys on behalf of the file commands. NameColumns keeps a
 * logical position, col_ and row_, apart from shown_row_, the row the cursor has reached; Add
 * picks the slot and Place brings the cursor there before the name is written.
 */
#include "localcmd/listing.h"

#include <algorithm>

#include "machine/keyboard.h"
#include "machine/wait.h"

namespace {

constexpr int kColumnWidth = 20;
constexpr int kLastColumn = 61;
constexpr std::size_t kWidestName = 79;  // one row, and the cursor stays on it

}  // namespace

std::string RightAligned(std::string_view text, std::size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), ' ');
  out += text;
  return out;
}

std::string RightAligned(std::int64_t number, std::size_t width) {
  return RightAligned(std::to_string(number), width);
}

void NameColumns::Place() {
  const int height = screen_.bottom - screen_.top + 1;
  while (shown_row_ < row_) {
    if (shown_row_ < height) {
      GotoXY(screen_, 1, shown_row_ + 1);
    } else {
      WriteLine(screen_);  // on the bottom row: scrolls the window up
    }
    ++shown_row_;
  }
  // Blanks rather than a cursor move keep a transcript's names apart; the
  // cells are blank already.
  int x = WhereX(screen_);
  if (x <= col_) {
    WriteText(screen_, std::string(static_cast<std::size_t>(col_ - x), ' '));
  } else {
    // Only reached with the cursor right of the slot; min keeps the target inside the window once
    // row_ has counted past its height.
    GotoXY(screen_, col_, std::min(row_, height));
  }
}

void NameColumns::Add(std::string_view name) {
  name = name.substr(0, kWidestName);
  // A name of 19 characters takes one slot, one of 20 takes two, so a blank always follows it.
  const int slots = std::min(4, static_cast<int>(name.size()) / kColumnWidth + 1);
  if (col_ != 1 && col_ + slots * kColumnWidth - 1 > kScreenColumns) {
    ++row_;
    col_ = 1;
  }
  Place();
  WriteText(screen_, name);
  col_ += slots * kColumnWidth;
  // Only the counters move on here; the window scrolls when another name comes, not after a full
  // last row.
  if (col_ > kLastColumn) {
    ++row_;
    col_ = 1;
  }
}

std::optional<Key> WaitForKey(Machine& s) {
  WaitRequest r;
  r.keys = WaitKeys::Typed;
  WaitResult got = WaitFor(s, r);
  if (got.outcome != WaitOutcome::Key) return std::nullopt;
  return got.key;
}

void WaitForKeyLeavingIt(Machine& s) {
  if (std::optional<Key> key = WaitForKey(s)) KeepKey(s, *key);
}
