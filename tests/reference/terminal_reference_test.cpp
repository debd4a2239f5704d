// The terminal against a reference emulator: recorded host output (vttest's
// screens and sessions of bash, less, vi and top, all for a VT100 of 80 x 24;
// tests/data/terminal, re-recorded by tools/terminal_recorder) is played
// through the program's interpreter, as CONNECT mode hands it the line, and
// through libvterm, and the cells of rows 1 to 24 are compared at every
// screen the host showed. Row 25 is ours alone (the status line). libvterm
// starts as it does (auto wrap on, which TERM=vt100 promises the hosts; US
// ASCII in G0 and G1), with the one VT100 behaviour it lacks added (below).
// Compared: the character (ours through code page 437), bold, underline,
// blink and the colours with reverse video applied; on a cell blank on both
// sides only the background.
//
// A difference passes only when a row of kKept covers it, and each row must
// still cover one: a fixed difference leaves its row stale, and the test
// says so. After a change, ZVK_REFERENCE_TABLE=1 prints the rows that cover
// every difference found (rules to be named) with a count of the screens
// alike for each stream, and ZVK_REFERENCE_SCREENS=1
// prints both screens at each screen that differs (=all: at every screen).
#include <gtest/gtest.h>

#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "terminal_session.h"

namespace {

constexpr int kRows = 24;
constexpr int kCols = 80;

// What a cell shows, as both sides can say it.
struct Look {
  char32_t ch = U' ';
  int fg = 7, bg = 0;  // ANSI colour numbers 0-7
  bool bold = false, underline = false, blink = false;
};

using Screen = std::array<std::array<Look, kCols>, kRows>;

bool Blank(char32_t c) { return c == U' ' || c == 0 || c == 0xA0; }

// The kinds of difference, one letter each: c the character, b bold,
// u underline, k blink, f the colours (foreground or, on a blank, background).
std::string Kinds(const Look& ours, const Look& theirs) {
  std::string k;
  const bool blank = Blank(ours.ch) && Blank(theirs.ch);
  if (!blank && ours.ch != theirs.ch) k += 'c';
  if (blank) {
    if (ours.bg != theirs.bg) k += 'f';
    return k;
  }
  if (ours.bold != theirs.bold) k += 'b';
  if (ours.underline != theirs.underline) k += 'u';
  if (ours.blink != theirs.blink) k += 'k';
  if (ours.fg != theirs.fg || ours.bg != theirs.bg) k += 'f';
  return k;
}

// ---- Ours: the terminal on its own, fed in blocks from the line as CONNECT
// mode hands them over: a sequence cut at a block's end reads on from the line.

// PC colour bits to ANSI colour numbers (the inverse of the SGR colour map).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Ours {
  TerminalFixture t;
  void Play(std::string_view bytes) {
    constexpr std::size_t kBlock = 4096;
    t.OnLine(bytes);
    while (t.host.taken < t.host.line.size()) {
      const std::string block = t.host.line.substr(t.host.taken, kBlock);
      t.host.taken += block.size();
      t.Feed(block);
    }
  }
  Screen Cells() const {
    Screen s;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        const ScreenCell cell = t.Cell(c + 1, r + 1);
        Look& l = s[r][c];
        l.ch = cell.ch == 0 ? U' ' : Cp437ToUnicode(cell.ch);
        l.fg = kPcToAnsi[cell.attr & 7];
        l.bold = (cell.attr & 8) != 0;
        l.bg = kPcToAnsi[(cell.attr >> 4) & 7];
        l.blink = (cell.attr & 0x80) != 0;
      }
    return s;
  }
};

// ---- Theirs: libvterm with its screen layer, 24 x 80, not UTF-8.

struct VTermFree {
  void operator()(VTerm* vt) const { vterm_free(vt); }
};

struct Theirs {
  std::unique_ptr<VTerm, VTermFree> vt{vterm_new(kRows, kCols)};
  VTermScreen* screen = nullptr;
  static void Discard(const char*, size_t, void*) {}  // its answers go nowhere

