/*
 * Checks how file bytes and names are encoded into packet data fields and decoded back, both
 * against fields spelled out by hand and by round trip. A file in memory feeds the encoder through
 * a reader callback, and its encoder state carries the progress from one packet to the next. The
 * field is taken from the session's outgoing packet, put into the incoming one and decoded through
 * a writer callback that gets a byte and a repeat count. The prefix characters are session
 * settings, so a test sets them before it fills or decodes.
 */
#include "kermit/data_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "packet_session.h"

namespace {

// Fills packets from a file held in memory.
struct FileSource {
  std::string bytes;
  std::size_t at = 0;
  // Kept beside the bytes so that a second fill goes on where the first one stopped.
  EncoderState e;
  explicit FileSource(std::string b) : bytes(std::move(b)) { e.file_size = static_cast<std::int32_t>(bytes.size()); }
  // The reader holds a pointer to this object, so the source must stay alive and in place while
  // the reader is used. Near the end it returns a short count, and 0 once `at` reaches the size.
  ByteReader Reader() {
    return [this](std::uint8_t* data, std::size_t count) {
      const std::size_t n = std::min(count, bytes.size() - at);
      bytes.copy(reinterpret_cast<char*>(data), n, at);
      at += n;
      return n;
    };
  }
};

// Encodes one packet only; a longer file needs repeated calls with the same `f`.
std::string Fill(ProtocolSession& t, FileSource& f) {
  FillDataPacket(t.session, f.e, f.Reader());
  return ProtocolSession::DataOf(t.ws().OutPacket);
}

// Expands each repeat group in the writer, so the result can be compared byte for byte. `produced`
// receives the decoder's own count, which is of expanded bytes, not of field characters.
std::string Decode(ProtocolSession& t, std::string_view field, std::int32_t* produced = nullptr) {
  t.SetIn(field);
  std::string out;
  std::int32_t n = DecodeDataField(t.session, [&](std::uint8_t b, int count) {
    out.append(static_cast<std::size_t>(count), static_cast<char>(b));
    return true;
  });
  if (produced) *produced = n;
  return out;
}

// A space in `rep` or `bit8` turns that prefix off.
struct EncodeCase {
  const char* what;
  std::string file;
  char rep, bit8;
  std::string field;
};

// A repeat count travels as the character count + 32: 3 is '#', 4 is '$', and the largest group,
// 93, is '}'. So 100 equal bytes become 93 and 7, "~}A~'A". A control character is sent with bit
// 64 flipped behind the control prefix: 129 is the 8th-bit prefix, then '#', then 1 + 64 = 'A'.
TEST(FillDataPacket, EncodingRules) {
  const std::string hundred(100, 'A');
  const EncodeCase cases[] = {
      {"four equal bytes: a group of three and the last byte", "AAAA", '~', '&', "~#AA"},
      {"three in the middle", "xAAAy", '~', '&', "x~#Ay"},
      {"two stay plain", "xAAy", '~', '&', "xAAy"},
      {"the last byte never joins a run", "xAAA", '~', '&', "xAAA"},
      {"first byte of a packet starts nothing", "AAy", '~', '&', "AAy"},
      {"control character", "\x01", '~', '&', "#A"},
      {"DEL", "\x7F", '~', '&', "#?"},
      {"the control prefix is doubled", "#", '~', '&', "##"},
      {"the repeat prefix is quoted", "~", '~', '&', "#~"},
      {"plain when repeats are off", "~", ' ', '&', "~"},
      {"the 8th-bit prefix is quoted", "&", '~', '&', "#&"},
      {"plain when 8th-bit prefixing is off", "&", '~', ' ', "&"},
      {"129 with the 8th-bit prefix", "\x81", '~', '&', "&#A"},
      {"129 without it loses the top bit", "\x81", '~', ' ', "#A"},
      {"255", "\xFF", '~', '&', "&#?"},
      {"160 + '&'", "\xA6", '~', '&', "&#&"},
      {"a run of control characters", "x\x01\x01\x01y", '~', '&', "x~##Ay"},
      {"a run of 8-bit bytes", "x\x81\x81\x81\x81y", '~', '&', "x~$&#Ay"},
      {"a run of prefix characters", "x####y", '~', '&', "x~$##y"},
      {"no repeats when off", "xAAAAy", ' ', '&', "xAAAAy"},
      {"100 equal bytes: 93 and 7", "x" + hundred + "y", '~', '&', "x~}A~'Ay"},
      {"93 in one group", "x" + std::string(93, 'B') + "y", '~', '&', "x~}By"},
      {"94: a group and one more", "x" + std::string(94, 'B') + "y", '~', '&', "x~}BBy"},
  };
  for (const auto& c : cases) {
    ProtocolSession t;
    t.st().RepChar = c.rep;
    t.st().Bit8Quote = c.bit8;
    FileSource f(c.file);
    EXPECT_EQ(Fill(t, f), c.field) << c.what;
    // These files are short enough for one packet, so a single fill must take them whole.
    EXPECT_EQ(f.e.bytes_read, f.e.file_size) << c.what;
    // And back: the decoder gives the file, except the top bit that was dropped.
    t.ws().PeerCntrlQuote = t.st().CntrlQuote;
    std::string want = c.file;
    if (c.bit8 == ' ')
      for (char& ch : want) ch = static_cast<char>(ch & 0x7F);
    EXPECT_EQ(Decode(t, c.field), want) << c.what;
  }
}

// Sequence numbers wrap after 63, so the packet after 63 is 0. The old type 'F' and the old data
// must not survive the fill.
TEST(FillDataPacket, AdvancesTheNumberAndSetsTypeD) {
  ProtocolSession t;
  t.SetOut('F', 63, "NAME");
  FileSource f("abc");
  Fill(t, f);
  EXPECT_EQ(t.ws().OutPacket.Seq, 0);
  EXPECT_EQ(t.ws().OutPacket.Type, 'D');
}

struct LimitCase {
  std::int16_t remote_size;
  int limit;
};

// Up to 94 the limit is the size less 7, as in 94 - 7 = 87. From 95 on the long packet header
// costs three characters more, so 95 gives 85, less than 94 does.
TEST(FillDataPacket, LimitFromTheRemotePacketSize) {
  const LimitCase cases[] = {
      {94, 87}, {95, 85}, {1000, 990}, {80, 73}, {8, 1},
      {3, 1},                             // no room at all: one byte a packet rather than none
      {9024, kDataFieldSize - kEncodingOverrun},  // bounded by the field
  };
  for (const auto& c : cases) {
    ProtocolSession t;
    t.st().RemotePacketSize = c.remote_size;
    EXPECT_EQ(DataLimit(t.st()), c.limit) << c.remote_size;
    std::string text;
    // Neighbours differ and no letter needs a prefix, so each byte costs one character and the
    // field length equals the bytes taken. The text has to be longer than the largest limit.
    for (int i = 0; i < 5000; ++i) text += static_cast<char>('a' + i % 26);
    FileSource f(text);
    EXPECT_EQ(static_cast<int>(Fill(t, f).size()), c.limit) << c.remote_size;
    EXPECT_EQ(f.e.bytes_read, c.limit) << c.remote_size;
  }
}

TEST(FillDataPacket, LastByteMayPassTheLimitByItsPrefixes) {
  ProtocolSession t;  // limit 87
  std::string text;
  for (int i = 0; i < 86; ++i) text += static_cast<char>('a' + i % 26);
  // After 86 plain characters there is still room for one, so the next byte is taken and its three
  // characters bring the field to 89. The 'b' behind it shows that the limit ended the packet, not
  // the end of the file.
  FileSource f(text + "\x81" "b");
  EXPECT_EQ(Fill(t, f), text + "&#A");
}

// Every file comes back through the decoder, packet by packet, and no packet
// passes the field, whatever the sizes and prefixes.
TEST(FillDataPacket, RoundTripsAndStaysInsideTheField) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string file;
  while (file.size() < 60000) {
    std::uint8_t b = static_cast<std::uint8_t>(rng());
    // Runs go up to 199 bytes, past two full groups of 93; a run of 0 adds nothing.
    std::size_t run = rng() % 4 == 0 ? rng() % 200 : 1;
    if (rng() % 3 == 0) b = static_cast<std::uint8_t>(b | 0x80);
    // Clears the top bit that the line above may have set, leaving a plain control code.
    if (rng() % 5 == 0) b = static_cast<std::uint8_t>(b & 0x1F);
    file.append(run, static_cast<char>(b));
  }
  // The worst case for the field: every run ends in an 8-bit control group.
  std::string worst;
  while (worst.size() < 20000) worst += "\x81\x81\x81\x9F";
  for (const std::string* data : {&file, &worst}) {
    // Size 8 leaves a limit of one character, and 9024 is cut to what the field holds.
    for (int size : {8, 20, 94, 500, 4096, 9024}) {
      for (char rep : {'~', ' '}) {
        ProtocolSession t;
        t.st().RemotePacketSize = static_cast<std::int16_t>(size);
        t.st().RepChar = rep;
        t.ws().PeerCntrlQuote = '#';
        FileSource f(*data);
        std::string back;
        std::int32_t total = 0;
        int packets = 0;
        // The packet cap only ends the loop if the encoder stops making progress: at one byte a
        // packet the longer file needs little more than 60000.
        while (f.e.bytes_read < f.e.file_size && packets < 100000) {
          std::string field = Fill(t, f);
          ++packets;
          ASSERT_LE(static_cast<int>(field.size()), DataLimit(t.st()) + kEncodingOverrun) << size;
          ASSERT_LE(static_cast<int>(field.size()), kDataFieldSize);
          std::int32_t n = 0;
          back += Decode(t, field, &n);
          total += n;
          ASSERT_EQ(total, f.e.bytes_read);  // every packet decodes to what it took
        }
        EXPECT_EQ(back, *data) << "size " << size << " rep '" << rep << "'";
      }
    }
  }
}

