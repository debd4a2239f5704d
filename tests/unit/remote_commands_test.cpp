#include "kermit/remote_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/program.h"
#include "kermit/remote_screen.h"
#include "kermit/send_init.h"
#include "packet_session.h"
#include "protocol_fixture.h"
#include "sending_peer.h"

namespace {

using peer::Params;
using peer::SendingPeer;
using peer::Step;

// The server's parameters: 94-character packets, block check 1, "~" repeats.
std::string ServerInit() { return peer::SendInitData(Params{}); }

// A long answer: S, the X header, the D packets of text, Z and B.
std::vector<Step> TextAnswer(const std::string& header, const std::string& text, int field_limit = 90) {
  Params p;
  p.data_limit = field_limit;
  std::vector<Step> steps = {{'S', ServerInit()}, {'X', header}};
  for (const std::string& f : peer::EncodeFile(text, p)) steps.push_back({'D', f});
  steps.push_back({'Z', ""});
  steps.push_back({'B', ""});
  return steps;
}

struct Remote : PacketSession {
  std::unique_ptr<SendingPeer> server;
  Text line;
  std::size_t before = 0;  // the transcript up to the command

  // A server that answers the I, and the request with these data with answer.
  SendingPeer& Server(const std::string& request, std::vector<Step> answer, char type = 'G', char chkt = '1') {
    server = std::make_unique<SendingPeer>(fake, std::move(answer), chkt);
    server->await_request = request;
    server->await_type = type;
    server->init_reply = ServerInit();
    return *server;
  }
  void Run(const std::string& args, const std::vector<std::string>& typed = {}) {
    for (const auto& l : typed) fake.console.lines.push_back(l);
    before = Output().size();
    line = args;
    RemoteScreen screen(session);
    RemoteCommand(session, line, screen);
  }
  std::string Shown() const { return Output().substr(before); }
  bool Has(const std::string& text) const { return Shown().find(text) != std::string::npos; }
  // The packets the server read from the program after the Y of that
  // number, as "Y3" or "Y3:X" (with their data).
  std::vector<std::string> SentAfterAck(int seq) const {
    std::vector<std::string> after;
    bool past = false;
    for (const auto& r : server->replies) {
      if (past) after.push_back(std::string(1, r.type) + std::to_string(r.seq) + (r.data.empty() ? "" : ":" + r.data));
      past = past || (r.type == 'Y' && r.seq == seq);
    }
    return after;
  }
  // The packets of one type the server read from the program.
  std::vector<peer::Reply> Sent(char type) const {
    std::vector<peer::Reply> out;
    for (const auto& r : server->replies)
      if (r.type == type) out.push_back(r);
    return out;
  }
};

std::string InvalidList(const std::string& key) {
  return key +
         " - Invalid REMOTE command. \n"
         "    Valid REMOTE Commands are as follows: \n"
         "KERMIT    command       - command for other kermit\n"
         "CWD       directory     - Change Working Directory\n"
         "DIRECTORY filespec      - Directory               \n"
         "ERASE     filespec      - Erase (delete) a file   \n"
         "FINISH                  - Terminate Kermit server \n"
         "HELP      keywords      - Help from server        \n"
         "LOGIN     userid        - Login                   \n"
         "JOURNAL   command       - Transaction Logging     \n"
         "COPY      filespec      - Copy file               \n"
         "LOGOUT                  - Logout the remote host  \n"
         "MESSAGE   destination   - Message                 \n"
         "PROGRAM   program-name  - Program execution       \n"
         "QUERY                   - Query server status     \n"
         "RENAME    old-filespec  - Rename file             \n"
         "TYPE      filespec      - Type (list) file        \n"
         "USAGE     area          - Disk Usage Query        \n"
         "VARIABLE  command       - Set or Query a Variable \n"
         "WHO       userid        - Who is logged in        \n";
}

// --- recognition ---

TEST(RemoteCommand, InvalidWordsWriteTheListAndSendNothing) {
  struct Case {
    const char* args;
    const char* key;   // as the first line shows it
    const char* left;  // in the command line afterwards
  };
  const Case cases[] = {
      {"", " ", ""}, {"FOO BAR", " FOO", "BAR"}, {"HO", " HO", ""}, {"hostx DIR", " HOSTX", "DIR"},
      {"DIRX", " DIRX", ""}, {"RD", " RD", ""},
  };
  for (const auto& c : cases) {
    Remote t;
    t.Run(c.args);
    EXPECT_EQ(t.Shown(), InvalidList(c.key)) << c.args;
    EXPECT_EQ(t.line.str(), c.left) << c.args;
    EXPECT_TRUE(t.fake.serial.sent.empty()) << c.args;
  }
}

TEST(RemoteCommand, HostDoesNothingAndLeavesTheRest) {
  for (const char* args : {"HOST DIR", "host DIR"}) {
    Remote t;
    t.Run(args);
    EXPECT_EQ(t.Shown(), "") << args;
    EXPECT_EQ(t.line.str(), "DIR") << args;
    EXPECT_TRUE(t.fake.serial.sent.empty()) << args;
  }
}

// Each word selects the first command it begins, and the request carries
// that command's letter with its fields, encoded as data fields are.
TEST(RemoteCommand, RequestsAndTheirFields) {
  struct Case {
    const char* args;
    std::vector<std::string> typed;
    const char* request;  // the data field on the line
    std::vector<std::string> prompts;
    const char* left = "";
    char type = 'G';
  };
  const Case cases[] = {
      {"DIRECTORY", {}, "D", {}},
      {"DIRECTORY *.TXT", {}, "D%*.TXT", {}},
      {"D *.TXT;STATUS", {}, "D%*.TXT", {}, "STATUS"},
      {"QUERY REST OF LINE", {}, "Q", {}, "REST OF LINE"},
      {"Q", {}, "Q", {}},
      {"ERASE A.B", {}, "E##A.B", {}},  // the length 3 is "#", the control prefix
      {"TYPE  two blanks", {}, "T+ two blanks", {}},
      {"HELP", {}, "H", {}},
      {"FINISH now", {}, "F##now", {}},
      {"LOGO", {}, "L", {}},
      {"USAGE C:", {}, "U\"C:", {}},
      {"C dir", {"pw"}, "C##dir\"pw", {" Enter Password "}},
      {"CWD ;X", {""}, "C\";X", {" Enter Password "}},
      {"CWD a;b", {""}, "C!a", {" Enter Password "}},
      {"CO a", {"b;ERASE *.*"}, "K!a!b", {" Enter destination "}},
      {"RENAME OLD.TXT;NEW.TXT", {"B.TXT"}, "R'OLD.TXT%B.TXT", {" Enter New Name "}},
      {"L me", {"p;w", "acct"}, "I\"me##p;w$acct", {" Enter Password ", " Enter Account Number "}},
      {"LOG me", {"", ""}, "I\"me", {" Enter Password ", " Enter Account Number "}},
      {"JOURNAL x", {"y"}, "J!x!y", {" Enter Journal Argument "}},
      {"MESSAGE x", {"hi there"}, "M!x(hi there", {" Enter Message text "}},
      {"PROGRAM ls", {"x"}, "P\"ls!x", {" Enter Program commands "}},
      {"WHO", {""}, "W", {" Enter Options "}},
      {"VARIABLE", {"", ""}, "V%QUERY", {" QUERY assumed. ", " Enter First Argument ", " Enter Second Argument "}},
      {"VARIABLE Q", {"K", "version"}, "V!Q!K'version", {" Enter First Argument ", " Enter Second Argument "}},
      {"VARIABLE S;G;foo;next", {}, "V!S!G##foo", {}, "next"},
      {"V S;G", {"bar"}, "V!S!G##bar", {" Enter Second Argument "}},
      {"KERMIT show version;x", {}, "show version;x", {}, "", 'K'},
      {"K", {}, "", {}, "", 'K'},
  };
  for (const auto& c : cases) {
    Remote t;
    SendingPeer& server = t.Server(c.request, {{'Y', "done"}}, c.type);
    t.Run(c.args, c.typed);
    // Every typed line is echoed but the password.
    std::string want;
    std::size_t answer = 0;
    for (const auto& p : c.prompts) {
      want += p + "\n";
      if (p.find("Enter") == std::string::npos) continue;
      want += (p == " Enter Password " ? "" : c.typed[answer]) + "\n";
      ++answer;
    }
    want += "done \n";
    EXPECT_EQ(t.Shown(), want) << c.args << "\n" << testing::PrintToString(server.trace) << testing::PrintToString(t.fake.serial.sent);
    EXPECT_EQ(t.line.str(), c.left) << c.args;
    ASSERT_FALSE(server.replies.empty()) << c.args;
    EXPECT_EQ(server.replies[0].type, 'I') << c.args;
  }
}

TEST(RemoteCommand, TheIExchangeComesFirstWithOurParameters) {
  Remote t;
  SendingPeer& server = t.Server("D", {{'Y', "listing"}});
  t.Run("DIR");
  const std::vector<std::string> want = {"I0", "Y0", "G0", "Y0"};
  EXPECT_EQ(server.trace, want);
  BuildSendInit(t.session);
  t.session.packet.OutPacket.Type = 'I';
  EXPECT_EQ(server.replies[0].data, PacketSession::DataOf(t.session.packet.OutPacket));
  for (const auto& r : server.replies) EXPECT_TRUE(r.check_ok) << r.type;
}

// 94 characters is the longest field: it goes to a server whose packets
// take it, and to no other.
TEST(RemoteCommand, TheLongestFieldNeedsLongPackets) {
  const std::string long94(94, 'x');
  for (int server_size : {0, 500}) {
    Remote t;
    t.st().PacketSize = 1000;
    Params p;
    p.long_size = server_size;
    SendingPeer& server = t.Server("D#~" + long94, {{'Y', "done"}});  // the length 94 is "~", the repeat prefix
    server.init_reply = peer::SendInitData(p);
    t.Run("DIRECTORY " + long94);
    if (server_size > 0) {
      EXPECT_EQ(t.Shown(), "done \n") << testing::PrintToString(server.trace);
    } else {
      EXPECT_EQ(t.Shown(), " The request is too long for the server's packets: nothing was sent. \n");
      EXPECT_TRUE(t.Sent('G').empty());
    }
  }
}

// A field that one length character cannot tell goes nowhere: not even the I.
TEST(RemoteCommand, AFieldTooLongIsRefusedBeforeAnythingIsSent) {
  const std::string long95(95, 'x');
  for (const std::string& args : {"DIRECTORY " + long95, "RENAME " + long95 + ";new"}) {
    Remote t;
    t.Run(args);
    EXPECT_TRUE(t.fake.serial.sent.empty()) << args;
    EXPECT_EQ(t.Shown(), " A field may hold at most 94 characters: nothing was sent to the server. \n") << args;
    EXPECT_EQ(t.line.str(), "") << args;
  }
  // From a prompt: the I exchange has been made, but no request follows.
  Remote t;
  SendingPeer& server = t.Server("never", {{'Y', ""}});
  t.Run("RENAME old", {long95});
  EXPECT_TRUE(t.Sent('G').empty());
  EXPECT_TRUE(t.Has(" A field may hold at most 94 characters: nothing was sent to the server. \n"));
  EXPECT_EQ(server.trace, (std::vector<std::string>{"I0", "Y0"}));
}

// --- the password ---

TEST(RemoteCommand, ThePasswordIsNeverShownNorKept) {
  for (bool typed_keys : {false, true}) {
    Remote t;
    SendingPeer& server = t.Server("C##dir'pa;ss w", {{'Y', "ok"}});
    ASSERT_EQ(t.session.LogFile.Create(t.fake.platform.files, "LOG.TXT"), kResultOk);
    t.st().Logging = 1;
    t.fake.console.line_mode = !typed_keys;
    if (typed_keys) {
      // After the I exchange: a key during its wait would end the wait.
      std::int64_t at = 2000;
      for (char c : std::string("pa;ss w\r")) t.fake.console.PushKey({static_cast<std::uint8_t>(c), 0}, at += 10);
    }
    t.Run("CWD dir", typed_keys ? std::vector<std::string>{} : std::vector<std::string>{"pa;ss w"});
    const std::string mode = typed_keys ? "keys" : "pipe";
    EXPECT_EQ(t.Shown(), " Enter Password \n\nok \n") << mode;
    EXPECT_EQ(t.Output().find("pa;ss"), std::string::npos) << mode;
    for (int r = 1; r <= kScreenRows; ++r) EXPECT_EQ(t.Row(r).find("pa;ss"), std::string::npos) << mode;
    for (const Text& h : t.session.line_history) EXPECT_EQ(h.view().find("pa;ss"), std::string::npos) << mode;
    EXPECT_EQ(t.Sent('G').size(), 1u) << mode << testing::PrintToString(server.trace);
    EXPECT_EQ(t.line.str(), "") << mode << ": nothing of the answer runs as a command";
    const auto& data = t.session.packet.OutPacket.Data;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data()), 64).find("pa;ss"), std::string::npos) << mode;
    EXPECT_EQ(t.st().Logging, 1) << mode;
    t.session.LogFile.Close();
    EXPECT_EQ(t.dir.Read("LOG.TXT"), "") << mode << ": the log saw nothing of this dialogue";
  }
}

