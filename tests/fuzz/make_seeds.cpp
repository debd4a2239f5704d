// Writes the seed corpora of the fuzz targets into FOLDER/NAME, from the
// packets, fields and texts the unit tests use:
//   zvk_fuzz_seeds tests/fuzz/corpus
// The files are kept in the repository; run this again after changing the
// input format of a target.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "kermit_wire.h"
#include "receive_input.h"
#include "sending_peer.h"
#include "terminal_input.h"
#include "tek_plots.h"
#include "test_bytes.h"

namespace {

namespace fs = std::filesystem;

// Set once by main before the seed functions run; Seed builds its paths under it.
fs::path folder;

// Makes the target's folder on demand and overwrites a seed of the same name, but leaves other
// files there: a seed that is renamed or dropped here stays on disk until it is deleted by hand.
// Binary mode keeps CR, LF and NUL bytes as given.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(folder / target);
  std::ofstream(folder / target / name, std::ios::binary) << bytes;
}

// The two leading bytes of a receive input, before they are encoded. The settings are the kOption
// bits, joined with | when a seed needs several.
struct Options {
  std::string_view command;
  std::uint8_t settings = 0;
};

// The first byte of the input names the command text by its place in the table.
char CommandByte(std::string_view text) {
  // The receive target takes this byte modulo the table's size, so an index from here finds the
  // same entry there. Reordering kCommandTexts changes what seeds already written mean.
  for (std::size_t i = 0; i < std::size(kCommandTexts); ++i)
    if (text == kCommandTexts[i]) return static_cast<char>(i);
  // The text is a string_view, which need not end in a NUL, hence the explicit length. Exiting
  // keeps a mistyped command from becoming a seed that runs another one.
  std::fprintf(stderr, "no such command text: %.*s\n", static_cast<int>(text.size()), text.data());
  std::exit(1);
}

// Any character other than '2' and '3' counts as the one-character check.
int CheckLength(char chkt) { return chkt == '2' ? 2 : chkt == '3' ? 3 : 1; }

// The peer's packets for the steps, the Send-Init with a 1-character check.
std::vector<std::string> Packets(const std::vector<peer::Step>& steps, char chkt) {
  std::vector<std::string> out;
  // Packet numbers run from 0 to 63 and then start over, so step 64 is number 0 again. The first
  // packet keeps the short check because another type holds only once the Send-Init exchange has
  // settled it.
  for (std::size_t i = 0; i < steps.size(); ++i)
    out.push_back(wire::Packet(static_cast<int>(i % 64), steps[i].type, steps[i].data, i == 0 ? 1 : CheckLength(chkt)));
  return out;
}

void Receive(const std::string& name, Options options, const std::vector<std::string>& answers) {
  std::string bytes = {CommandByte(options.command), static_cast<char>(options.settings)};
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // The separator goes between answers, so an empty answer leaves two in a row: "a", "", "b"
    // becomes a FF FF b, which the target splits into three answers, the middle one a lost packet.
    // An answer that held the separator byte itself would be split in two.
    if (i > 0) bytes += kAnswerEnd;
    bytes += answers[i];
  }
  Seed("receive", name, bytes);
}

void ReceiveFiles(const std::string& name, Options options, const std::vector<peer::File>& files,
             const peer::Params& p = {}) {
  // The same p shapes the batch and sets the check length of its packets, so the two cannot drift
  // apart.
  Receive(name, options, Packets(peer::Batch(files, p), p.chkt));
}