// The size promises ten bytes but the reader delivers three. Those three still go into the packet,
// and `read_failed` tells this end from a normal one.
TEST(FillDataPacket, ReaderFailureStopsTheFill) {
  ProtocolSession t;
  EncoderState e;
  e.file_size = 10;
  int calls = 0;
  // Three bytes, then nothing: as a file that ends early.
  FillDataPacket(t.session, e, [&](std::uint8_t* data, std::size_t count) -> std::size_t {
    // Gives nothing if fewer than three bytes are asked for, so the copy below cannot overrun the
    // buffer.
    if (calls++ > 0 || count < 3) return 0;
    std::copy_n("abc", 3, data);
    return 3;
  });
  EXPECT_TRUE(e.read_failed);
  EXPECT_EQ(e.bytes_read, 3);
  EXPECT_EQ(ProtocolSession::DataOf(t.ws().OutPacket), "abc");
}

struct DecodeCase {
  const char* what;
  std::string field;
  char rep, bit8, peer_qctl;
  std::string bytes;
};

// A group cut off by the end of the field is dropped whole, and the bytes before it are kept.
// Behind the control prefix the low seven bits decide: 0xC1 has the low bits of 'A' and becomes
// 0x81, while 0xA3 has those of '#' and stays 0xA3.
TEST(DecodeDataField, Cases) {
  const DecodeCase cases[] = {
      {"a group of three", "~#A", '~', '&', '#', "AAA"},
      {"255", "&#?", '~', '&', '#', "\xFF"},
      {"a prefixed 64 is 0", "#@", '~', '&', '#', std::string(1, '\0')},
      {"a prefixed prefix stays", "#~#&##", '~', '&', '#', "~&#"},
      {"the peer's control prefix counts", "!A#A", '~', '&', '!', "\x01#A"},
      {"no repeats when off", "~#A", ' ', '&', '#', "~\x01"},
      {"no 8th bit when off", "&#A", '~', ' ', '#', "&\x01"},
      {"count 0 gives nothing", "~ Ab", '~', '&', '#', "b"},
      {"a repeated 8-bit control", "~$&#Z", '~', '&', '#', "\x9A\x9A\x9A\x9A"},
      {"cut after the repeat prefix", "ab~", '~', '&', '#', "ab"},
      {"cut after the count", "ab~#", '~', '&', '#', "ab"},
      {"cut after the 8th-bit prefix", "ab&", '~', '&', '#', "ab"},
      {"cut after the control prefix", "ab#", '~', '&', '#', "ab"},
      {"cut inside a full group", "ab~#&#", '~', '&', '#', "ab"},
      // Unprefixed 8-bit data: the low seven bits behind the control prefix decide.
      {"a control with its top bit", "#\xC1#\xBF", '~', ' ', '#', "\x81\xFF"},
      {"a prefix character with its top bit", "#\xA3#\xFE\xA3", '~', ' ', '#', "\xA3\xFE\xA3"},
  };
  for (const auto& c : cases) {
    ProtocolSession t;
    t.st().RepChar = c.rep;
    t.st().Bit8Quote = c.bit8;
    // The decoder goes by the peer's prefix, not our own: with '!' in force, "!A" is 1 and "#A" is
    // two plain characters.
    t.ws().PeerCntrlQuote = c.peer_qctl;
    // Stale characters beyond the field must not be read.
    for (auto& d : t.ws().InPacket.Data) d = 'Q';
    std::int32_t n = -1;
    EXPECT_EQ(Decode(t, c.field, &n), c.bytes) << c.what;
    EXPECT_EQ(n, static_cast<std::int32_t>(c.bytes.size())) << c.what;
  }
}