// --- short replies ---

TEST(RemoteCommand, ShortRepliesAreShownDecodedErrorsAsTheyCame) {
  struct Case {
    char type;
    const char* data;
    const char* shown;
  };
  const Case cases[] = {
      {'Y', "", " \n"},
      {'Y', "1~#0402", "1000402 \n"},
      {'Y', "a##b", "a#b \n"},
      {'E', "Unimplemented REMOTE command", "Unimplemented REMOTE command \n"},
  };
  for (const auto& c : cases) {
    Remote t;
    t.Server("Q", {{c.type, c.data}});
    t.Run("QUERY");
    EXPECT_EQ(t.Shown(), c.shown) << c.data;
    EXPECT_TRUE(t.Sent('E').empty()) << c.data << ": an E answer ends the dialogue normally";
  }
}

TEST(RemoteCommand, DateAndTimeRepliesSetTheClockWhenAllowed) {
  struct Case {
    const char* reply;
    bool allowed;
    CalendarDate date;  // expected afterwards
    int hour, minute, second;
  };
  const CalendarDate start{2026, 1, 1};
  const Case cases[] = {
      {"DATE 12/31/89", true, {1989, 12, 31}, 12, 0, 0},
      {"DATE 12/31/89", false, start, 12, 0, 0},
      {"DATE 02/29/88 leap", true, {1988, 2, 29}, 12, 0, 0},
      {"DATE 02/29/89", true, start, 12, 0, 0},
      {"DATE 13/01/89", true, start, 12, 0, 0},
      {"DATE 1x/01/89", true, start, 12, 0, 0},
      {"DATE 12/31", true, {1900, 12, 31}, 12, 0, 0},  // the year that is not there counts as 0
      {"TIME 13:05:09", true, start, 13, 5, 9},
      {"TIME 13:05:09", false, start, 12, 0, 0},
      {"TIME 24:00:00", true, start, 12, 0, 0},
      {"time 13:05:09", true, start, 12, 0, 0},
  };
  for (const auto& c : cases) {
    Remote t;
    t.fake.clock.may_set = c.allowed;
    t.Server("Q", {{'Y', c.reply}});
    t.Run("QUERY");
    EXPECT_EQ(t.Shown(), std::string(c.reply) + " \n") << c.reply;
    const CalendarDate d = t.fake.clock.Today();
    EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, c.date.year * 10000 + c.date.month * 100 + c.date.day)
        << c.reply;
    // The time of the reply's arrival, when it did not set the clock: noon and a little.
    const TimeOfDay now = t.fake.clock.Now();
    EXPECT_EQ(now.hour, c.hour) << c.reply;
    EXPECT_EQ(now.minute, c.minute) << c.reply;
    if (c.hour == 13) {
      EXPECT_EQ(now.second, c.second) << c.reply;
    }
  }
}