  Theirs() {
    vterm_set_utf8(vt.get(), 0);
    vterm_output_set_callback(vt.get(), &Discard, nullptr);
    screen = vterm_obtain_screen(vt.get());
    vterm_screen_reset(screen, 1);
  }
  // libvterm 0.1.4 leaves the column mode (ESC [ ? 3 h and l) alone; a
  // VT100 erases the screen and homes the cursor on it, and vttest counts on
  // that, so it is told to after each.
  void Play(std::string_view bytes) {
    for (;;) {
      std::size_t at = std::string_view::npos;
      for (std::string_view mode : {"\x1b[?3h", "\x1b[?3l"}) at = std::min(at, bytes.find(mode));
      if (at == std::string_view::npos) break;
      Write(bytes.substr(0, at + 5));
      Write("\x1b[2J\x1b[H");
      bytes.remove_prefix(at + 5);
    }
    Write(bytes);
  }
  void Write(std::string_view bytes) { vterm_input_write(vt.get(), bytes.data(), bytes.size()); }

  static int Colour(const VTermColor& c, bool is_fg) {
    if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return is_fg ? 7 : 0;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx & 7;
    return is_fg ? 7 : 0;
  }
  Look At(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
    Look l;
    l.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    l.fg = Colour(cell.fg, true);
    l.bg = Colour(cell.bg, false);
    if (cell.attrs.reverse != 0) std::swap(l.fg, l.bg);  // the screen's reverse (DECSCNM) included
    l.bold = cell.attrs.bold != 0;
    l.underline = cell.attrs.underline != 0;
    l.blink = cell.attrs.blink != 0;
    return l;
  }
  Screen Cells() const {
    Screen s;
    VTermState* state = vterm_obtain_state(vt.get());
    for (int r = 0; r < kRows; ++r) {
      // A double-width row holds 40 characters; shown, each takes two columns.
      const bool wide = vterm_state_get_lineinfo(state, r)->doublewidth != 0;
      for (int c = 0; c < kCols; ++c) {
        if (!wide) {
          s[r][c] = At(r, c);
        } else {
          s[r][c] = At(r, c / 2);
          if (c % 2 == 1) s[r][c].ch = U' ';
        }
      }
    }
    return s;
  }
};

// ---- The recorded streams and their screens.

struct Mark {
  std::size_t offset;
  std::string label;
};

struct Recorded {
  std::string bytes;
  std::vector<Mark> marks;
};

Recorded Load(const std::string& name) {
  const std::string base = std::string(ZVK_TEST_DATA) + "/terminal/" + name;
  Recorded r;
  std::ifstream bytes(base + ".bytes", std::ios::binary);
  r.bytes.assign(std::istreambuf_iterator<char>(bytes), {});
  std::ifstream marks(base + ".marks");
  Mark m;
  while (marks >> m.offset >> m.label) r.marks.push_back(m);
  return r;
}

constexpr const char* kStreams[] = {"vttest_1",     "vttest_2",     "vttest_3",   "vttest_6",
                                    "vttest_8",     "session_bash", "session_less", "session_vi",
                                    "session_top"};

struct Difference {
  std::string stream, screen;
  int row, col;  // 1-based
  Look ours, theirs;
  std::string kinds;
};

struct Played {
  std::vector<Difference> differences;
  std::vector<std::string> screens;            // every label, in order
  std::map<std::string, std::string> shown;    // label -> both screens, where they differ
  std::vector<std::string> differing;           // the labels of the screens that differ
};

// For the printouts: a glyph of code page 437 or ASCII as itself, any other
// as the replacement character (Describe gives its number).
std::string Utf8(char32_t c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  std::string out;
  if (const auto cell = UnicodeToCp437High(c))
    AppendCp437Utf8(out, *cell);
  else
    out = "\xEF\xBF\xBD";
  return out;
}

