/*
 * Appends screen events to text_ as UTF-8 lines; at_line_start_, false once a glyph is written,
 * lets RowChanged end a line only if it holds something, so repeated row moves add no blank lines.
 */
#include "platform/transcript.h"

#include "platform/cp437.h"

void Transcript::EndLine() {
  text_ += '\n';
  at_line_start_ = true;
}

void Transcript::Written(std::uint8_t ch) {
  switch (ch) {
    case '\r':  // the line end is the LF; a lone CR only moves the cursor
      return;
    case '\n':
      EndLine();
      return;
    case '\b':
      text_ += '\b';
      return;
    default:
      AppendCp437Utf8(text_, ch);
      at_line_start_ = false;
  }
}

void Transcript::WrittenRun(const std::uint8_t* chars, std::size_t count) {
  std::size_t plain = 0;  // ASCII glyphs are their own UTF-8
  while (plain < count && chars[plain] >= 32 && chars[plain] < 127) ++plain;
  text_.append(reinterpret_cast<const char*>(chars), plain);
  if (plain > 0) at_line_start_ = false;
  for (std::size_t i = plain; i < count; ++i) Written(chars[i]);
}

void Transcript::RowChanged() {
  if (!at_line_start_) EndLine();
}

void Transcript::Scrolled(bool up) {
  if (up)
    EndLine();
  else
    RowChanged();
}

void Transcript::Cleared() {
  // With "ab" unfinished this gives "ab", its line end and one blank line; at a line start, only
  // the blank line.
  RowChanged();
  EndLine();
}

void Transcript::Finish() { RowChanged(); }