// --- text replies ---

// The dialogue alone, without the program's start-up: the server's packets
// in, ours and the report's events out. A lost packet of the text is asked
// for again by the last acknowledgement.
TEST(RemoteCommand, ServerPacketsInPacketsAndReportEventsOut) {
  ProtocolFixture f;
  f.session.packet.PeerTimeout = 2;
  SendingPeer server(f.fake, TextAnswer("type", "one\ttwo\r\n", 4));
  server.await_request = "T!x";
  server.await_type = 'G';
  server.init_reply = ServerInit();
  server.lost = {3};
  Text line("TYPE x");
  RemoteCommand(f.session, line, f.report);
  EXPECT_TRUE(server.finished);
  const std::vector<std::string> trace = {"I0", "Y0", "G0", "S0", "Y0", "X1", "Y1", "D2", "Y2", "D3", "Y2",
                                          "D3", "Y3", "D4", "Y4", "D5", "Y5", "Z6", "Y6", "B7", "Y7"};
  EXPECT_EQ(server.trace, trace);
  // The text ends where its last character left the cursor: no line is ended.
  const std::vector<std::string> events = {"text started type", "text: one", "retry 1", "text: \ttwo\r\n"};
  EXPECT_EQ(f.report.events, events);
}

TEST(RemoteCommand, ATextReplyIsShownWholeAndAcknowledgedByNumber) {
  Remote t;
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\r\n";
  SendingPeer& server = t.Server("T(long.txt", TextAnswer("type", text));
  t.Run("TYPE long.txt");
  EXPECT_TRUE(server.finished);
  EXPECT_EQ(t.Shown(), "type \n" + std::string([&] {
                         std::string s;
                         for (int i = 1; i <= 60; ++i) s += "line " + std::to_string(i) + "\n";
                         return s;
                       }()));
  // The S is answered with our parameters under 0, then each packet by its number.
  std::vector<peer::Reply> acks = t.Sent('Y');
  ASSERT_GE(acks.size(), 4u);
  BuildSendInit(t.session);
  EXPECT_EQ(acks[0].seq, 0);
  EXPECT_EQ(acks[0].data, PacketSession::DataOf(t.session.packet.OutPacket));
  for (std::size_t i = 1; i < acks.size(); ++i) EXPECT_EQ(acks[i].seq, static_cast<int>(i)) << i;
  EXPECT_EQ(t.st().RepChar, '~');
}