std::string Describe(const Look& l) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "'%s' U+%04X fg %d bg %d%s%s%s", Utf8(Blank(l.ch) ? U' ' : l.ch).c_str(),
                static_cast<unsigned>(l.ch), l.fg, l.bg, l.bold ? " bold" : "", l.underline ? " underline" : "",
                l.blink ? " blink" : "");
  return buf;
}

std::string SideBySide(const Screen& ours, const Screen& theirs) {
  std::string out = "     ours" + std::string(kCols - 4, ' ') + "libvterm\n";
  for (int r = 0; r < kRows; ++r) {
    char num[8];
    std::snprintf(num, sizeof num, "%2d%c |", r + 1, ours[r] == theirs[r] ? ' ' : '*');
    out += num;
    for (const Look& l : ours[r]) out += Utf8(Blank(l.ch) ? U' ' : l.ch);
    out += "| |";
    for (const Look& l : theirs[r]) out += Utf8(Blank(l.ch) ? U' ' : l.ch);
    out += "|\n";
  }
  return out;
}

bool operator==(const Look& a, const Look& b) { return Kinds(a, b).empty(); }

bool ShowAll() {
  const char* v = std::getenv("ZVK_REFERENCE_SCREENS");
  return v != nullptr && std::string_view(v) == "all";
}

Played Play(const std::string& name) {
  const Recorded rec = Load(name);
  Played p;
  Ours ours;
  Theirs theirs;
  std::size_t at = 0;
  for (const Mark& m : rec.marks) {
    const std::string_view part = std::string_view(rec.bytes).substr(at, m.offset - at);
    ours.Play(part);
    theirs.Play(part);
    at = m.offset;
    p.screens.push_back(m.label);
    const Screen a = ours.Cells(), b = theirs.Cells();
    const std::size_t first_here = p.differences.size();
    bool differs = false;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c)
        if (std::string k = Kinds(a[r][c], b[r][c]); !k.empty()) {
          p.differences.push_back({name, m.label, r + 1, c + 1, a[r][c], b[r][c], k});
          differs = true;
        }
    if (differs) p.differing.push_back(m.label);
    if (differs || ShowAll()) {
      // Beside the characters, the first cell of each kind that differs.
      std::string first;
      for (char kind : std::string_view("cbukf"))
        for (std::size_t i = first_here; i < p.differences.size(); ++i)
          if (const Difference& d = p.differences[i]; d.kinds.find(kind) != std::string::npos) {
            first += std::string("  ") + kind + ": row " + std::to_string(d.row) + " col " + std::to_string(d.col) +
                     ", ours " + Describe(d.ours) + ", theirs " + Describe(d.theirs) + "\n";
            break;
          }
      p.shown[m.label] = SideBySide(a, b) + first;
    }
  }
  return p;
}

// ---- The differences that the program keeps, each for a rule it keeps.
//
// stream: a stream's name or "*"; screens: labels, separated by commas, a
// trailing '*' matching any ending ("*" alone: every screen); rows and
// columns: the region, inclusive; kinds: the letters of Kinds() it covers.

struct Kept {
  const char* stream;
  const char* screens;
  int row1, row2, col1, col2;
  const char* kinds;
  const char* rule;
};

// The rules the terminal keeps where it differs, named once. A fault found
// here that is to be mended gets a row whose rule starts "(to vanish)"
// until it is.
constexpr const char* kOriginRows =
    "origin mode: a cursor address counts its row from the top of the screen, not from the top margin";
constexpr const char* kTabClearAny = "ESC [ g with any parameter but 3 clears the stop at the cursor (1 g and 2 g too)";
constexpr const char* kUnderlineBlue =
    "ESC [ 4 m is light blue on black (underlined only on a monochrome adapter), reversed with the screen";
constexpr const char* kDecGraphics =
    "the special-graphics set maps only a-z, to code page 437: ` and { | } ~ unchanged, b-i as ?, a a full block, "
    "o p r s the middle line and _";
