// Characters with the top bit set in CONNECT mode: on a line without parity
// they are code page 437 glyphs (or, asked for, UTF-8), never controls; on a
// line with parity they lose the top bit as before.
#include <gtest/gtest.h>

#include <string>

#include "machine/serial_port.h"
#include "terminal_session.h"

namespace {

// Checks what becomes of bytes from 0x80 up, depending on the line's parity and on whether UTF-8
// is asked for. EightBitSession sets both before any byte arrives, marks the line as connected and
// counts packet starts, so a byte wrongly taken for a control shows up as a lost connection, a
// packet or a changed colour. The same bytes are given as a block through Feed and singly through
// FeedEach8, and both ways must leave the same text. The UTF-8 tests also split the bytes between
// blocks, since part of a character may have to be held until the rest comes.
struct EightBitSession : TerminalSession {
  int packets = 0;

  explicit EightBitSession(std::uint8_t parity, bool utf8 = false) {
    session.settings.Parity = parity;
    session.settings.host_utf8 = utf8 ? 1 : 0;
    session.serial.Connected = true;
    // The callback holds this object's address, so a session must stay where it was built: in a
    // copy it would go on counting in the original.
    session.connect.IncomingPacket = [this] { ++packets; };
  }
  // The bytes put on the line and handed over one at a time with their top
  // bit, as CONNECT takes them from a line of eight bits.
  void FeedEach8(std::string_view bytes) {
    OnLine(bytes);
    // The loop ends when the line has no byte left. It need not see each byte itself, because the
    // handling of a sequence may read its further bytes from the line.
    for (std::uint8_t ch = 0; GetChar8(session, ch);) HandleTerminalChar(line.terminal, ch);
  }
};

TEST(EightBitTerminal, TopBitBytesAreGlyphsWithoutParityAndLoseTheBitWithIt) {
  // With parity the top bit goes first and the byte is then judged: 0x84 becomes 0x04, EOT, and
  // ends the connection, 0x9B becomes ESC, and 0xC4 0xB3 0xDB become "D3[".
  struct Case {
    const char* what;
    std::uint8_t parity;
    // Some literals are split, as in "\x9b" "1mX", because a hex escape takes in all the hex
    // digits that follow it.
    std::string bytes;
    std::string shown;  // row 1 from column 1
    bool connected;
    int packets;
    int bold;
  } cases[] = {
      {"EOT with the top bit", kParityNone, "a\x84z", "a\x84z", true, 0, 0},
      {"EOT with the top bit, parity", kParityEven, "a\x84z", "az", false, 0, 0},
      {"CSI byte", kParityNone, "\x9b" "1mX", "\x9b" "1mX", true, 0, 0},
      {"CSI byte, parity: ESC 1, nothing", kParityEven, "\x9b" "1mX", "mX", true, 0, 0},
      {"ESC with the top bit before a sequence", kParityNone, "\x9b[1mX", "\x9b[1mX", true, 0, 0},
      {"ESC with the top bit, parity", kParityEven, "\x9b[1mX", "X", true, 0, 8},
      {"packet start with the top bit", kParityNone, "\x81x", "\x81x", true, 0, 0},
      {"packet start with the top bit, parity", kParityMark, "\x81x", "x", true, 1, 0},
      {"upper half glyphs", kParityNone, "\xc4\xb3\xdb\xff\x80", "\xc4\xb3\xdb\xff\x80", true, 0, 0},
      {"upper half glyphs, parity", kParityOdd, "\xc4\xb3\xdb", "D3[", true, 0, 0},
      {"DEL is still ignored", kParityNone, "a\x7f" "b", "ab", true, 0, 0},
      {"no character set applies: UK", kParityNone, "\x1b(A\x0f#\xa3", "\x9c\xa3", true, 0, 0},
      {"no character set applies: special graphics", kParityNone, "\x1b(0\x0fq\xf1", "\xc4\xf1", true, 0, 0},
      {"special graphics, parity", kParityEven, "\x1b(0\x0fq\xf1", "\xc4\xc4", true, 0, 0},
      {"UTF-8 not asked for: its bytes", kParityNone, "\xc3\x84!", "\xc3\x84!", true, 0, 0},
  };
  for (const Case& c : cases) {
    // A new session for each way, since a lost connection or bold would carry over.
    for (bool each : {false, true}) {
      EightBitSession t(c.parity);
      if (each)
        t.FeedEach8(c.bytes);
      else
        t.Feed(c.bytes);
      const std::string trace = std::string(c.what) + (each ? ", one at a time" : ", a block");
      EXPECT_EQ(t.Text(1, 1, static_cast<int>(c.shown.size())), c.shown) << trace;
      // The column also catches a surplus character after the expected text, which the comparison
      // above would not see.
      EXPECT_EQ(t.Col(), static_cast<int>(c.shown.size()) + 1) << trace;
      EXPECT_EQ(t.session.serial.Connected, c.connected) << trace;
      EXPECT_EQ(t.packets, c.packets) << trace;
      EXPECT_EQ(t.state().bold, c.bold) << trace;
    }
  }
}

TEST(EightBitTerminal, ATopBitGlyphTakesColumnEightyAndAplModeShowsItAsItIs) {
  EightBitSession t(kParityNone);
  t.Feed("\x1b[1;80H\xdb");
  EXPECT_EQ(t.Cell(80, 1).ch, 0xDB);
  // Writing in the last column leaves the cursor there; it does not wrap.
  EXPECT_EQ(t.Col(), 80);
  t.state().AplMode = true;
  t.Feed("\x1b[2;1H\xe8\x9b");
  EXPECT_EQ(t.Text(2, 1, 2), "\xe8\x9b");
  // Of the two bytes shown, the second is the one kept, with its top bit.
  EXPECT_EQ(t.state().LastAplChar, 0x9B);
}

TEST(Utf8Terminal, CharactersShowAsTheirCodePageGlyphsAndBrokenOnesAsTheirBytes) {
  // A well-formed character without a glyph gives one 0xFE, however many bytes it had, while a
  // malformed one shows each of its bytes. A byte that cannot continue a character is looked at
  // afresh: in C3 C3 84 the first C3 shows as itself and the second joins 84 to give 0x8E.
  struct Case {
    const char* what;
    std::string bytes;
    std::string shown;  // row 1 from column 1
    bool connected = true;
    int bold = 0;
  } cases[] = {
      {"accented capital", "\xc3\x84", "\x8e"},
      {"accented small", "\xc3\xa9t\xc3\xa9", "\x82t\x82"},
      {"box drawing", "\xe2\x94\x8c\xe2\x94\x80\xe2\x95\x90\xe2\x95\xac", "\xda\xc4\xcd\xce"},
      {"blocks and shades", "\xe2\x96\x88\xe2\x96\x91\xe2\x96\x80", "\xdb\xb0\xdf"},
      {"Greek", "\xce\xb1\xce\xa3\xcf\x80", "\xe0\xe4\xe3"},
      {"arrows are control-code glyphs", "\xe2\x86\x91\xe2\x86\x93\xe2\x86\x92\xe2\x86\x90", "\x18\x19\x1a\x1b"},
      {"bullet, not a bell", "\xe2\x80\xa2x", "\x07x"},
      {"glyphs of BS, LF and CR are no controls", "\xe2\x97\x98\xe2\x97\x99\xe2\x99\xaa!", "\x08\x0a\x0d!"},
      {"house", "\xe2\x8c\x82", "\x7f"},
      {"no-break space", "\xc2\xa0", "\xff"},
      {"no glyph: euro", "\xe2\x82\xac", "\xfe"},
      {"no glyph: four bytes", "\xf0\x9f\x98\x80", "\xfe"},
      {"no glyph: CJK", "\xe4\xb8\xad!", "\xfe!"},
      {"a lone continuation byte", "\x84z", "\x84z"},
      {"a first byte before ASCII", "\xc3" "A", "\xc3" "A"},
      {"two first bytes", "\xc3\xc3\x84", "\xc3\x8e"},
      {"overlong two bytes", "\xc0\x80", "\xc0\x80"},
      {"overlong three bytes", "\xe0\x80\x80", "\xe0\x80\x80"},
      {"surrogate", "\xed\xa0\x80", "\xed\xa0\x80"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},
      {"largest character", "\xf4\x8f\xbf\xbf", "\xfe"},
      {"bytes that begin nothing", "\xf5\xff\xfe", "\xf5\xff\xfe"},
      {"cut short by ASCII", "\xe2\x94x", "\xe2\x94x"},
      {"cut short by ESC, which is carried out", "\xe2\x94\x1b[1mA", "\xe2\x94" "A", true, 8},
      {"cut short by CR", "ab\xc3\rX", "Xb\xc3"},
      {"cut short by EOT", "\xc3\x04", "\xc3", false},
  };
  for (const Case& c : cases) {
    // Whole, then cut in two blocks at every place: a character split
    // between blocks shows as when it came whole. The rest waits on the
    // line, where a sequence cut short reads it.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      EightBitSession t(kParityNone, true);
      // The tail has to be on the line before the head is fed: a head that ends inside ESC [ 1 m
      // reads the rest from there at once.
      t.OnLine(c.bytes.substr(cut));
      t.Feed(c.bytes.substr(0, cut));
      std::string rest;
      // Takes just what the head left unread, so no byte is handled twice.
      for (std::uint8_t ch = 0; t.session.platform.ring.Take(ch);) rest += static_cast<char>(ch);
      t.Feed(rest);
      const std::string trace = std::string(c.what) + ", cut at " + std::to_string(cut);
      EXPECT_EQ(t.Text(1, 1, static_cast<int>(c.shown.size())), c.shown) << trace;
      // The rest of the row must be blank, or a held byte shown too early or twice could go
      // unnoticed.
      EXPECT_EQ(t.Text(1, static_cast<int>(c.shown.size()) + 1, 80), std::string(80 - c.shown.size(), ' '))
          << trace;
      EXPECT_EQ(t.session.serial.Connected, c.connected) << trace;
      EXPECT_EQ(t.state().bold, c.bold) << trace;
      // The bullet's glyph has code 7; the text alone would not show whether it had rung the bell
      // as well.
      EXPECT_EQ(t.fake.console.bells, 0) << trace;
    }
    EightBitSession each(kParityNone, true);
    each.FeedEach8(c.bytes);
    EXPECT_EQ(each.Text(1, 1, static_cast<int>(c.shown.size())), c.shown) << c.what << ", one at a time";
  }
}

TEST(Utf8Terminal, ALineWithParityBringsNoUtf8) {
  // UTF-8 is asked for here, but parity wins: with the top bits gone no byte of a multi-byte
  // character is left.
  EightBitSession t(kParityEven, true);
  t.Feed("\xc3\xa9" "\xc3\x84");  // 'C' ')', 'C' and EOT
  EXPECT_EQ(t.Text(1, 1, 3), "C)C");
  EXPECT_FALSE(t.session.serial.Connected);
}

TEST(Utf8Terminal, AHeldCharacterWaitsForTheNextBlockWhateverComesBetween) {
  EightBitSession t(kParityNone, true);
  t.Feed("x\xe2\x94");
  // The two held bytes show nothing and do not move the cursor, which stands just after the 'x'.
  EXPECT_EQ(t.Text(1, 1, 2), "x ");
  EXPECT_EQ(t.Col(), 2);
  // 0x80 completes E2 94 80, a horizontal line, which is glyph 0xC4, and 'y' follows in the next
  // column.
  t.Feed("\x80y");
  EXPECT_EQ(t.Text(1, 1, 3), "x\xc4y");
}

}  // namespace