// With a 16-bit check agreed, the request still goes with the 1-character
// check a server reads in its command wait; the text then uses the CRC.
TEST(RemoteCommand, TheRequestGoesWithTheShortCheck) {
  Remote t;
  t.st().CheckType = '3';
  Params crc;
  crc.chkt = '3';
  std::vector<Step> answer = {{'S', peer::SendInitData(crc)}, {'X', ""}, {'D', "all#M#J"}, {'Z', ""}, {'B', ""}};
  SendingPeer& server = t.Server("D", answer, 'G', '3');
  server.init_reply = peer::SendInitData(crc);
  t.Run("DIR");
  EXPECT_TRUE(server.finished) << testing::PrintToString(server.trace);
  EXPECT_EQ(t.Shown(), " \nall\n");
  for (const auto& r : server.replies) EXPECT_TRUE(r.check_ok) << r.type << r.seq;
  const std::string& sent = t.fake.serial.sent;
  const std::size_t g = sent.find("\x01$ GD");  // LEN 4: SEQ, TYPE, D and one check character
  EXPECT_NE(g, std::string::npos);
}

TEST(RemoteCommand, RepeatPrefixWithAControlPrefixedCharacter) {
  Remote t;
  std::vector<Step> answer = {{'S', ServerInit()}, {'X', ""}, {'D', "<~%#A>"}, {'Z', ""}, {'B', ""}};
  t.Server("D", answer);
  t.Run("DIR");
  EXPECT_EQ(t.Row(t.session.screen.row).substr(0, 8), "<\x01\x01\x01\x01\x01> ");
  EXPECT_EQ(t.Shown(), " \n<\u263A\u263A\u263A\u263A\u263A>");  // the transcript shows code page 437
}