constexpr const char* kLinesWholeScreen = "ESC [ L and ESC [ M work on rows 1-24, not within the scrolling region";
constexpr const char* kNoCharEditing = "ESC [ @, ESC [ P and insert mode (ESC [ 4 h) are accepted and do nothing";

constexpr Kept kKept[] = {
    {"vttest_1", "screen.3,screen.4", 3, 20, 1, 80, "c", kOriginRows},
    {"vttest_2", "screen.2", 1, 1, 1, 80, "c", kTabClearAny},
    {"vttest_2", "screen.11", 1, 24, 1, 80, "c", kOriginRows},
    {"vttest_2", "screen.13,screen.14,screen.15", 1, 24, 1, 80, "buf", kUnderlineBlue},
    {"vttest_2", "screen.15", 16, 16, 1, 80, "c", kDecGraphics},
    {"vttest_3", "screen.1", 14, 14, 1, 80, "c", kDecGraphics},
    {"vttest_6", "status.1", 8, 8, 1, 80, "cf", kOriginRows},
    {"vttest_8", "screen.2,screen.9", 1, 24, 1, 80, "c", kLinesWholeScreen},  // with kOriginRows
    {"vttest_8", "screen.3,screen.4,screen.5,screen.10,screen.11,screen.13", 1, 24, 1, 80, "c", kNoCharEditing},
    // On rows made double width.
    {"vttest_8", "screen.6,screen.7,screen.12,screen.14", 1, 24, 1, 80, "c", kNoCharEditing},
    // The output of the printf of attributes.
    {"session_bash", "command.2,command.3", 4, 5, 1, 80, "buf", kUnderlineBlue},
};

bool ScreenMatches(std::string_view patterns, const std::string& label) {
  while (!patterns.empty()) {
    const std::size_t comma = patterns.find(',');
    std::string_view p = patterns.substr(0, comma);
    patterns = comma == std::string_view::npos ? std::string_view() : patterns.substr(comma + 1);
    if (!p.empty() && p.back() == '*') {
      p.remove_suffix(1);
      if (label.compare(0, p.size(), p) == 0) return true;
    } else if (label == p) {
      return true;
    }
  }
  return false;
}

// A row covers a difference when every kind of it is among the row's kinds;
// the differences of one cell may also be spread over several rows.
bool Covered(const Difference& d, std::vector<bool>& used) {
  std::string rest = d.kinds;
  for (std::size_t i = 0; i < std::size(kKept); ++i) {
    const Kept& k = kKept[i];
    if (std::string_view(k.stream) != "*" && d.stream != k.stream) continue;
    if (!ScreenMatches(k.screens, d.screen)) continue;
    if (d.row < k.row1 || d.row > k.row2 || d.col < k.col1 || d.col > k.col2) continue;
    std::string left;
    bool took = false;
    for (char kind : rest) {
      if (std::string_view(k.kinds).find(kind) != std::string_view::npos)
        took = true;
      else
        left += kind;
    }
    if (took) {
      used[i] = true;
      rest = left;
    }
  }
  return rest.empty();
}

// The rows that would cover these differences: one a screen and kind, over
// the smallest region holding them.
std::string SuggestedRows(const std::vector<Difference>& ds) {
  struct Box {
    int r1 = kRows, r2 = 1, c1 = kCols, c2 = 1;
  };
  std::map<std::string, Box> boxes;  // "stream screen kind" in order of appearance
  std::vector<std::string> order;
  for (const Difference& d : ds)
    for (char kind : d.kinds) {
      const std::string key = d.stream + " " + d.screen + " " + kind;
      auto [it, fresh] = boxes.try_emplace(key);
      if (fresh) order.push_back(key);
      Box& b = it->second;
      b.r1 = std::min(b.r1, d.row);
      b.r2 = std::max(b.r2, d.row);
      b.c1 = std::min(b.c1, d.col);
      b.c2 = std::max(b.c2, d.col);
    }
  std::ostringstream out;
  for (const std::string& key : order) {
    std::istringstream parts(key);
    std::string stream, screen, kind;
    parts >> stream >> screen >> kind;
    const Box& b = boxes[key];
    out << "{\"" << stream << "\", \"" << screen << "\", " << b.r1 << ", " << b.r2 << ", " << b.c1 << ", "
        << b.c2 << ", \"" << kind << "\", \"?\"},\n";
  }
  return out.str();
}