// The group of four 'c' is refused, so it is not counted, and the 'd' after it never reaches the
// writer.
TEST(DecodeDataField, WriterCanStopTheDecoding) {
  ProtocolSession t;
  t.SetIn("ab~$cd");
  std::string out;
  std::int32_t n = DecodeDataField(t.session, [&](std::uint8_t b, int count) {
    if (b == 'c') return false;
    out.append(static_cast<std::size_t>(count), static_cast<char>(b));
    return true;
  });
  EXPECT_EQ(out, "ab");
  EXPECT_EQ(n, 2);
}

TEST(DecodeDataField, LengthOfTheWholeFieldReadsNothingBeyond) {
  ProtocolSession t;
  t.st().RepChar = '~';
  std::string field(kDataFieldSize - 1, 'z');
  // The count and the character this prefix calls for would lie past the end of the array, so the
  // decoder must check the length before it reads them.
  field += '~';  // a repeat prefix as the very last character of the field
  std::int32_t n = 0;
  EXPECT_EQ(Decode(t, field, &n), std::string(kDataFieldSize - 1, 'z'));
  EXPECT_EQ(n, kDataFieldSize - 1);
}

struct TextCase {
  const char* what;
  std::string text;
  char rep, bit8;
  std::uint8_t parity;
  std::string field;
};