TEST(RemoteCommand, TabsRunToTheNextStopOfEight) {
  Remote t;
  t.Server("D", {{'S', ServerInit()}, {'X', ""}, {'D', "a#Ib#I#M#J12345678#Ic#M#J"}, {'Z', ""}, {'B', ""}});
  t.Run("DIR");
  EXPECT_EQ(t.Shown(), " \na       b       \n12345678        c\n");
}

// Lost, damaged and repeated packets: the text arrives once, whole and in order.
TEST(RemoteCommand, ANoisyTextReplyArrivesWholeOnce) {
  struct Case {
    const char* what;
    std::set<std::size_t> lost, damaged, ack_ignored;
  };
  const Case cases[] = {
      {"a data packet lost", {3}, {}, {}},
      {"a data packet damaged", {}, {4}, {}},
      {"the header damaged", {}, {1}, {}},
      {"the S lost", {0}, {}, {}},
      {"acknowledgements missed", {}, {}, {0, 1, 2, 5}},
      {"the end damaged", {}, {7, 8}, {}},
  };
  std::string text;
  for (int i = 0; i < 30; ++i) text += "row " + std::to_string(i) + "\r\n";
  for (const auto& c : cases) {
    Remote t;
    SendingPeer& server = t.Server("D", TextAnswer("", text, 40));
    server.lost = c.lost;
    server.damaged = c.damaged;
    server.ack_ignored = c.ack_ignored;
    t.Run("DIR");
    std::string want = " \n";
    for (int i = 0; i < 30; ++i) want += "row " + std::to_string(i) + "\n";
    EXPECT_TRUE(server.finished) << c.what;
    EXPECT_EQ(t.Shown().substr(t.Shown().find(" \nrow 0")), want) << c.what << testing::PrintToString(server.trace);
    EXPECT_FALSE(t.Has("ABORTED")) << c.what;
  }
}

