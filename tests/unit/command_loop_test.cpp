/*
 * Runs the command loop on a fake session: lines are queued with Type, Run plays the whole program
 * through to its farewell, and the transcript is then compared line by line. With the two start-up
 * lines cut off, indexes 0 to 6 are the banner and 7 is the first prompt. QuitOptions goes around
 * the loop and calls ExecuteCommand itself, so that it can look at the running flag and the bytes
 * sent after a single command.
 */
#include "app/program.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "base/text_utils.h"
#include "fake_session.h"

namespace {

// Blank lines are kept as empty strings, but the newline that ends the text adds no extra entry,
// so line counts can be exact.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The transcript after the port-open line and the note that no KERMIT.DEF
// was found, which stand above the banner.
std::vector<std::string> AfterPortLine(const std::string& text) {
  std::vector<std::string> lines = Lines(text);
  if (lines.size() < 2) {
    // ASSERT macros return no value and cannot be used in a function that returns one, hence a
    // recorded failure and a plain return.
    ADD_FAILURE() << "no output";
    return lines;
  }
  EXPECT_EQ(lines[0], "Port One: fake:one at 9600 baud, open");
  EXPECT_EQ(lines[1], " No file KERMIT.DEF ");
  lines.erase(lines.begin(), lines.begin() + 2);
  return lines;
}

const char* const kInvalidFoo = "Invalid Command >>>>>  FOO <<<<<";
const char* const kHelpHint = "--- Type HELP to see valid Commands.--- ";

TEST(CommandLoop, BannerHasSevenLinesOf55Characters) {
  FakeSession t;
  t.Run();
  std::vector<std::string> lines = AfterPortLine(t.Output());
  ASSERT_GE(lines.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(lines[i].size(), 55u) << i;
    EXPECT_EQ(lines[i][10], '*') << i;
    EXPECT_EQ(lines[i][53], '*') << i;
  }
  EXPECT_EQ(lines[0], "          * ======================================== * ");
  EXPECT_EQ(lines[6], lines[0]);
  EXPECT_EQ(lines[1].substr(31), "  -  KERMIT / VT100   * ");
  EXPECT_EQ(lines[3].substr(0, 25), "          *      Version ");
  EXPECT_EQ(lines[5], "          *      Graphics  - Tek4010  / VGA          * ");
}

TEST(CommandLoop, TheGraphicsLineIsShorterWithoutAnAdapter) {
  FakeSession t;
  t.fake.canvas.adapter = 0;
  t.Run();
  std::vector<std::string> lines = AfterPortLine(t.Output());
  ASSERT_GE(lines.size(), 7u);
  // This line is not padded to 55 characters: its closing star stands at index 28 instead of 53.
  EXPECT_EQ(lines[5], "          *      Graphics   * ");
}

// Each word of a line runs as a command of its own, so FOO BAR gives two pairs of messages under
// one prompt.
TEST(CommandLoop, EachUnknownWordGetsItsPairThenQuitSaysGoodbye) {
  FakeSession t;
  t.Type({"FOO BAR", "QUIT"});
  EXPECT_EQ(t.Run(), 0);
  std::vector<std::string> lines = AfterPortLine(t.Output());
  std::vector<std::string> after(lines.begin() + 7, lines.end());
  std::vector<std::string> want = {
      "ZV-Kermit>FOO BAR", kInvalidFoo, kHelpHint, "Invalid Command >>>>>  BAR <<<<<",
      kHelpHint,           "ZV-Kermit>QUIT", "", " G O O D - B Y E "};
  EXPECT_EQ(after, want);
  EXPECT_EQ(t.Row(10).substr(19, 17), " G O O D - B Y E ");
}

TEST(CommandLoop, EndOfInputActsAsQuit) {
  FakeSession t;
  EXPECT_EQ(t.Run(), 0);
  std::vector<std::string> lines = AfterPortLine(t.Output());
  // Seven banner lines, the bare prompt, an empty line and the farewell make ten.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[7], "ZV-Kermit>");
  EXPECT_EQ(lines[9], " G O O D - B Y E ");
}

TEST(CommandLoop, ArgumentsAreTheFirstCommandWithoutPrompt) {
  FakeSession t;
  t.fake.platform.arguments = {"DO", "DO", "QUIT"};
  t.Type({"FOO"});  // never read
  t.Run();
  EXPECT_EQ(t.Output().find("ZV-Kermit>"), std::string::npos);
  // FOO is still queued, which shows that QUIT from the arguments ended the program before the
  // console was read.
  EXPECT_EQ(t.fake.console.lines.size(), 1u);
}

TEST(CommandLoop, EmptyAndNoiseLinesWriteNothing) {
  FakeSession t;
  t.Type({"", "    ", "DO", "LOCAL", "do local"});
  t.Run();
  std::vector<std::string> lines = AfterPortLine(t.Output());
  // The last two lines, the empty one and the farewell, are cut off. Five typed lines leave six
  // prompts, the last one bare because the input has ended.
  std::vector<std::string> after(lines.begin() + 7, lines.end() - 2);
  std::vector<std::string> want = {"ZV-Kermit>", "ZV-Kermit>    ", "ZV-Kermit>DO", "ZV-Kermit>LOCAL",
                                   "ZV-Kermit>do local", "ZV-Kermit>"};
  EXPECT_EQ(after, want);
}

// AUDIO given twice ends where it began, while LI given once must leave Line25 at 0. An unknown
// word would print an Invalid line, so its absence also covers the short forms P and LI.
TEST(CommandLoop, TogglesFlipTheirFlagsSilently) {
  FakeSession t;
  t.Type({"AUDIO AUDIO P LI", "PARMS"});
  t.Run();
  EXPECT_EQ(t.session.settings.Audio, 0);
  EXPECT_EQ(t.session.settings.Parms, 0);
  EXPECT_EQ(t.session.settings.Line25, 0);
  EXPECT_EQ(t.Output().find("Invalid"), std::string::npos);
}

TEST(CommandLoop, AudioBeepsBeforeEveryCommand) {
  FakeSession t;
  t.Type({"AUDIO", "DO DO LOCAL"});
  t.Run();
  // 1500 Hz opens each beep: one before DO, DO and LOCAL, one before the
  // end of input is read, and one more for the shutdown signal.
  int beeps = 0;
  // A beep is logged as 1500, 300 and 0 Hz, so counting the 1500s counts beeps. AUDIO itself adds
  // none, as the flag is still off when it runs.
  for (const auto& tone : t.fake.speaker.tones) beeps += tone.hz == 1500;
  EXPECT_EQ(beeps, 5);
  const auto& tones = t.fake.speaker.tones;
  ASSERT_GE(tones.size(), 3u);
  EXPECT_EQ(tones[0].hz, 1500);
  EXPECT_EQ(tones[1].hz, 300);
  EXPECT_EQ(tones[1].at_ms - tones[0].at_ms, 50);
  EXPECT_EQ(tones[2].hz, 0);
  // The shutdown: 1500, 3000, 2000 and silence, 200 ms apart.
  std::vector<int> tail;
  for (std::size_t i = tones.size() - 4; i < tones.size(); ++i) tail.push_back(tones[i].hz);
  EXPECT_EQ(tail, (std::vector<int>{1500, 3000, 2000, 0}));
}

TEST(CommandLoop, QuitOptions) {
  struct Case {
    const char* line;
    bool ends;
    const char* request;  // the generic request letter sent to the server, or none
  };
  // Only the single letters count as options: D sends L and keeps the program running, while
  // DISCONNECT is ignored and simply quits. A sends the same L but also ends the program.
  const Case cases[] = {
      {"QUIT", true, ""},      {"QUIT XYZ", true, ""}, {"QUIT DISCONNECT", true, ""}, {"EXIT L", true, ""},
      {"QUIT local", true, ""}, {"EXI", true, ""},      {"Q A", true, "L"},            {"QUIT R", false, "F"},
      {"QUIT D", false, "L"},
  };
  for (const auto& c : cases) {
    FakeSession t;
    StartUp(t.session);  // the line open, and Running set
    // Drops whatever StartUp sent, so that the checks below see the command's own bytes alone.
    t.fake.serial.sent.clear();
    t.session.CommandLine = c.line;
    Text word = FirstWord(t.session.CommandLine);
    Text key(" ");
    key += UpperCase(word).view();
    // The key holds just the first word; the option has to reach ExecuteCommand through the
    // session.
    ExecuteCommand(t.session, key);
    EXPECT_EQ(t.session.settings.Running == 0, c.ends) << c.line;
    const std::string& sent = t.fake.serial.sent;
    if (*c.request) {
      // Mark, LEN, SEQ 0, G and the letter.
      EXPECT_EQ(sent.substr(0, 5), std::string("\x01$ G") + c.request) << c.line;
    } else {
      EXPECT_TRUE(sent.empty()) << c.line;
    }
  }
}

TEST(CommandLoop, QuitStopsTheRestOfTheLine) {
  FakeSession t;
  t.Type({"QUIT FOO"});
  t.Run();
  // FOO run as a command would have printed its Invalid line.
  EXPECT_EQ(t.Output().find("Invalid"), std::string::npos);
}

TEST(CommandLoop, ScriptWordsReachScriptTableOnly) {
  FakeSession t;
  t.Type({"BAD bad2 EC"});
  t.Run();
  EXPECT_NE(t.Output().find("Invalid Command >>>>>  BAD <<<<<"), std::string::npos);
  // Typed as bad2: the message shows the word in upper case.
  EXPECT_NE(t.Output().find("Invalid Command >>>>>  BAD2 <<<<<"), std::string::npos);
  EXPECT_EQ(t.Output().find(" EC <<<<<"), std::string::npos);
}

}  // namespace
