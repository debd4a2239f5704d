/*
 * Feeds keys to the line editor through a fake console and checks the line it returns, the screen
 * cells and the output transcript. Keys are written in a short notation, queued with a due time
 * and used up one line at a time, so keys left over from one read serve the next. A session keeps
 * its screen and its earlier lines between reads, which the recall and Ctrl-C tests depend on. The
 * last tests run the whole command loop to see how it takes a dropped line and the end of input.
 */
#include "machine/keyboard_line.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_session.h"
#include "platform/pc_keys.h"

namespace {

struct NamedKey {
  const char* name;
  Key key;
};
// Each key is a character and a scan code. L and KP4 share scan code 75; only the character, 0 or
// '4', tells the cursor key from the digit.
const NamedKey kNamedKeys[] = {
    {"L", {0, 75}},   {"R", {0, 77}},    {"H", {0, 71}},   {"E", {0, 79}},
    {"UP", {0, 72}},  {"DN", {0, 80}},   {"DEL", {0, 83}}, {"BS", {8, 14}},
    {"U", {21, 22}},  {"C", {3, 46}},    {"D", {4, 32}},   {"ESC", {27, 1}},
    {"F1", {0, 59}},  {"KP4", {'4', 75}},
};

// Keys in a short notation: plain characters, "\r" for Enter, and {NAME}.
void PushKeys(FakeConsole& console, const std::string& keys, std::int64_t at_ms = 0) {
  // A '{' always opens a name, so that character cannot itself be typed with this notation. All
  // keys of one call fall due at the same time.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '{') {
      std::size_t end = keys.find('}', i);
      std::string name = keys.substr(i + 1, end - i - 1);
      const NamedKey* found = nullptr;
      for (const NamedKey& k : kNamedKeys)
        if (name == k.name) found = &k;
      // A failed ASSERT leaves only this function; the calling test goes on with the keys queued
      // so far.
      ASSERT_NE(found, nullptr) << name;
      console.PushKey(found->key, at_ms);
      i = end;
    } else {
      std::uint8_t ch = static_cast<std::uint8_t>(keys[i]);
      console.PushKey(Key{ch, ScanCodeOf(ch)}, at_ms);
    }
  }
}

struct EditorSession : FakeSession {
  // With line mode off the console supplies single keys, which the editor needs, instead of
  // finished lines.
  EditorSession() { fake.console.line_mode = false; }
  std::optional<Text> Prompt(const std::string& keys, bool hidden = false) {
    Write(session, "ZV-Kermit>");
    PushKeys(fake.console, keys);
    return ReadKeyboardLine(session, hidden);
  }
};

// The text may have at most 80 characters, because the subtraction is unsigned.
std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// The first line of a transcript as a terminal shows it: Backspace moves
// back, later characters overwrite earlier ones.
std::string Rendered(const std::string& transcript) {
  std::string shown;
  std::size_t col = 0;
  for (char c : transcript.substr(0, transcript.find('\n'))) {
    if (c == '\b') {
      // The comparison yields 0 or 1, so a Backspace in column 0 stays there.
      col -= col > 0;
      continue;
    }
    if (col == shown.size()) shown += c;
    else shown[col] = c;
    ++col;
  }
  // Erased characters leave blanks, which are cut here: "abc\b \b" becomes "ab " and then "ab". If
  // only blanks remain, npos + 1 is 0 and the result is empty.
  return shown.substr(0, shown.find_last_not_of(' ') + 1);
}

struct EditCase {
  const char* keys;
  const char* line;
  friend void PrintTo(const EditCase& c, std::ostream* os) { *os << testing::PrintToString(c.keys); }
};

class LineEditing : public testing::TestWithParam<EditCase> {};

TEST_P(LineEditing, GivesTheLineAndShowsItInPlace) {
  EditorSession t;
  std::optional<Text> line = t.Prompt(GetParam().keys);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->str(), GetParam().line);
  EXPECT_EQ(t.Row(1), Padded(std::string("ZV-Kermit>") + GetParam().line));
  EXPECT_EQ(t.session.screen.col, 1);  // Enter ends the line
  EXPECT_EQ(t.session.screen.row, 2);
  // Driven like a terminal, so a transcript console shows the line right too.
  EXPECT_EQ(Rendered(t.Output()), std::string("ZV-Kermit>") + GetParam().line)
      << testing::PrintToString(t.Output());
}

// Keys with nothing to act on must do no harm. In "ab{H}{BS}{L}{E}c{DEL}" the Backspace and Left
// at the start and the Delete at the end change nothing, which leaves "abc". Esc, F1 and Tab add
// nothing to the line either.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditing,
    testing::Values(EditCase{"abc\r", "abc"}, EditCase{"abc{L}{L}X\r", "aXbc"},
                    EditCase{"abcd{H}{DEL}{DEL}\r", "cd"}, EditCase{"abcd{L}{BS}{BS}\r", "ad"},
                    EditCase{"ab{H}{BS}{L}{E}c{DEL}\r", "abc"},
                    EditCase{"abc{H}{R}{R}{R}{R}X\r", "abcX"},
                    EditCase{"hello there{U}bye\r", "bye"},
                    EditCase{"a{ESC}{F1}\tb{KP4}\r", "ab4"}));

TEST(LineEditor, KeepsAtMost126Characters) {
  EditorSession t;
  // The last four x are refused, and so is the y typed at the start: a full line takes no
  // insertion and pushes no character off its end. The prompt's 10 characters leave 70 x for row 1
  // and 56 for row 2.
  std::optional<Text> line = t.Prompt(std::string(130, 'x') + "{H}y\r");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->str(), std::string(126, 'x'));
  EXPECT_EQ(t.Row(1), "ZV-Kermit>" + std::string(70, 'x'));
  EXPECT_EQ(t.Row(2), Padded(std::string(56, 'x')));
}