// The key comes while the second data packet is awaited (its first sending
// is lost). Ctrl-X and Ctrl-Z end the wait, the last acknowledgement goes
// again, and the packet is answered with their letter; Ctrl-C ends the
// dialogue there, Ctrl-E aborts it.
TEST(RemoteCommand, InterruptKeysDuringATextReply) {
  struct Case {
    std::uint8_t key;
    const char* what;
    std::vector<std::string> after;  // what the program sent after the Y of packet 2
    bool aborted;
  };
  const Case cases[] = {
      {24, "Ctrl-X", {"Y2", "Y3:X"}, false},
      {26, "Ctrl-Z", {"Y2", "Y3:Z"}, false},
      {3, "Ctrl-C", {}, false},
      {5, "Ctrl-E", {"E0: Abort while receiving data"}, true},
  };
  std::string text;
  for (int i = 0; i < 20; ++i) text += "entry " + std::to_string(i) + "\r\n";
  for (const auto& c : cases) {
    Remote t;
    SendingPeer& server = t.Server("D", TextAnswer("", text, 30));
    server.lost = {3};
    t.fake.console.line_mode = false;
    t.fake.console.PushKey({c.key, 0}, 1000);
    t.Run("DIR");
    std::vector<std::string> after = t.SentAfterAck(2);
    // Ctrl-X and Ctrl-Z let the text go on; after Ctrl-C and Ctrl-E nothing more is sent.
    if (!c.aborted && !c.after.empty() && after.size() > c.after.size()) after.resize(c.after.size());
    EXPECT_EQ(after, c.after) << c.what << testing::PrintToString(server.trace);
    EXPECT_EQ(t.Has("REMOTE command ABORTED\n"), c.aborted) << c.what;
  }
}

// Keys that are no interrupt key, typed while the answer comes, are dropped:
// no NAK, nothing resent, the text whole.
TEST(RemoteCommand, StrayKeysNeverDisturbTheDialogue) {
  const Key keys[] = {{'q', 16}, {28, 43} /* Ctrl-\\ */, {13, 28}, {0, 59} /* F1 */};
  std::string text, want = "type \n";
  for (int i = 1; i <= 30; ++i) {
    text += "line " + std::to_string(i) + "\r\n";
    want += "line " + std::to_string(i) + "\n";
  }
  for (const Key& k : keys) {
    Remote t;
    SendingPeer& server = t.Server("T(long.txt", TextAnswer("type", text));
    t.fake.console.line_mode = false;
    for (std::int64_t at = 20; at < 300; at += 37) t.fake.console.PushKey(k, at);
    t.Run("TYPE long.txt");
    EXPECT_GT(t.fake.clock.NowMs(), 300) << "every key came during the dialogue";
    EXPECT_TRUE(server.finished) << int{k.ch};
    EXPECT_EQ(t.Shown(), want) << int{k.ch};
    EXPECT_TRUE(t.Sent('N').empty()) << int{k.ch};
    EXPECT_EQ(t.ws().RetryCount, 0) << int{k.ch};
    EXPECT_TRUE(t.fake.console.keys.empty()) << int{k.ch};
  }
}

