/*
 * Runs SET's option words against a session built on fakes and checks what a line leaves behind:
 * settings, error messages, fake time, the port and the unread rest of the line. One table carries
 * the short word cases; separate tests cover the receive ring, drives, the question asked when
 * there are no arguments, and CONNECT passing options on. The command line is input and output at
 * once, because SetCommand gets the session's own CommandLine and the unused rest is read back
 * from it. The number parser is tested on its own.
 */
#include "settings/set_command.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fake_session.h"

namespace {

// The search moves on by one character after a hit, so overlapping matches would count too; the
// messages searched for here cannot overlap themselves.
int Count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// One SET line for a freshly started session. The defaults describe the quiet outcome, no message
// and nothing left over, so a row names these fields just where it expects something else. A
// reprograms of -1 means the count is not checked.
struct SetCase {
  bool parms;
  const char* line;
  std::function<bool(const Settings&)> holds;
  int invalid_values = 0;  // ">>> Invalid value specified <<<" lines
  int invalid_specs = 0;   // ">>> Invalid Specification <<<" lines
  int reprograms = -1;     // port re-openings, when it matters
  const char* left = "";   // what SET leaves for the next command
};

TEST(SetCommand, Examples) {
  // A prefix is enough, and the rows fix which word wins: "O" is odd parity, "ON" is port One.
  // Words apply from left to right, so "300 19.2" ends at 19200. With parms false TIMEOUT changes
  // nothing and its 2 is read as a further word, giving 2400 baud. With parms true "TI $1F" is 16
  // + 15 = 31, and a refused number still changes or resets the setting: PACKETSIZE 5000 ends at
  // 10, "TI 5x" at 0.
  const SetCase cases[] = {
      {false, "19", [](const Settings& s) { return s.BaudRate == 19200; }},
      {false, "1", [](const Settings& s) { return s.BaudRate == 1200; }},
      {false, "2", [](const Settings& s) { return s.BaudRate == 2400; }},
      {false, "300 19.2", [](const Settings& s) { return s.BaudRate == 19200; }},
      {false, "EVEN ODD", [](const Settings& s) { return s.Parity == 0; }},
      {false, "mark", [](const Settings& s) { return s.Parity == 2; }},
      {false, "N", [](const Settings& s) { return s.Parity == 3; }},
      {false, "NO", [](const Settings& s) { return s.Parity == 3; }},
      {false, "O", [](const Settings& s) { return s.Parity == 0; }},
      {false, "ON TWO ONE", [](const Settings& s) { return s.ComPort == 1; }},
      {false, "T", [](const Settings& s) { return s.ComPort == 0; }},
      {false, "HALF", [](const Settings& s) { return s.HalfDuplex == 1; }},
      {false, "HALF FULL", [](const Settings& s) { return s.HalfDuplex == 0; }},
      {false, "IBM-XON", [](const Settings& s) { return s.IbmXon == 1 && s.NoEcho == 0; }},
      {false, "I NOE", [](const Settings& s) { return s.IbmXon == 0 && s.NoEcho == 1; }},
      {false, "S", [](const Settings& s) { return s.IbmXon == 0 && s.NoEcho == 0; }},
      {false, "STA", [](const Settings& s) { return s.IbmXon == 0 && s.NoEcho == 0; }},
      {false, "P", [](const Settings& s) { return s.Destination == 1; }},
      {false, "P DI", [](const Settings& s) { return s.Destination == 0; }},
      {false, "C", [](const Settings& s) { return s.PacketSize == 94 && s.Timeout == 60; }},
      {false, "TIMEOUT 2", [](const Settings& s) { return s.Timeout == 60 && s.BaudRate == 2400; }},
      {false, "XYZ", [](const Settings& s) { return s.BaudRate == 9600 && s.Parity == 1; }, 0, 0, 1},
      {false, "1200;", [](const Settings& s) { return s.BaudRate == 9600; }, 0, 0, 1},
      {false, "1200 ; STATUS", [](const Settings& s) { return s.BaudRate == 1200; }, 0, 0, 2, "STATUS"},
      {false, "1200 ", [](const Settings& s) { return s.BaudRate == 1200; }, 0, 0, 1},
      {false, "1200  ", [](const Settings& s) { return s.BaudRate == 1200; }, 0, 0, 2},
      {true, "PACKETSIZE 5000", [](const Settings& s) { return s.PacketSize == 10; }, 1},
      {true, "PA 4000", [](const Settings& s) { return s.PacketSize == 4000; }},
      {true, "TIMEOUT", [](const Settings& s) { return s.Timeout == 0; }, 1},
      {true, "TI 5", [](const Settings& s) { return s.Timeout == 5; }},
      {true, "TI $1F", [](const Settings& s) { return s.Timeout == 31; }},
      {true, "TI 5x", [](const Settings& s) { return s.Timeout == 0; }, 1},
      {true, "TI -1", [](const Settings& s) { return s.Timeout == 0; }, 1},
      {true, "TI 99999", [](const Settings& s) { return s.Timeout == 0; }, 1},
      {true, "PAD 127 NUMPAD 3", [](const Settings& s) { return s.PadChar == 127 && s.NumPad == 3; }},
      {true, "STAR 31 EOL 10", [](const Settings& s) { return s.StartChar == 31 && s.EolChar == 10; }},
      {true, "STARTCHAR 0", [](const Settings& s) { return s.StartChar == 1; }, 1},
      {true, "CN !", [](const Settings& s) { return s.CntrlQuote == '!'; }},
      {true, "CN A", [](const Settings& s) { return s.CntrlQuote == '#'; }, 0, 1},
      {true, "CN NULL", [](const Settings& s) { return s.CntrlQuote == '#'; }, 0, 1},  // never off
      {true, "CHECKTYPE NULL", [](const Settings& s) { return s.CheckType == '1'; }},
      {true, "CH 3", [](const Settings& s) { return s.CheckType == '3'; }},
      {true, "CH 4", [](const Settings& s) { return s.CheckType == '1'; }, 0, 1},
      {true, "BIT8QUOTE NULL", [](const Settings& s) { return s.Bit8Quote == ' '; }},
      {true, "BIT8QUOTE y", [](const Settings& s) { return s.Bit8Quote == 'Y'; }},
      {true, "BIT8QUOTE ab", [](const Settings& s) { return s.Bit8Quote == '&'; }, 0, 1},
      {true, "REPCHAR #", [](const Settings& s) { return s.RepChar == '~'; }, 0, 1},
      {true, "REPCHAR &", [](const Settings& s) { return s.RepChar == '~'; }, 0, 1},
      {true, "REPCHAR }", [](const Settings& s) { return s.RepChar == '}'; }},
      {true, "REPCHAR a", [](const Settings& s) { return s.RepChar == '~'; }, 0, 1},
      {true, "REPCHAR null", [](const Settings& s) { return s.RepChar == ' '; }},
  };
  for (const SetCase& c : cases) {
    FakeSession t;
    StartUp(t.session);
    // Set after StartUp, so that the row has the last word on whether the packet words such as
    // PACKETSIZE are open to SET.
    t.session.settings.Parms = c.parms;
    // Start-up can use the port and the clock too, so both are noted here and compared as
    // differences.
    int opens_before = t.fake.serial.opens;
    std::int64_t clock_before = t.fake.clock.NowMs();
    t.session.CommandLine = c.line;
    SetCommand(t.session, t.session.CommandLine);
    EXPECT_TRUE(c.holds(t.session.settings)) << c.line;
    EXPECT_EQ(Count(t.Output(), ">>> Invalid value specified <<<"), c.invalid_values) << c.line;
    EXPECT_EQ(Count(t.Output(), ">>> Invalid Specification <<<"), c.invalid_specs) << c.line;
    // A message holds the program for 2000 ms of fake time. "CN A" must therefore cost 2000 ms and
    // "CN !" nothing.
    EXPECT_EQ(t.fake.clock.NowMs() - clock_before, 2000 * (c.invalid_values + c.invalid_specs)) << c.line;
    // A word re-opens the port even if it means nothing, so XYZ gives 1. "1200 " gives 1 as well,
    // but a second blank makes an empty word and gives 2.
    if (c.reprograms >= 0) {
      EXPECT_EQ(t.fake.serial.opens - opens_before, c.reprograms) << c.line;
    }
    // The semicolon ends SET's words and is used up with the blank behind it, so "1200 ; STATUS"
    // leaves exactly STATUS.
    EXPECT_EQ(t.session.CommandLine.str(), c.left) << c.line;
    // The status title must be in row 1 even after an error message. Its fixed part is 27
    // characters long: 9 blanks and 18 of text.
    EXPECT_EQ(t.Row(1).substr(0, 27), "         ZV-KERMIT  version") << c.line;
  }
}

// Input that arrived before SET must be gone afterwards. Ports One and Two are told apart by the
// spec with which the fake serial line was opened.
TEST(SetCommand, EveryWordReprogramsThePortAndEmptiesTheRing) {
  FakeSession t;
  StartUp(t.session);
  t.fake.serial.Arrive("junk");
  ASSERT_EQ(t.fake.ring.Count(), 4);
  t.session.CommandLine = "2400 MARK";
  SetCommand(t.session, t.session.CommandLine);
  EXPECT_EQ(t.fake.ring.Count(), 0);
  EXPECT_EQ(t.fake.serial.format.baud, 2400);
  EXPECT_EQ(t.fake.serial.format.parity, 2);
  EXPECT_EQ(t.fake.serial.spec, "fake:one");
  t.session.CommandLine = "TWO";
  SetCommand(t.session, t.session.CommandLine);
  EXPECT_EQ(t.fake.serial.spec, "fake:two");
}

TEST(SetCommand, DriveWordsSelectExistingDrives) {
  TempDir a;
  FakeSession t;
  // The session under test is s, on a second platform whose drive A is an extra temporary
  // directory; t lends its own directory to that platform.
  FakePlatform fake(t.dir.path(), DriveMap{{a.path(), "", "", ""}});
  Session s(fake.platform);
  s.CommandLine = "A:";
  SetCommand(s, s.CommandLine);
  // Drives are numbered from A = 0, so C is 2.
  EXPECT_EQ(fake.files.CurrentDrive(), 0);
  s.CommandLine = "D";  // no such drive: nothing changes, no message
  SetCommand(s, s.CommandLine);
  EXPECT_EQ(fake.files.CurrentDrive(), 0);
  s.CommandLine = "C";
  SetCommand(s, s.CommandLine);
  EXPECT_EQ(fake.files.CurrentDrive(), 2);
}

// The next typed line answers the question, so "1200 EVEN" goes to SET and is not run as a
// command. The status page stands before the question and again after it, with the new values.
TEST(SetCommand, WithoutArgumentsAsksForOneLine) {
  FakeSession t;
  t.Type({"SET", "1200 EVEN", "QUIT"});
  t.Run();
  EXPECT_EQ(t.session.settings.BaudRate, 1200);
  const std::string& out = t.Output();
  std::size_t first = out.find("ZV-KERMIT  version");
  std::size_t prompt = out.find("Enter Option Setting >1200 EVEN\n");
  std::size_t second = out.find("ZV-KERMIT  version", first + 1);
  ASSERT_NE(prompt, std::string::npos) << out;
  EXPECT_LT(first, prompt);
  EXPECT_LT(prompt, second);
  EXPECT_NE(out.find("Baud Rate  = 1200", prompt), std::string::npos);
  const auto& tones = t.fake.speaker.tones;
  // Stops here if the count is wrong, since the lines below index three entries. The signal is
  // 1000 Hz for 250 ms, 2000 Hz for 50 ms, then 0 for silence.
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[0].hz, 1000);
  EXPECT_EQ(tones[1].hz, 2000);
  EXPECT_EQ(tones[1].at_ms - tones[0].at_ms, 250);
  EXPECT_EQ(tones[2].hz, 0);
  EXPECT_EQ(tones[2].at_ms - tones[1].at_ms, 50);
}