void ReceiveSeeds() {
  ReceiveFiles("one-text-file", {}, {{"DATA.TXT", "Hello, world\r\n"}});
  ReceiveFiles("batch-of-three", {}, {{"A.TXT", "one"}, {"B.TXT", ""}, {"C.TXT", "three"}});
  peer::Params crc;
  crc.chkt = '3';
  ReceiveFiles("every-byte-crc", {}, {{"ALL.BIN", EveryByte(1)}}, crc);
  peer::Params two;
  two.chkt = '2';
  // A Kermit repeat count goes up to 94: the runs of 200 and 100 are too long for one group, while
  // 94 fits exactly. The '~' and '#' are also the usual prefixes, here as file data.
  ReceiveFiles("runs-two-character-check", {},
          {{"RUNS.BIN", std::string(200, 'x') + std::string(100, '\0') + "ab" + std::string(94, '~') + "###"}}, two);
  peer::Params long_packets;
  long_packets.long_size = 1000;
  long_packets.data_limit = 900;
  long_packets.chkt = '3';
  // The option raises the program's own packet size to 1000 in the target, to match long_size.
  ReceiveFiles("long-packets", {"", kOptionLongPackets}, {{"LONG.BIN", LcgBytes(1500, 7)}}, long_packets);
  peer::Params plain;
  plain.qbin = 'N';
  plain.rept = ' ';
  // With 8th-bit and repeat prefixes off, '&' and '~' are ordinary data, while '#' still needs
  // quoting as the control prefix.
  ReceiveFiles("no-prefixes-parity-none", {"", kOptionParityNone}, {{"PLAIN.TXT", "\t#&~" + LetterRun(120)}}, plain);
  ReceiveFiles("as-template", {"*.TXT AS *.DOC"}, {{"FOO.TXT", "mapped"}});
  ReceiveFiles("host-and-folder-template", {"HOST:*.* AS OUT\\*.*"}, {{"REPORT.TXT", "into OUT"}});
  // The target puts a FOO.TXT in the folder beforehand, so even the first of these meets a name
  // already taken.
  ReceiveFiles("same-name-twice", {}, {{"FOO.TXT", "first"}, {"FOO.TXT", "second"}});
  ReceiveFiles("to-printer", {"", kOptionPrinter}, {{"PRINT.TXT", "to the printer\r\n"}});
  // In this mode the target reads the first packet itself and stops unless it is an S, so the
  // batch has to start with the Send-Init. The command text is not used.
  ReceiveFiles("from-connect-mode", {"", kOptionFromConnect}, {{"HOST.TXT", "the host started it"}});
  ReceiveFiles("printer-fails", {"", kOptionPrinter | kOptionPrinterFails}, {{"PRINT.TXT", "paper out"}});
  // The target fills every free variant of FULL.TXT before the transfer starts.
  ReceiveFiles("no-free-name", {}, {{"FULL.TXT", "no room"}});
  // The target creates OUT but not NOWHERE.
  ReceiveFiles("folder-missing", {"*.* AS NOWHERE\\*.*"}, {{"LOST.TXT", "nowhere"}});
  ReceiveFiles("many-wild-cards", {"*A*A*A*A*A*A*A*A*A* AS ?*?*?*?*?*?*?*?*?*?*"}, {{"BANANA.TAR.AA.A", "pieces"}});

  std::vector<std::string> error = Packets({{'S', peer::SendInitData({})}, {'E', "Host gave up"}}, '1');
  Receive("error-from-peer", {}, error);

  // A lost answer, a damaged file header sent again, a data packet repeated.
  std::vector<std::string> faults =
      Packets(peer::Batch({{"FAULTS.TXT", "abc"}}, {}), '1');  // S F D Z B
  std::string damaged = faults[1];
  // Swaps the character before the last for a different one: '!' becomes '"', and anything else
  // becomes '!'. The packet therefore differs whatever stood there.
  damaged[damaged.size() - 2] = damaged[damaged.size() - 2] == '!' ? '"' : '!';
  Receive("lost-damaged-repeated", {}, {faults[0], "", damaged, faults[1], faults[2], faults[2], faults[3], faults[4]});

  // With IBM-XON every later packet waits for an XON, and the mark is echoed.
  std::vector<std::string> xon = Packets(peer::Batch({{"XON.TXT", "half duplex"}}, {}), '1');
  // The first packet carries no echoed mark, since the peer speaks it before the program has sent
  // anything.
  for (std::size_t i = 0; i < xon.size(); ++i) xon[i] = (i == 0 ? "" : "\x01") + xon[i] + "\x11";
  Receive("ibm-xon", {"", kOptionIbmXon}, xon);
}

// Header: repeat prefix, 8th-bit prefix, control prefix, refuse-after, packet size index.
void Decode(const std::string& name, const std::string& header, const std::string& field) {
  Seed("decode", name, header + field);
}