TEST(RemoteCommand, AnUnexpectedPacketAbortsWithTheEPacket) {
  struct Case {
    const char* what;
    std::vector<Step> answer;
    const char* shown_has;
  };
  const Case cases[] = {
      {"a D instead of the answer", {{'D', "x"}}, "REMOTE command ABORTED\n"},
      {"a Y inside the text", {{'S', ServerInit()}, {'X', ""}, {'D', "part"}, {'Y', ""}},
       " \npart\nREMOTE command ABORTED\n"},
      {"an E inside the text", {{'S', ServerInit()}, {'X', ""}, {'D', "part"}, {'E', "disk gone"}},
       "part \n Error Packet >>>> disk gone\nREMOTE command ABORTED\n"},
  };
  for (const auto& c : cases) {
    Remote t;
    t.Server("D", c.answer);
    t.Run("DIR");
    EXPECT_TRUE(t.Has(c.shown_has)) << c.what << "\n" << t.Shown();
    std::vector<peer::Reply> e = t.Sent('E');
    ASSERT_EQ(e.size(), 1u) << c.what;
    EXPECT_EQ(e[0].seq, 0) << c.what;
    EXPECT_EQ(e[0].data, " Abort while receiving data") << c.what;
  }
}

// A server that stops during a text: the last acknowledgement goes again
// through the retries, without a mark in the text, and when they are spent
// the dialogue ends with "retries exhausted " on a line of its own and the
// abort. A packet lost once is got back by the same resend.
TEST(RemoteCommand, ATimeOutDuringATextResendsTheLastAcknowledgement) {
  struct Case {
    const char* what;
    std::size_t silent_from, lost;  // by the packet's place in the answer: 0 the S, 1 the X, 2 on the D
    std::vector<std::string> after;  // what the program sent after the Y of packet 3
    std::string shown;               // the screen from the text on
    std::uint8_t key = 0;            // typed during the first resend's wait
  };
  const Case cases[] = {
      {"silent from the fifth packet", 5, SIZE_MAX,
       {"Y4", "Y4", "Y4", "Y4", "Y4", "Y4", "Y4", "Y4", "Y4", "Y4", "Y4", "E0: Abort while receiving data"},
       "abcdefghi\nretries exhausted \nREMOTE command ABORTED\n"},
      {"the fifth packet lost once", SIZE_MAX, 5, {"Y4", "Y4", "Y5", "Y6", "Y7", "Y8", "Y9", "Y10"},
       "abcdefghijklmnop\n"},
      // The keys keep their meaning during the resends: Ctrl-C sends nothing more.
      {"Ctrl-C during the resends", 5, SIZE_MAX, {"Y4", "Y4"}, "abcdefghi\n", 3},
      {"Ctrl-E during the resends", 5, SIZE_MAX, {"Y4", "Y4", "E0: Abort while receiving data"},
       "abcdefghi\nREMOTE command ABORTED\n", 5},
  };
  for (const auto& c : cases) {
    Remote t;
    SendingPeer& server = t.Server("D", TextAnswer("", "abcdefghijklmnop\r\n", 3));
    server.silent_from = c.silent_from;
    if (c.lost != SIZE_MAX) server.lost = {c.lost};
    if (c.key) {
      t.fake.console.line_mode = false;
      t.fake.console.PushKey({c.key, 0}, 7000);
    }
    t.Run("DIR");
    std::vector<std::string> after = t.SentAfterAck(3);
    EXPECT_EQ(after, c.after) << c.what << testing::PrintToString(server.trace);
    EXPECT_EQ(t.Shown(), " \n" + c.shown) << c.what;
  }
}

// An E packet that answers a resend, in any state of the dialogue, is the
// server's error: shown as one, and the dialogue aborts.
TEST(RemoteCommand, AnErrorPacketDuringTheRetriesIsShownAsOne) {
  struct Case {
    const char* what;
    std::size_t lost;  // the answer's packet whose first sending is lost; SIZE_MAX: the I's answer
    std::vector<Step> answer;
    std::string shown;
  };
  const Case cases[] = {
      {"the Y of the I", SIZE_MAX, {}, " Number of Retries      = 1 \n \n Error Packet >>>> busy\nREMOTE command ABORTED\n"},
      {"the answer to the request", 0, {{'E', "busy"}},
       " Number of Retries      = 1 \n \n Error Packet >>>> busy\nREMOTE command ABORTED\n"},
      {"a packet of the text", 3, {{'S', ServerInit()}, {'X', ""}, {'D', "part"}, {'E', "busy"}},
       " \npart \n Error Packet >>>> busy\nREMOTE command ABORTED\n"},
  };
  for (const auto& c : cases) {
    Remote t;
    if (c.lost == SIZE_MAX) {
      int is = 0;
      t.fake.serial.responder = [&](std::uint8_t b) {
        if (b == '\r' && ++is == 2) t.fake.serial.Arrive(wire::Packet(0, 'E', "busy"), t.fake.clock.NowMs() + 5);
      };
      t.Run("DIR");
      EXPECT_EQ(t.fake.serial.sent.find("\x01$ GD"), std::string::npos) << "no request after the error";
    } else {
      SendingPeer& server = t.Server("D", c.answer);
      server.lost = {c.lost};
      t.Run("DIR");
    }
    EXPECT_EQ(t.Shown(), c.shown) << c.what;
  }
}

