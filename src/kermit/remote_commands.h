// REMOTE: one request to a Kermit server, after an exchange of parameters
// in an I packet, and the server's answer on the screen, short in its
// acknowledgement or long as a text transfer. And the finish and logout
// requests that the options of QUIT send.
#pragma once

#include <string>
#include <string_view>

#include "kermit/protocol_run.h"
#include "kermit/transfer_report.h"

inline constexpr std::string_view kRemoteWords =
    "bad       KERMIT    CWD       DIRECTORY ERASE     FINISH    HELP      LOGIN     JOURNAL   COPY      "
    "LOGOUT    MESSAGE   PROGRAM   QUERY     RENAME    TYPE      USAGE     VARIABLE  WHO       ";
inline constexpr int kRemoteSlotWidth = 10;
// The generic command letter of each slot; KERMIT's slot has none.
inline constexpr std::string_view kGenericLetters = " CDEFHIJKLMPQRTUVW";
static_assert(kRemoteWords.size() == 190);
static_assert(kGenericLetters.size() == 18);

// One length character tells at most this many characters.
inline constexpr int kLongestField = 94;

// REMOTE word [text]: takes its words and fields off line; what it leaves
// there runs as the next command. The dialogue reports to report.
void RemoteCommand(ProtocolRun& s, Text& line, TransferReport& report);

// Takes one field off the front of line, up to a ";" that is not its first
// character (the ";" goes too), and appends it behind its length character
// to request; with whole the field is all of line. Nothing for an empty
// line. False, with nothing taken, when the field is longer than
// kLongestField.
bool AppendField(Text& line, std::string& request, bool whole = false);

// The generic request letter ('F' finish, 'L' logout) under the next
// sequence number, without an I exchange; one reply decides the message.
void ServerQuitRequest(ProtocolRun& s, char letter);

// A reply that begins "DATE mm/dd/yy" or "TIME hh:mm:ss" sets the system
// date or time, when the platform allows it and the values are a real date
// or time of day.
void SetClockFromReply(ProtocolRun& s, std::string_view reply);