bool Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' && std::string_view(v) != "0";
}

class TerminalReference : public testing::TestWithParam<const char*> {};

TEST_P(TerminalReference, EveryDifferenceIsKept) {
  const Played p = Play(GetParam());
  ASSERT_FALSE(p.screens.empty()) << "no screens recorded for " << GetParam();
  if (Env("ZVK_REFERENCE_SCREENS"))
    for (const auto& [label, both] : p.shown) std::printf("== %s %s\n%s", GetParam(), label.c_str(), both.c_str());
  if (Env("ZVK_REFERENCE_TABLE")) {
    std::string differing;
    for (const std::string& label : p.differing) differing += " " + label;
    std::printf("// %s: %zu of %zu screens alike; differing:%s\n%s", GetParam(), p.screens.size() - p.differing.size(),
                p.screens.size(), differing.c_str(), SuggestedRows(p.differences).c_str());
  }
  std::vector<bool> used(std::size(kKept));
  std::vector<Difference> loose;
  for (const Difference& d : p.differences)
    if (!Covered(d, used)) loose.push_back(d);
  std::string report;
  for (std::size_t i = 0; i < loose.size() && i < 40; ++i) {
    const Difference& d = loose[i];
    report += "(" + d.stream + ", " + d.screen + ", row " + std::to_string(d.row) + ", col " +
              std::to_string(d.col) + ", ours " + Describe(d.ours) + ", theirs " + Describe(d.theirs) + ")\n";
  }
  EXPECT_TRUE(loose.empty()) << loose.size() << " differences no row keeps, the first:\n"
                             << report << "rows that would keep them:\n"
                             << SuggestedRows(loose);
}

INSTANTIATE_TEST_SUITE_P(Streams, TerminalReference, testing::ValuesIn(kStreams),
                         [](const testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

TEST(TerminalReferenceTable, EveryRowStillKeepsADifference) {
  std::vector<bool> used(std::size(kKept));
  for (const char* name : kStreams)
    for (const Difference& d : Play(name).differences) Covered(d, used);
  for (std::size_t i = 0; i < std::size(kKept); ++i) {
    const Kept& k = kKept[i];
    EXPECT_TRUE(used[i]) << "stale row: {" << k.stream << ", " << k.screens << ", rows " << k.row1 << "-"
                         << k.row2 << ", columns " << k.col1 << "-" << k.col2 << ", " << k.kinds << "} " << k.rule;
  }
}

// The comparison itself: a stream both sides show alike gives no difference,
// and one cell changed on our side alone is found at its place and kind.
TEST(TerminalReferenceTable, TheComparisonFindsOneChangedCell) {
  Ours ours;
  Theirs theirs;
  const std::string text = "\x1b[2J\x1b[5;10Hhello \x1b[1mbold\x1b[0m \x1b[7mreverse\x1b[0m";
  ours.Play(text);
  theirs.Play(text);
  Screen a = ours.Cells();
  const Screen b = theirs.Cells();
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) ASSERT_EQ(Kinds(a[r][c], b[r][c]), "") << "row " << r + 1 << " col " << c + 1;
  EXPECT_EQ(b[4][9].ch, U'h');
  EXPECT_TRUE(b[4][15].bold);
  EXPECT_EQ(b[4][20].bg, 7);
  a[4][10].ch = U'x';
  a[4][16].bold = false;
  EXPECT_EQ(Kinds(a[4][10], b[4][10]), "c");
  EXPECT_EQ(Kinds(a[4][16], b[4][16]), "b");
}

}  // namespace