TEST(LineEditor, FollowsTheLineWhenItScrollsTheWindow) {
  EditorSession t;
  // Prompt and text make 85 characters, so the line wraps at the bottom row and scrolls up once
  // while being typed. Enter scrolls it once more, which puts it on rows 23 and 24. Home and End
  // must still find its start and end after the first scroll.
  GotoXY(t.session.screen, 1, 25);
  std::string typed(75, 'a');
  std::optional<Text> line = t.Prompt(typed + "{H}X{E}{BS}\r");
  ASSERT_TRUE(line);
  std::string want = "X" + typed.substr(0, 74);
  EXPECT_EQ(line->str(), want);
  EXPECT_EQ(t.Row(23), "ZV-Kermit>" + want.substr(0, 70));
  EXPECT_EQ(t.Row(24), Padded(want.substr(70)));
  EXPECT_EQ(t.Row(25), Padded(""));
  EXPECT_EQ(t.session.screen.row, 25);
}

TEST(LineEditor, UpAndDownWalkEarlierLinesButNeverHiddenOnes) {
  EditorSession t;
  struct Step {
    const char* keys;
    bool hidden;
    const char* line;
  };
  // The steps share one history, so their order matters. By the last step it holds one, two,
  // draft, one, x: the first Up gives "x" and the second "one". Had the hidden "secret" been kept,
  // the second Up would stop at "x".
  const Step steps[] = {
      {"one\r", false, "one"},
      {"two\r", false, "two"},
      {"dra{UP}{UP}{DN}{DN}ft\r", false, "draft"},  // the new line comes back
      {"{UP}{UP}{UP}{UP}\r", false, "one"},          // no further than the oldest
      {"x{DN}\r", false, "x"},
      {"secret{UP}\r", true, "secret"},
      {"{UP}{UP}\r", false, "one"},
  };
  for (const Step& step : steps) {
    std::optional<Text> line = t.Prompt(step.keys, step.hidden);
    ASSERT_TRUE(line) << step.keys;
    EXPECT_EQ(line->str(), step.line) << step.keys;
  }
  // Recalling "one" over the longer "x" line left nothing behind... and the
  // hidden answer never reached the screen.
  EXPECT_EQ(t.Row(7), Padded("ZV-Kermit>one"));
  EXPECT_EQ(t.Row(6), Padded("ZV-Kermit>"));
}

TEST(LineEditor, ShowsTheLineWhileWaitingAndEndsWithTheKeyboard) {
  EditorSession t;
  Write(t.session, "ZV-Kermit>");
  PushKeys(t.fake.console, "ab");
  // The second of idle time before this key makes the editor present the screen while it waits. No
  // Enter follows, so the read ends with no line and input_ended set.
  PushKeys(t.fake.console, "{L}", 1000);
  EXPECT_FALSE(ReadKeyboardLine(t.session));
  EXPECT_TRUE(t.session.input_ended);
  EXPECT_GT(t.fake.console.presents, 0);
  std::string shown;
  for (int c = 1; c <= 12; ++c) shown += static_cast<char>(t.fake.console.shown[c - 1].ch);
  EXPECT_EQ(shown, "ZV-Kermit>ab");
}

TEST(LineEditor, CtrlCDropsTheLineAndTheKeyboardStays) {
  EditorSession t;
  // Three reads share these keys. Up finds nothing, since the dropped FOO was not kept, so STA
  // stays as typed. The last read returns an empty line, which is not the same as no line.
  PushKeys(t.fake.console, "FOO{C}STA{UP}{C}\r");
  EXPECT_FALSE(ReadKeyboardLine(t.session));
  EXPECT_FALSE(t.session.input_ended);
  EXPECT_EQ(t.Row(1), Padded("FOO^C"));
  EXPECT_EQ(t.session.screen.row, 2);
  EXPECT_FALSE(ReadKeyboardLine(t.session));
  EXPECT_EQ(t.Row(2), Padded("STA^C"));  // a dropped line is no line to recall
  std::optional<Text> line = ReadKeyboardLine(t.session);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->str(), "");
}

TEST(LineEditor, AtThePromptCtrlCGivesANewPromptAndCtrlDOnAnEmptyLineQuits) {
  EditorSession t;
  // Ctrl-D only ends an empty line; on a typed one it does nothing.
  PushKeys(t.fake.console, "FOO{C}AB{D}C\r{D}QUIT\r");
  // Both Ctrl-C and the end of input give no line; input_ended is what separates a new prompt from
  // leaving the loop.
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.session.input_ended);
  const std::string& out = t.Output();
  EXPECT_NE(out.find("ZV-Kermit>FOO^C\nZV-Kermit>ABC\nInvalid Command >>>>>  ABC <<<<<\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("FOO <<<<<"), std::string::npos);
  EXPECT_NE(out.find(" G O O D - B Y E "), std::string::npos);
  // The five keys are QUIT and its Enter.
  EXPECT_EQ(t.fake.console.keys.size(), 5u);  // nothing after Ctrl-D was read
}

TEST(LineEditor, CtrlCAtACommandsOwnPromptCancelsThatCommand) {
  EditorSession t;
  // After Ctrl-C the command loop itself must read QUIT. If SEND were still asking, it would be
  // taken as a file name.
  PushKeys(t.fake.console, "SEND\rFOO.TXT{C}QUIT\r");
  EXPECT_EQ(t.Run(), 0);
  const std::string& out = t.Output();
  EXPECT_NE(out.find("ZV-Kermit>SEND\n Enter name of file to be sent >FOO.TXT^C\nZV-Kermit>QUIT\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(t.fake.serial.sent, "");  // nothing went to the line
}

}  // namespace
