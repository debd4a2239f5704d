#include "machine/keyboard_line.h"

#include <algorithm>
#include <string>

#include "machine/keyboard.h"
#include "machine/wait.h"

namespace {

constexpr std::uint8_t kEnter = 13, kBackspace = 8, kCtrlU = 21, kCtrlC = 3, kCtrlD = 4;
constexpr std::uint8_t kScanHome = 71, kScanUp = 72, kScanLeft = 75, kScanRight = 77,
                       kScanEnd = 79, kScanDown = 80, kScanDel = 83;

// The line being typed and where it stands on the screen. It starts at the
// cursor as the prompt left it and may run on over the following rows.
class LineEditor {
 public:
  LineEditor(Screen& screen, bool hidden)
      : screen_(screen), hidden_(hidden), start_col_(screen.col), start_row_(screen.row) {}

  const std::string& line() const { return line_; }

  // Keys that are no editing keys are ignored.
  void Apply(Key key, const std::vector<Text>& history);
  // Leaves the cursor after the line, ready for what follows it.
  void Finish() { MoveTo(line_.size()); }

 private:
  void Replace(std::string text) {
    line_ = std::move(text);
    pos_ = line_.size();
  }
  int Width() const { return screen_.right - screen_.left + 1; }
  int RowOf(std::size_t i) const {
    return start_row_ + (start_col_ - screen_.left + static_cast<int>(i)) / Width();
  }
  void Write(std::string_view text);
  void MoveTo(std::size_t i);
  void Redraw();

  Screen& screen_;
  bool hidden_;
  int start_col_, start_row_;  // absolute
  std::string line_;
  std::size_t pos_ = 0;       // the cursor, as an index into line_
  std::string shown_;         // the line as the screen has it
  std::size_t at_ = 0;        // where the screen's cursor is, as an index
  std::size_t recalled_ = 0;  // history entries stepped back (0: the new line)
  std::string draft_;         // the new line, kept while browsing the history
};

void LineEditor::Write(std::string_view text) {
  WriteText(screen_, text);
  at_ += text.size();
  // Running past the bottom scrolled the window: the line moved up with it.
  int expected_row = RowOf(at_);
  if (screen_.row < expected_row) start_row_ -= expected_row - screen_.row;
}

// Back with Backspace within a row and forward by writing what is there, as
// a terminal would be driven, so a transcript of the screen shows the line
// right too; across rows the cursor is placed.
void LineEditor::MoveTo(std::size_t i) {
  if (hidden_ || i == at_) return;
  if (i < at_ && RowOf(i) == RowOf(at_)) {
    for (; at_ > i; --at_) WriteChar(screen_, 8);
  } else if (i > at_ && i <= shown_.size()) {
    Write(std::string_view(shown_).substr(at_, i - at_));
  } else {
    int offset = start_col_ - screen_.left + static_cast<int>(i);
    GotoXY(screen_, offset % Width() + 1, RowOf(i) - screen_.top + 1);
    at_ = i;
  }
}

// Rewrites the line from its first change on.
void LineEditor::Redraw() {
  if (hidden_) return;
  std::size_t first = 0;
  while (first < line_.size() && first < shown_.size() && line_[first] == shown_[first]) ++first;
  std::string text = line_;
  text.resize(std::max(line_.size(), shown_.size()), ' ');  // blanks over a longer old line
  MoveTo(first);
  Write(std::string_view(text).substr(first));
  shown_ = line_;
  MoveTo(pos_);
}

void LineEditor::Apply(Key key, const std::vector<Text>& history) {
  if (key.ch == kBackspace) {
    if (pos_ == 0) return;
    line_.erase(--pos_, 1);
  } else if (key.ch == kCtrlU) {
    line_.clear();
    pos_ = 0;
  } else if (key.ch >= 32 && key.ch != 127) {
    if (line_.size() >= kKeyboardLineLength) return;
    line_.insert(pos_++, 1, static_cast<char>(key.ch));
  } else if (key.ch != 0) {
    return;
  } else {
    switch (key.scan) {
      case kScanLeft: pos_ -= pos_ > 0; break;
      case kScanRight: pos_ += pos_ < line_.size(); break;
      case kScanHome: pos_ = 0; break;
      case kScanEnd: pos_ = line_.size(); break;
      case kScanDel:
        if (pos_ < line_.size()) line_.erase(pos_, 1);
        break;
      case kScanUp:
        if (hidden_ || recalled_ >= history.size()) return;
        if (recalled_ == 0) draft_ = line_;
        ++recalled_;
        Replace(history[history.size() - recalled_].str());
        break;
      case kScanDown:
        if (recalled_ == 0) return;
        --recalled_;
        Replace(recalled_ == 0 ? draft_ : history[history.size() - recalled_].str());
        break;
      default: return;
    }
  }
  Redraw();
}

void Remember(std::vector<Text>& history, const std::string& line) {
  if (line.empty() || (!history.empty() && history.back() == line)) return;
  history.emplace_back(line);
  if (history.size() > kLineHistoryLength) history.erase(history.begin());
}

std::optional<Text> EditLine(Machine& s, bool hidden) {
  LineEditor editor(s.screen, hidden);
  WaitRequest keys;
  keys.keys = WaitKeys::Typed;
  for (;;) {
    WaitResult got = WaitFor(s, keys);
    if (got.outcome != WaitOutcome::Key) {
      s.input_ended = true;
      return std::nullopt;
    }
    const Key key = got.key;
    if (key.ch == kEnter) break;
    if (key.ch == kCtrlC) {  // as in a shell: the line is dropped, the keyboard stays
      editor.Finish();
      WriteLine(s.screen, "^C");
      return std::nullopt;
    }
    if (key.ch == kCtrlD && editor.line().empty()) {  // the end of input
      WriteLine(s.screen);
      s.input_ended = true;
      return std::nullopt;
    }
    editor.Apply(key, s.line_history);
  }
  editor.Finish();
  WriteLine(s.screen);
  if (!hidden) Remember(s.line_history, editor.line());
  return Text(editor.line());
}

}  // namespace

std::optional<Text> ReadKeyboardLine(Machine& s, bool hidden) {
  if (s.input_ended) return std::nullopt;
  Console& console = s.platform.console;
  if (!console.LineMode()) return EditLine(s, hidden);
  PresentScreen(s.screen);
  std::optional<std::string> line = console.ReadLine();
  if (!line) {
    s.input_ended = true;
    return std::nullopt;
  }
  std::string_view typed = std::string_view(*line).substr(0, kKeyboardLineLength);
  if (!hidden) WriteText(s.screen, typed);
  WriteLine(s.screen);
  return Text(typed);
}