void DecodeSeeds() {
  // Built from a character list because the fourth byte is 0, where a string literal would end.
  // Index 8 picks packet size 94 from the target's table.
  const std::string usual = {'~', '&', '#', 0, 8};
  // '#' as a count is 35 - 32 = 3, so this decodes to AAA.
  Decode("repeat-group", usual, "~#A");
  // "#?" is DEL, 0x7F; the '&' adds the top bit and makes it 0xFF.
  Decode("eight-bit-delete", usual, "&#?");
  Decode("control-null", usual, "#@");
  // '$' counts 36 - 32 = 4 and "&#A" is 0x81, so the field gives x, four bytes of 0x81, then y.
  Decode("repeated-eight-bit-control", usual, "x~$&#Ay");
  Decode("text", usual, "Hello, world##~");
  Decode("every-byte", usual, peer::EncodeFile(EveryByte(1), {}).front());
  // The output takes two calls and refuses the next; the field also ends in a repeat prefix with
  // neither count nor character after it.
  Decode("cut-prefix", std::string{'~', '&', '#', 2, 8}, "ab~");
  // Index 12 picks packet size 1000.
  Decode("no-eight-bit-no-repeat-long", std::string{' ', ' ', '#', 0, 12}, LetterRun(300, 3) + "#M#J");
  // Index 3 picks packet size 9, so the 50 z's are sent in tight fields. '!' is 33, the lowest
  // control prefix the round trip keeps as given.
  Decode("small-packets", std::string{'~', '&', '!', 0, 3}, std::string(50, 'z') + "\x01\x81!");
}

void SetSeeds() {
  const char* lines[] = {
      "SET 19",
      "SET EVEN ODD",
      "SET ON TWO ONE HALF FULL IBM-XON",
      "SET P DI C",
      "SET 1200 ; STATUS",
      "SET\n1200 EVEN",
      "SET TIMEOUT 2",
      "PARMS SET PACKETSIZE 5000",
      "PARMS SET PA 4000 TI $1F CN ! CH 3 BIT8QUOTE NULL REPCHAR }",
      "PARMS SET STAR 31 EOL 10 PAD 127 NUMPAD 3 TI -1",
      "PARMS SET REPCHAR # BIT8QUOTE y CHECKTYPE NULL",
      "AUDIO LINE25 PARMS DO SET 1200  ",
      "STATUS HELP FOO",
      "S 300 ; PARMS ; SET\nTIMEOUT 99999",
  };
  int n = 0;
  // Seeds are numbered by position: add new lines at the end, or the later ones change their file
  // names.
  for (const char* l : lines) Seed("set_command", "line-" + std::to_string(++n), l);
}

void FileNameSeeds() {
  const char* cases[][3] = {
      {"*.TXT", "FOO.TXT", "*.DOC"},     {"*.*", "FOO.TXT", "NEW.*"},
      {"A?C.TXT", "ABC.TXT", "X?Z.TXT"}, {"FOO.TXT", "foo.txt", "BAR.TXT"},
      {"*.*", "README", "*.*"},          {"C:\\SRC\\*.C", "MAIN.C", "*.OBJ"},
      {"A*B", "AB", "X*Y"},              {"*.TXT", "FOO.TXT", "D:\\OUT\\*.LST"},
      {"*", "FOO.TXT", "*.*"},           {"*", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "*"},
      {":*.TXT", "FOO.TXT", "*"},        {"*A*A*A*A*A*A*A*A*A*A", "AAAAAAAAAAAAAAAAAAAAAA", "?*?*?*?*?*?*?*?*?*?*"},
      {"HOST:*.*", "../up/..\\x:y.txt", "*.*"},
  };
  int n = 0;
  // The target splits at line ends into pattern, name and template, so none of the three may
  // contain one.
  for (const auto& c : cases) Seed("file_name", "case-" + std::to_string(++n), std::string(c[0]) + "\n" + c[1] + "\n" + c[2]);
}

