/*
 * Checks the STATUS and HELP screens character by character. StatusLines and PacketLines build the
 * lines expected for the start settings, and ExpectScreen compares a list with the fake screen,
 * while Output() gives the transcript, which also keeps lines that have scrolled away. The Status
 * tests set fields directly and call StatusCommand without starting the session, so the line state
 * shown is the one the test leaves there. Row numbers follow from the order of the lines: a line
 * added to STATUS moves the rows after it.
 */
#include "settings/status_help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_utils.h"
#include "base/version.h"
#include "fake_session.h"

namespace {

// The title's parts come from the program's own constants, padded to 4 and 17 columns, so the
// expected line follows a new version.
std::string Version() { return PadRight(kVersionText, 4); }
std::string Release() { return PadRight(kReleaseDate, 17); }

// Fourteen lines, for rows 1 to 14. The values joined in hold only for the start settings, so a
// test that changes one of them compares single rows instead.
std::vector<std::string> StatusLines() {
  return {
      "         ZV-KERMIT  version " + Version() + " -  " + Release(),
      std::string("            ") + " VT100  " + " ",
      " ",
      "  Current Setting           Options ",
      "-------------------    --------------------------------------",
      std::string("Baud Rate  = ") + "9600" + "      ( 300 600 1200 2400 4800 9600 19.2 )",
      std::string("Parity     = ") + "Even " + "     ( Odd   Even  Mark  None ) ",
      std::string("Duplex     = ") + "Full " + "     ( Half  Full ) ",
      std::string("Protocol   = ") + "NoEcho   " + " ( IBM-Xon    NoEcho     Standard )",
      " ",
      std::string("Disk Drive = ") + "C" + ":   " + "     ( A:    B:    C:    D:   )",
      std::string("Com Port   = ") + "One  " + "     ( One   Two  ) ",
      std::string("Destination=") + " Disk    " + "  ( Disk  Printer )",
      " ",
  };
}

// Eight lines, added when Parms is 1. Numbers take at least two columns, so 0 is shown as " 0"
// while 13 fills its field.
std::vector<std::string> PacketLines() {
  return {
      std::string(61, '-'),
      "Packet Parameters",
      std::string("  Packetsize = ") + "94" + "  Timeout   = " + "60" + "   *",
      std::string("  NumPad     = ") + " 0" + "  PadChar   = " + " 0" + "   *",
      std::string("  Startchar  = ") + " 1" + "  EolChar   = " + "13" + " * use decimal values ",
      std::string("  CntrlQuote =  ") + "#" + "  Bit8Quote =  " + "&" + " | use character values ",
      std::string("  CheckType  =  ") + "1" + "  RepChar   =  " + "~" + " |   use NULL for null character )",
      std::string(" RemotePacketsize = ") + "94",
  };
}

// The line STATUS ends with; a session that was not started has its port closed.
const char* const kClosedLine = "Line       = fake:one at 9600 baud, closed";

// The screen from row 1 holds exactly these lines, then blank rows.
void ExpectScreen(const FakeSession& t, const std::vector<std::string>& lines) {
  // Rows count from 1, the list from 0. Rows past the end of the list must be blank, which catches
  // leftover text; entries past the 24th are not compared, so the caller has to cut a longer list.
  for (int row = 1; row <= 24; ++row) {
    std::string want = row <= static_cast<int>(lines.size()) ? lines[row - 1] : "";
    EXPECT_EQ(t.Row(row), PadRight(want, 80)) << "row " << row;
  }
}

TEST(Status, StartValuesFourteenLinesAndTheLine) {
  FakeSession t;
  WriteLn(t.session, "something that STATUS must clear");
  StatusCommand(t.session);
  std::vector<std::string> want = StatusLines();
  want.push_back(kClosedLine);
  ExpectScreen(t, want);
  // Fifteen lines, each with its line end, leave the cursor at the start of row 16.
  EXPECT_EQ(t.session.screen.row, 16);
  EXPECT_EQ(t.session.screen.col, 1);
}

TEST(Status, PacketBlockAndLogTwentyFourLinesAndTheLine) {
  FakeSession t;
  t.session.settings.Parms = 1;
  t.session.settings.Logging = 1;
  t.session.settings.log_file_name = "session.log";
  StatusCommand(t.session);
  std::vector<std::string> want = StatusLines();
  for (const auto& l : PacketLines()) want.push_back(l);
  want.push_back(" ");
  want.push_back(" Logging data to file session.log");
  // 14 status lines, 8 packet lines, a blank and the log line. This checks the list itself, before
  // the closing line makes it 25.
  ASSERT_EQ(want.size(), 24u);
  want.push_back(kClosedLine);
  // 25 lines and a line end: the screen moved up one row, the transcript keeps them all.
  ExpectScreen(t, std::vector<std::string>(want.begin() + 1, want.end()));
  // The transcript has one line end ahead of the title line.
  std::string transcript = "\n";
  for (const auto& l : want) transcript += l + "\n";
  EXPECT_EQ(t.Output(), transcript);
}

TEST(Status, LastLineNamesTheLineItsRealSpeedAndWhetherItIsOpen) {
  struct Case {
    // A number after '@' replaces BaudRate for a device: 115200 is shown, not 2400. "@12a" is no
    // number, and the "@1234" of a cmd: line belongs to the command, so both show 2400.
    std::string spec;
    // Waiting is worded by the kind of line: a device is waited for, a tcp: line reconnects.
    LineState state;
    std::string want;  // after "Line       = "
  };
  const Case cases[] = {
      {"/dev/ttyS0", LineState::Open, "/dev/ttyS0 at 2400 baud, open"},
      {"/dev/ttyUSB0@115200", LineState::Open, "/dev/ttyUSB0@115200 at 115200 baud, open"},
      {"/dev/ttyUSB0@115200", LineState::Waiting, "/dev/ttyUSB0@115200 at 115200 baud, waiting for its device"},
      {"/dev/ttyUSB0@12a", LineState::Closed, "/dev/ttyUSB0@12a at 2400 baud, closed"},
      {"tcp:127.0.0.1:7000", LineState::Waiting, "tcp:127.0.0.1:7000 at 2400 baud, waiting to reconnect"},
      {"cmd:/usr/bin/ssh me@1234", LineState::Ended,
       "cmd:/usr/bin/ssh me@1234 at 2400 baud, closed, its program has ended"},
  };
  for (const Case& c : cases) {
    FakeSession t;
    // ComPort 0 selects port Two, whose spec is the second entry, index 1.
    t.fake.platform.port_specs[1] = c.spec;
    t.session.settings.ComPort = 0;  // port Two
    t.session.settings.BaudRate = 2400;
    t.fake.serial.state = c.state;
    StatusCommand(t.session);
    EXPECT_EQ(t.Row(15), PadRight("Line       = " + c.want, 80)) << c.spec;
    EXPECT_EQ(t.Row(12).substr(0, 18), "Com Port   = Two  ");
  }
}

// The host's UTF-8 (--utf8) has a line of its own after all the others,
// only when it is on.
TEST(Status, Utf8FromTheHostIsTheLastLineWhenOn) {
  for (bool utf8 : {false, true}) {
    FakeSession t;
    t.session.settings.host_utf8 = utf8;
    StatusCommand(t.session);
    // Row 15 holds the line's entry whether UTF-8 is on or off, so only row 16 differs.
    EXPECT_EQ(t.Row(15).substr(0, 13), "Line       = ");
    EXPECT_EQ(t.Row(16), PadRight(utf8 ? "Host Text  = UTF-8      ( from --utf8; its 8 bits need Parity None )" : "",
                                  80));
  }
}

TEST(Status, FieldVariants) {
  FakeSession t;
  // A reference into the session, so later changes through st show in the next StatusCommand.
  Settings& st = t.session.settings;
  // Puts the packet block at row 15 and below, which is why Packetsize is checked on row 17 and
  // CntrlQuote on row 20.
  st.Parms = 1;
  st.BaudRate = 19200;
  st.Parity = 3;
  st.HalfDuplex = 1;
  st.NoEcho = 1;
  st.IbmXon = 1;  // both set: NoEcho wins
  st.ComPort = 0;
  st.Destination = 1;
  st.Timeout = 120;
  st.PacketSize = 4000;
  st.Bit8Quote = ' ';
  st.RepChar = ' ';
  st.Timeout = 5;
  StatusCommand(t.session);
  EXPECT_EQ(t.Row(6).substr(0, 18), "Baud Rate  = 19200");
  EXPECT_EQ(t.Row(7).substr(0, 18), "Parity     = None ");
  EXPECT_EQ(t.Row(8).substr(0, 18), "Duplex     = Half ");
  EXPECT_EQ(t.Row(9).substr(0, 22), "Protocol   = NoEcho   ");
  EXPECT_EQ(t.Row(12).substr(0, 18), "Com Port   = Two  ");
  EXPECT_EQ(t.Row(13).substr(0, 21), "Destination= Printer ");
  // The time-out 5 gets a blank in front to fill two columns; 120, checked further down, takes
  // three and moves the rest of the line right.
  EXPECT_EQ(t.Row(17).substr(0, 37), "  Packetsize = 4000  Timeout   =  5  ");
  // A blank Bit8Quote is shown as a blank, so nothing but spaces stands between the equals sign
  // and the bar.
  EXPECT_EQ(t.Row(20).substr(0, 35), "  CntrlQuote =  #  Bit8Quote =    |");
  st.Timeout = 120;
  st.IbmXon = 1;
  // With NoEcho off, IbmXon decides the protocol name.
  st.NoEcho = 0;
  // STATUS clears the screen first, so the second output lands on the same rows as the first.
  StatusCommand(t.session);
  EXPECT_EQ(t.Row(9).substr(0, 22), "Protocol   = IBM-Xon  ");
  EXPECT_EQ(t.Row(17).substr(0, 40), "  Packetsize = 4000  Timeout   = 120   *");
}

// All 24 lines must fit with the title still on row 1. The spacer lines are written with 12, 12
// and 1 blanks, but ExpectScreen pads to 80 columns, so a change in their width would not be
// noticed here.
TEST(Help, TwentyFourLinesLetterForLetter) {
  const std::vector<std::string> want = {
      "                ( Z V - K E R M I T  COMMANDS )",
      std::string(65, '-'),
      "CONNECT <options>  - connect to a remote host as a dumb terminal.",
      "WAIT               - wait for a connection to be made.",
      "SEND    <local-filename > AS <remote-filename> RAW",
      "RECEIVE <remote-filename> AS <local-filename > REPLACE",
      "SET    <options>   - set option settings.",
      "STATUS             - display optional settings and status",
      std::string(12, ' '),
      "DIRECTORY,ERASE,RENAME,TYPE,RUN <filename> - local commands",
      "MKDIR,CHDIR,RMDIR  <directoryname>         - local commands",
      "REMOTE <commands>                          - remote commands",
      std::string(12, ' '),
      "LOG  <filename>    - Record data received in a log file.",
      "TAKE <filename>    - Take and execute commands from a  file.",
      "      also see script commands CLEAR,INPUT,OUTPUT,ECHO,PAUSE ",
      "DEFINE <dword> <dstring> - define a word to equal a string.",
      "AUDIO,PARMS,LINE25 - toggle options .",
      "QUIT  <QuitOption> - terminate local or remote kermit program.",
      "                     QuitOptions : LOCAL,REMOTE,DISCONnect,ALL",
      " ",
      "   Note: All parameters are optional and all commands maybe",
      "         abbreviated to a minimum of unique characters.",
      std::string(63, '-'),
  };
  FakeSession t;
  HelpCommand(t.session);
  ExpectScreen(t, want);
}

TEST(Help, HelpStatusRunBothWithoutPromptBetween) {
  FakeSession t;
  // Both commands stand on one input line: STATUS has to run from what HELP leaves of it.
  t.Type({"HELP STATUS"});
  t.Run();
  std::size_t help = t.Output().find("( Z V - K E R M I T  COMMANDS )");
  std::size_t status = t.Output().find("ZV-KERMIT  version");
  // Both titles must be found before substr is called, since npos as a start position would throw.
  ASSERT_NE(help, std::string::npos);
  ASSERT_NE(status, std::string::npos);
  EXPECT_LT(help, status);
  // Searches only from HELP's title up to STATUS's title; prompts before and after that stretch do
  // not matter.
  EXPECT_EQ(t.Output().substr(help, status - help).find("ZV-Kermit>"), std::string::npos);
}

}  // namespace
