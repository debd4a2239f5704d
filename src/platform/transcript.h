// Turns the stream of screen events into a plain transcript: text and line
// ends as written, a move to another row starts a new line, a clear writes a
// blank line, a scroll up ends a line as a line feed does. Shared by the
// piped console and the test console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Transcript {
 public:
  void Written(std::uint8_t ch);
  // Characters without controls on one row, as Written would take them one by one.
  void WrittenRun(const std::uint8_t* chars, std::size_t count);
  void RowChanged();
  void Cleared();
  // A region scrolled: up is the line feed of its bottom row, so the row that
  // leaves keeps its line, a blank one included; down only leaves the row.
  void Scrolled(bool up);
  // Ends an unfinished last line, so the transcript is whole lines.
  void Finish();

  std::string& text() { return text_; }
  const std::string& text() const { return text_; }

 private:
  void EndLine();
  std::string text_;
  bool at_line_start_ = true;
};
