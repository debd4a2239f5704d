/*
 * Draws the two full-window texts, the settings as they stand and the list of commands.
 * StatusCommand only reads the machine's state, so SetCommand can call it both before its prompt
 * and after the last word. Each call clears the window and writes from the top down, with the
 * blocks for packet parameters, logging and UTF-8 text present only while their flags are set.
 * Values are padded by small helpers to keep the option lists beside them in column.
 */
#include "settings/status_help.h"

#include <string>

#include "base/text_utils.h"
#include "base/version.h"
#include "machine/serial_port.h"

namespace {

// Pads but never cuts: 5 gives " 5", while 255 stays three wide and pushes the rest of its line
// one column right.
std::string Width2(int v) {
  std::string n = std::to_string(v);
  return n.size() < 2 ? " " + n : n;
}

// Every name is nine wide. NoEcho is tested first and so would win if both flags were set;
// Standard is the absence of both.
const char* ProtocolName(const Settings& st) {
  if (st.NoEcho) return "NoEcho   ";
  if (st.IbmXon) return "IBM-Xon  ";
  return "Standard ";
}

}  // namespace

void StatusCommand(Machine& s) {
  const Settings& st = s.settings;
  ClearWindow(s.screen);
  GotoXY(s.screen, 1, 1);
  WriteLn(s, "         ZV-KERMIT  version " + PadRight(kVersionText, 4) + " -  " +
                 PadRight(kReleaseDate, 17));
  WriteLn(s, "             VT100   " + std::string(s.GraphicsName.view()));
  WriteLn(s, " ");
  WriteLn(s, "  Current Setting           Options ");
  WriteLn(s, "-------------------    --------------------------------------");
  WriteLn(s, "Baud Rate  = " + std::to_string(st.BaudRate) + "      ( 300 600 1200 2400 4800 9600 19.2 )");
  WriteLn(s, "Parity     = " + std::string(ParityName(st.Parity)) + "     ( Odd   Even  Mark  None ) ");
  WriteLn(s, std::string("Duplex     = ") + (st.HalfDuplex ? "Half " : "Full ") + "     ( Half  Full ) ");
  WriteLn(s, "Protocol   = " + std::string(ProtocolName(st)) + " ( IBM-Xon    NoEcho     Standard )");
  WriteLn(s, " ");
  // Drives count from 0, as in ApplyOption: 2 shows as C.
  std::string drive(1, static_cast<char>('A' + s.platform.files.CurrentDrive()));
  WriteLn(s, "Disk Drive = " + drive + ":   " + "     ( A:    B:    C:    D:   )");
  WriteLn(s, std::string("Com Port   = ") + (st.ComPort ? "One  " : "Two  ") + "     ( One   Two  ) ");
  WriteLn(s, std::string("Destination=") + (st.Destination ? " Printer " : " Disk    ") + "  ( Disk  Printer )");
  WriteLn(s, " ");
  // The same flag decides whether SetCommand accepts packet words. Fourteen lines stand above and
  // this block adds eight, which matters on a screen of 25 rows when adding more.
  if (st.Parms) {
    WriteLn(s, "-------------------------------------------------------------");
    WriteLn(s, "Packet Parameters");
    WriteLn(s, "  Packetsize = " + std::to_string(st.PacketSize) + "  Timeout   = " + Width2(st.Timeout) + "   *");
    // PadChar, like StartChar and EolChar, is a control code kept as a number; passing it as an
    // int prints its decimal value, 13 for a carriage return, instead of sending the character to
    // the screen.
    WriteLn(s, "  NumPad     = " + Width2(st.NumPad) + "  PadChar   = " + Width2(st.PadChar) + "   *");
    WriteLn(s, "  Startchar  = " + Width2(st.StartChar) + "  EolChar   = " + Width2(st.EolChar) +
                   " * use decimal values ");
    // These are printed as characters, so an option set with NULL shows as a blank.
    WriteLn(s, std::string("  CntrlQuote =  ") + st.CntrlQuote + "  Bit8Quote =  " + st.Bit8Quote +
                   " | use character values ");
    WriteLn(s, std::string("  CheckType  =  ") + st.CheckType + "  RepChar   =  " + st.RepChar +
                   " |   use NULL for null character )");
    // Shown for information: kPacketWords has no word that sets it.
    WriteLn(s, " RemotePacketsize = " + std::to_string(st.RemotePacketSize));
  }
  if (st.Logging) {
    WriteLn(s, " ");
    WriteLn(s, " Logging data to file " + st.log_file_name.str());
  }
  WriteLn(s, "Line       = " + LineSummary(s));
  if (st.host_utf8) WriteLn(s, "Host Text  = UTF-8      ( from --utf8; its 8 bits need Parity None )");
}

void HelpCommand(Machine& s) {
  static const char* const kLines[] = {
      "                ( Z V - K E R M I T  COMMANDS )",
      "-----------------------------------------------------------------",
      "CONNECT <options>  - connect to a remote host as a dumb terminal.",
      "WAIT               - wait for a connection to be made.",
      "SEND    <local-filename > AS <remote-filename> RAW",
      "RECEIVE <remote-filename> AS <local-filename > REPLACE",
      "SET    <options>   - set option settings.",
      "STATUS             - display optional settings and status",
      "            ",
      "DIRECTORY,ERASE,RENAME,TYPE,RUN <filename> - local commands",
      "MKDIR,CHDIR,RMDIR  <directoryname>         - local commands",
      "REMOTE <commands>                          - remote commands",
      "            ",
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
      "---------------------------------------------------------------",
  };
  ClearWindow(s.screen);
  // The table has 24 lines, so in a window of 25 rows the cursor ends on the last row; one more
  // line would scroll the title away.
  for (const char* line : kLines) WriteLn(s, line);
}