// Unlike file data, a run in a name is written out: "AAAA" stays four characters. With the 8th-bit
// prefix 0xE9 becomes "&i", since 0xE9 less its top bit is 'i'.
TEST(EncodeText, NamesTravelWithPrefixesButNoRepeatGroups) {
  const TextCase cases[] = {
      {"plain", "NOTES.TXT", '~', '&', kParityEven, "NOTES.TXT"},
      {"the prefix characters in force are quoted", "A#B&C~D%E.TXT", '~', '&', kParityEven, "A##B#&C#~D%E.TXT"},
      {"a prefix that is off travels plain", "A&B~C", ' ', ' ', kParityEven, "A&B~C"},
      {"a run stays a run", "AAAA.TXT", '~', '&', kParityEven, "AAAA.TXT"},
      {"a control character", "A\x01" "B", '~', '&', kParityEven, "A#AB"},
      {"a top bit with the 8th-bit prefix", "\xE9T\xC9", '~', '&', kParityEven, "&iT&I"},
      {"a top bit on an 8-bit line", "\xE9T\xC9", '~', ' ', kParityNone, "\xE9T\xC9"},
  };
  for (const auto& c : cases) {
    ProtocolSession t;
    t.st().RepChar = c.rep;
    t.st().Bit8Quote = c.bit8;
    t.st().Parity = c.parity;
    EncodeText(t.session, c.text, t.ws().OutPacket);
    EXPECT_EQ(ProtocolSession::DataOf(t.ws().OutPacket), c.field) << c.what;
    // The expected field is decoded rather than the encoder's output, so a fault in one direction
    // cannot hide one in the other.
    t.SetIn(c.field);
    EXPECT_EQ(DecodeText(t.session), c.text) << c.what;
  }
}

TEST(DecodeText, RepeatGroupsOfAPeerAndNoMoreThanATextHolds) {
  ProtocolSession t;
  t.SetIn("~$a.txt");
  EXPECT_EQ(DecodeText(t.session), "aaaa.txt");
  // The count '~' is 126 - 32 = 94, one more than our encoder puts in a group. Three such groups
  // make 282 characters, and the result is cut at the capacity of a text.
  t.SetIn("~~x~~y~~z");
  EXPECT_EQ(DecodeText(t.session).size(), Text::kCapacity);
}

}  // namespace
