#include "machine/keyboard_line.h"

#include "machine/keyboard.h"

namespace {

constexpr int kIdleMs = 250;

std::optional<Text> EditLine(Session& s, bool hidden) {
  Console& console = s.platform.console;
  std::string line;
  for (;;) {
    std::optional<Key> key = NextKey(s);
    if (!key) {
      if (console.Ended()) {
        s.InputEnded = true;
        return std::nullopt;
      }
      PresentScreen(s.screen);
      s.platform.clock.Idle(kIdleMs);
      continue;
    }
    if (key->ch == 13) break;
    if (key->ch == 8) {
      if (line.empty()) continue;
      line.pop_back();
      if (!hidden) WriteText(s.screen, "\b \b");
      continue;
    }
    if (key->ch == 0 || line.size() >= kKeyboardLineLength) continue;
    line += static_cast<char>(key->ch);
    if (!hidden) WriteChar(s.screen, key->ch);
  }
  WriteLine(s.screen);
  return Text(line);
}

}  // namespace

std::optional<Text> ReadKeyboardLine(Session& s, bool hidden) {
  Console& console = s.platform.console;
  if (!console.LineMode()) return EditLine(s, hidden);
  PresentScreen(s.screen);
  std::optional<std::string> line = console.ReadLine();
  if (!line) {
    s.InputEnded = true;
    return std::nullopt;
  }
  std::string_view typed = std::string_view(*line).substr(0, kKeyboardLineLength);
  if (!hidden) WriteText(s.screen, typed);
  WriteLine(s.screen);
  return Text(typed);
}