void TerminalSeeds() {
  // Kept apart from the text after it: in a single literal, a following hex digit, as in ESC D or
  // ESC 7, would be read as part of the \x escape.
  const std::string esc = "\x1b";
  struct {
    std::uint8_t options;
    std::string bytes;
  } cases[] = {
      {0, "plain text\r\nand a second line\ttab\b\x07"},
      {0, esc + "[12;7H" + esc + "[6n" + esc + "[x" + esc + "[c" + esc + "Z"},
      {0, esc + "[1;31;44mcolour" + esc + "[0m" + esc + "[7m" + esc + "[?5h" + esc + "[m" + esc + "[?5l"},
      {0, esc + "[5;20r" + esc + "[20;1Hline\n\n" + esc + "M" + esc + "D" + esc + "E" + esc + "[r"},
      {0, esc + "[2J" + esc + "[1J" + esc + "[K" + esc + "[1K" + esc + "[2K" + esc + "[3L" + esc + "[2M"},
      {0, esc + "#8" + esc + "#6AB" + esc + "#5" + esc + "(0lqk" + esc + "(A#\x0e#\x0f#"},
      {kTerminalOptionNoWrap, std::string(170, 'x') + esc + "[24;79Habc"},
      {kTerminalOptionVt52, esc + "Y%%" + esc + "A" + esc + "Z" + esc + "<" + esc + "[?2l" + esc + "H"},
      {kTerminalOptionPrint, "abc" + esc + "[1m" + "d" + esc + "[6i" + "hidden" + esc + "[7i" + esc + "[4i"},
      {0, esc + "[1;2;3;4;5;6;7;8;9;10;11;12;13m" + esc + "[12\b5H" + esc + "[?7;?3h" + esc + "7" + esc + "8"},
      {kTerminalOptionApl, "O\bM c\bF a A\bB"},
      {0, esc + "[3g" + esc + "H" + esc + "[g" + esc + "=" + esc + ">" + esc + "[1q" + esc + "c"},
      {0, esc + "[1" + std::string(1, kTerminalPieceEnd) + ";5H" + std::string(1, kTerminalPieceEnd) + esc},
      {kTerminalOptionEightBit, "a\x84\x9b[1m\x81\xdb" + esc + "[1;80H\xc4\xb3"},
      {kTerminalOptionUtf8, "gr\xc3\xbcn \xe2\x94\x80\xe2\x94" + std::string(1, kTerminalPieceEnd) + "\x80\xc3" + esc +
                                "[1m\xf0\x9f\x98\x80\xed\xa0\x80\xe2\x86\x91\xe2\x80\xa2"},
  };
  int n = 0;
  for (const auto& c : cases) Seed("terminal", "stream-" + std::to_string(++n), std::string(1, static_cast<char>(c.options)) + c.bytes);
}

void CommandFileSeeds() {
  // KERMIT.DEF, then the command file, then what arrives on the line.
  const std::string cases[][3] = {
      {"", "ECHO hello\nQUIT", ""},
      {"LOGIN OUTPUT user~\nPW OUTPUT secret~\n", "LOG SESSION.LOG\nINPUT 5 login:\nLOGIN\nINPUT 5 Password:\nPW\nLOG OFF\n",
       "Welcome\r\nlogin: \r\nPassword: "},
      {"A B\nB STATUS\n\n  lower   ECHO x\r\nGONE x\nGONE\n", "A\nDEFINE\nlower y\nDEFINE C\nDEFINE", ""},
      {"ABCDEFGHIJKL ECHO cut\r\r\n", "abcdefghij\nTAKE OTHER.CMD\nECHO never\n", ""},
      {"", "DEFINE T TAKE RUN.CMD\nINPUT -1 x\nPAUSE 70000 OUTPUT x~\nT\n", "xxxxxxxx"},
      {"S ECHO not sending\n\x1a after the end", "S\nSE\nLOG off\nLOG AB\nINPUT 2 aab\nQUIT\nECHO never",
       "aabxab"},
  };
  // The separators below are one-character strings because appending the literal "\0" would add
  // nothing.
  int n = 0;
  for (const auto& c : cases)
    Seed("command_file", "case-" + std::to_string(++n), c[0] + std::string(1, '\0') + c[1] + std::string(1, '\0') + c[2]);
}

}  // namespace

// Host streams of plots, texts, the bell and graphic input, with keys after 0xFF.
void TekSeeds() {
  using namespace tek_plots;
  const std::string esc(1, kEsc), keys = "\xff";
  Seed("tek", "small_plot", SmallPlot());
  Seed("tek", "sine_plot", SinePlot());
  Seed("tek", "text_terminators", Label(64, 32, "HI\r\n") + "\x07" + keys + "k");
  // The literal is split before "A" because A is a hex digit and would otherwise join the \xcb
  // escape.
  Seed("tek", "gin", MoveTo(10, 10) + esc + "\x1a" + keys + "\xcd\xcd\xc8\xd0\xcb" "A");
  Seed("tek", "gin_end", std::string(1, kGs) + esc + "\x1a" + keys + "\xcf");
  Seed("tek", "erase_then_draw", MoveTo(0, 0) + Address(1023, 779) + esc + "\x0c" + MoveTo(5, 5) + Address(6, 6));
  Seed("tek", "bell_in_graph", MoveTo(100, 100) + Address(200, 200) + "\x07" + keys + "x");
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zvk_fuzz_seeds FOLDER\n");
    return 2;
  }
  // Must come before the calls below, which may run in any order since each writes to a target
  // folder of its own.
  folder = argv[1];
  ReceiveSeeds();
  DecodeSeeds();
  SetSeeds();
  FileNameSeeds();
  TerminalSeeds();
  TekSeeds();
  CommandFileSeeds();
  return 0;
}