// The prompt after a text follows its last character: on a line of its own
// only when the text ends with a line end.
TEST(RemoteCommand, ThePromptFollowsTheLastCharacterOfAText) {
  for (const std::string& text : {std::string("abc"), std::string("abc\r\n")}) {
    Remote t;
    t.Server("D", TextAnswer("", text));
    t.fake.console.lines = {"REMOTE DIR", "QUIT"};
    t.before = t.Output().size();
    RunCommandLoop(t.session);
    EXPECT_NE(t.Shown().find(std::string(text == "abc" ? "\nabc" : "\nabc\n") + "ZV-Kermit>QUIT"), std::string::npos)
        << t.Shown();
  }
}

// A server that never answers: ten resends of the I, the abort, and the
// command's text, meant for the server, does not run here.
TEST(RemoteCommand, ASilentServerEndsInTheAbort) {
  Remote t;
  t.Run("ERASE KEEP.TXT");
  EXPECT_EQ(t.PacketsSent(), 12);  // the I, its ten resends, the E
  EXPECT_TRUE(t.Has(" Number of Retries      = 10 \n"));
  EXPECT_TRUE(t.Has("retries exhausted \nREMOTE command ABORTED\n"));
  EXPECT_EQ(t.line.str(), "");
}

// --- the requests of QUIT ---

TEST(ServerQuitRequest, OneReplyDecidesTheMessage) {
  struct Case {
    char letter;
    char reply;  // 0: none comes
    const char* shown;
  };
  const Case cases[] = {
      {'F', 'Y', " Remote Kermit terminated. \n"},
      {'F', 'N', " Unable to terminate Remote Kermit. \n"},
      {'F', 0, " Unable to terminate Remote Kermit. \n"},
      {'L', 'Y', " Remote host is logging off \n"},
      {'L', 'E', " Remote host unable to execute a log off \n"},
      {'L', 0, " Remote host unable to execute a log off \n"},
  };
  for (const auto& c : cases) {
    for (int last_seq : {63, 5}) {
      Remote t;
      t.session.packet.OutPacket.Seq = static_cast<std::uint8_t>(last_seq);
      t.fake.serial.responder = [&](std::uint8_t b) {
        if (b == '\r' && c.reply) t.fake.serial.Arrive(wire::Packet(0, c.reply, ""), t.fake.clock.NowMs() + 5);
      };
      const std::size_t before = t.Output().size();
      ServerQuitRequest(t.session, c.letter);
      EXPECT_EQ(t.Output().substr(before), c.shown) << c.letter << c.reply;
      // Every request starts an exchange of its own: number 0, whatever came before.
      EXPECT_EQ(t.fake.serial.sent, wire::Packet(0, 'G', std::string(1, c.letter))) << c.letter << last_seq;
    }
  }
}

// Through the command loop: what REMOTE leaves runs next, as a local command.
TEST(RemoteCommand, WhatIsLeftRunsAsTheNextCommand) {
  PacketSession t;
  const std::size_t before = t.Output().size();
  t.RunLine("REMOTE FOO BAR");
  EXPECT_EQ(t.Output().substr(before),
            InvalidList(" FOO") + "Invalid Command >>>>>  BAR <<<<<\n--- Type HELP to see valid Commands.--- \n");
  PacketSession h;
  h.dir.Write("HERE.TXT", "x");
  h.RunLine("REMOTE HOST DIR");
  EXPECT_NE(h.Output().find("HERE.TXT"), std::string::npos) << h.Output();
  EXPECT_TRUE(h.fake.serial.sent.empty());
}

}  // namespace