// FOO is no command, so the complaint about it proves that the text behind the semicolon went back
// to the interpreter once CONNECT was over.
TEST(SetCommand, ConnectAppliesItsOptionsThroughSet) {
  FakeSession t;
  t.Type({"CONNECT 2400 ; FOO", "QUIT"});
  t.fake.console.PushKey({28, 43});  // Ctrl-\ leaves CONNECT mode
  t.Run();
  EXPECT_EQ(t.session.settings.BaudRate, 2400);
  // CONNECT leaves what SET left: FOO runs next.
  EXPECT_NE(t.Output().find("Invalid Command >>>>>  FOO <<<<<"), std::string::npos);
}

TEST(ConvertNumber, Forms) {
  // Results are signed 16-bit numbers. Decimal stops at 32767, but hex takes four full digits as a
  // bit pattern: $FFFF is 65535 - 65536 = -1, while $10000 is one bit too long and is refused
  // below.
  const std::pair<const char*, int> good[] = {
      {"0", 0}, {"94", 94}, {"-5", -5}, {"+7", 7}, {"$1F", 31}, {"$ff", 255}, {"32767", 32767},
      {"-32768", -32768}, {"$FFFF", -1}};
  for (const auto& [word, want] : good) {
    std::int16_t v = 0;
    EXPECT_TRUE(ConvertNumber(word, v)) << word;
    EXPECT_EQ(v, want) << word;
  }
  // The whole word has to be a number: a sign or $ without digits, a trailing letter, a leading
  // blank and the C prefix 0x are all refused, as is decimal 32768.
  for (const char* bad : {"", "-", "$", "1.5", "12a", "32768", "$10000", "0x10", " 1"}) {
    std::int16_t v = 0;
    EXPECT_FALSE(ConvertNumber(bad, v)) << bad;
  }
}

}  // namespace
