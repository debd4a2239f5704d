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

void Transcript::RowChanged() {
  if (!at_line_start_) EndLine();
}

void Transcript::Cleared() {
  RowChanged();
  EndLine();
}

void Transcript::Finish() { RowChanged(); }
