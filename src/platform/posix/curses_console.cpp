#include "platform/posix/curses_console.h"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <string>

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#include "platform/cp437.h"
#include "platform/pc_keys.h"
#include "platform/posix/run_signals.h"
#include "platform/posix/terminal_restore.h"

namespace {

// What puts the host terminal back without curses' help (in a signal
// handler): prepared while curses is set up.
termios g_saved_termios;
char g_restore[256];
std::size_t g_restore_length = 0;
volatile std::sig_atomic_t g_active = 0;
volatile std::sig_atomic_t g_shape_changed = 0;

constexpr std::uint8_t kCtrlC = 3;
constexpr char kDefaultCursorShape[] = "\x1b[0 q";
constexpr int kSequenceRestMs = 25;  // as curses tells a lone Esc from a sequence

void EmergencyRestore() {
  if (!g_active) return;
  g_active = 0;
  ssize_t ignored = ::write(STDOUT_FILENO, g_restore, g_restore_length);
  if (g_shape_changed)
    ignored = ::write(STDOUT_FILENO, kDefaultCursorShape, sizeof kDefaultCursorShape - 1);
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
}

// A string capability of this terminal, nullptr when it has none.
const char* Capability(const char* name) {
  char* s = tigetstr(name);
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// The curses key code of the key a capability describes, 0 for none.
int KeyCodeOf(const char* capability_name) {
  const char* s = Capability(capability_name);
  return s ? std::max(key_defined(s), 0) : 0;
}

void AddRestoreCapability(const char* name) {
  const char* s = Capability(name);
  if (!s) return;
  std::size_t n = std::strlen(s);
  if (g_restore_length + n > sizeof g_restore) return;
  std::memcpy(g_restore + g_restore_length, s, n);
  g_restore_length += n;
}

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void WriteRaw(std::string_view s) {
  std::fflush(stdout);
  ssize_t ignored = ::write(STDOUT_FILENO, s.data(), s.size());
  (void)ignored;
}

// The text of the cells is Unicode; a host terminal without a UTF-8 locale
// set is almost always a UTF-8 terminal all the same.
void ChooseLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (!codeset || std::strcmp(codeset, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

struct CursesKey {
  int code;
  PcKeyName name;
  PcModifier mod;
};
constexpr CursesKey kCursesKeys[] = {
    {KEY_HOME, PcKeyName::Home, PcModifier::None},
    {KEY_UP, PcKeyName::Up, PcModifier::None},
    {KEY_PPAGE, PcKeyName::PgUp, PcModifier::None},
    {KEY_LEFT, PcKeyName::Left, PcModifier::None},
    {KEY_RIGHT, PcKeyName::Right, PcModifier::None},
    {KEY_END, PcKeyName::End, PcModifier::None},
    {KEY_DOWN, PcKeyName::Down, PcModifier::None},
    {KEY_NPAGE, PcKeyName::PgDn, PcModifier::None},
    {KEY_IC, PcKeyName::Ins, PcModifier::None},
    {KEY_DC, PcKeyName::Del, PcModifier::None},
    {KEY_FIND, PcKeyName::Home, PcModifier::None},
    {KEY_SELECT, PcKeyName::End, PcModifier::None},
    {KEY_BTAB, PcKeyName::BackTab, PcModifier::None},
    {KEY_SHOME, PcKeyName::Home, PcModifier::Shift},
    {KEY_SR, PcKeyName::Up, PcModifier::Shift},
    {KEY_SPREVIOUS, PcKeyName::PgUp, PcModifier::Shift},
    {KEY_SLEFT, PcKeyName::Left, PcModifier::Shift},
    {KEY_SRIGHT, PcKeyName::Right, PcModifier::Shift},
    {KEY_SEND, PcKeyName::End, PcModifier::Shift},
    {KEY_SF, PcKeyName::Down, PcModifier::Shift},
    {KEY_SNEXT, PcKeyName::PgDn, PcModifier::Shift},
    {KEY_SIC, PcKeyName::Ins, PcModifier::Shift},
    {KEY_SDC, PcKeyName::Del, PcModifier::Shift},
    {KEY_A1, PcKeyName::Kp7, PcModifier::None},
    {KEY_A3, PcKeyName::Kp9, PcModifier::None},
    {KEY_B2, PcKeyName::Kp5, PcModifier::None},
    {KEY_C1, PcKeyName::Kp1, PcModifier::None},
    {KEY_C3, PcKeyName::Kp3, PcModifier::None},
    {KEY_ENTER, PcKeyName::KpEnter, PcModifier::None},
};

// curses numbers the function keys in groups of twelve: plain, Shift,
// Ctrl, Ctrl-Shift, Alt, Alt-Shift.
constexpr PcModifier kFunctionGroups[] = {PcModifier::None, PcModifier::Shift, PcModifier::Ctrl,
                                          PcModifier::Ctrl, PcModifier::Alt, PcModifier::Alt};

// Keys only some terminals describe, by their terminfo names; the modified
// cursor keys are these bases with xterm's modifier parameter (3..8) after.
struct NamedCapability {
  const char* name;
  PcKeyName key;
};
constexpr NamedCapability kModifiedBases[] = {
    {"kUP", PcKeyName::Up},    {"kDN", PcKeyName::Down},  {"kLFT", PcKeyName::Left},
    {"kRIT", PcKeyName::Right}, {"kHOM", PcKeyName::Home}, {"kEND", PcKeyName::End},
    {"kPRV", PcKeyName::PgUp},  {"kNXT", PcKeyName::PgDn}, {"kIC", PcKeyName::Ins},
    {"kDC", PcKeyName::Del},
};
constexpr NamedCapability kKeypadCapabilities[] = {
    {"kpZRO", PcKeyName::Kp0},     {"kp5", PcKeyName::Kp5},       {"kpDOT", PcKeyName::KpDot},
    {"kpADD", PcKeyName::KpPlus},  {"kpSUB", PcKeyName::KpMinus}, {"kpMUL", PcKeyName::KpStar},
    {"kpDIV", PcKeyName::KpSlash}, {"kpCMA", PcKeyName::KpComma},
};

// PC colour numbers (blue is 1, red 4) as curses numbers (red 1, blue 4).
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// 80 x 24 is the size most terminal windows open at: the terminal page's 24
// rows fill it and its status line goes to the window's title.
constexpr int kMinColumns = kScreenColumns, kMinRows = kScreenRows - 1;

// The text of a row without its trailing blanks, as Unicode in UTF-8.
std::string RowText(const CellArray& cells, int row) {
  const ScreenCell* r = &cells[static_cast<std::size_t>(row - 1) * kScreenColumns];
  int end = kScreenColumns;
  while (end > 0 && r[end - 1].ch == ' ') --end;
  std::string out;  // every cell a glyph: no control can end the title
  for (int c = 0; c < end; ++c) AppendCp437Utf8(out, r[c].ch);
  return out;
}

}  // namespace

std::optional<Key> PcKeyOfCursesCode(int code) {
  if (code == KEY_BACKSPACE) return Key{8, 14};
  if (code >= KEY_F(1) && code <= KEY_F(63)) {  // curses has no more function keys
    int n = code - KEY_F(1);
    return PcKey(FunctionKey(n % 12 + 1), kFunctionGroups[n / 12]);
  }
  for (const CursesKey& k : kCursesKeys)
    if (k.code == code) return PcKey(k.name, k.mod);
  return std::nullopt;
}

std::unique_ptr<CursesConsole> CursesConsole::Open() {
  if (tcgetattr(STDIN_FILENO, &g_saved_termios) != 0) return nullptr;
  ChooseLocale();
  // A terminal curses does not know: asked first, as newterm leaves its half-made screen behind.
  int known = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &known) != OK) return nullptr;
  del_curterm(cur_term);
  cur_term = nullptr;
  if (!newterm(nullptr, stdout, stdin)) return nullptr;
  std::unique_ptr<CursesConsole> console(new CursesConsole);
  console->Setup();
  return console;
}

void CursesConsole::Setup() {
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);  // also the keypad's application mode (smkx)
  nodelay(stdscr, TRUE);
  set_escdelay(25);
  leaveok(stdscr, FALSE);

  g_restore_length = 0;
  for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) AddRestoreCapability(cap);
  g_active = 1;
  RestoreTerminalOnExit(EmergencyRestore);

  for (const NamedCapability& base : kModifiedBases) {
    for (int param = 3; param <= 8; ++param) {
      std::string name = std::string(base.name) + std::to_string(param);
      if (int code = KeyCodeOf(name.c_str()))
        extended_keys_.push_back({code, PcKey(base.key, ModifierFromParameter(param))});
    }
  }
  for (const NamedCapability& cap : kKeypadCapabilities)
    if (int code = KeyCodeOf(cap.name)) extended_keys_.push_back({code, PcKey(cap.key)});

  if (has_colors() && start_color() == OK) {
    color_kinds_ = COLORS >= 16 && COLOR_PAIRS > 16 * 8 ? 16 : 8;
    pair_zero_used_ = COLOR_PAIRS <= color_kinds_ * 8;
    if (color_kinds_ == 8 && COLOR_PAIRS < 64) color_kinds_ = 0;
    for (int bg = 0; color_kinds_ && bg < 8; ++bg) {
      for (int fg = 0; fg < color_kinds_; ++fg) {
        int index = bg * color_kinds_ + fg;
        int pair = pair_zero_used_ ? index ^ 7 : index + 1;
        if (pair == 0) continue;  // the default colours: light grey on black
        short fg_colour = static_cast<short>(kPcToCurses[fg & 7] + (fg & 8));
        init_pair(static_cast<short>(pair), fg_colour, kPcToCurses[bg]);
      }
    }
  }
  Resized();
}

CursesConsole::~CursesConsole() {
  if (!g_active) return;
  if (throttle_.pending()) Draw();  // the last frame, the farewell, is shown too
  endwin();
  if (titled_) WriteRaw("\x1b[23;0t");  // the title the window had before
  if (g_shape_changed) WriteRaw(kDefaultCursorShape);
  g_active = 0;
  g_shape_changed = 0;
}

void CursesConsole::ReadInput() {
  if (ended_) return;
  for (;;) {
    wint_t wc = 0;
    int r = wget_wch(stdscr, &wc);
    if (r == ERR) break;
    if (r == KEY_CODE_YES) {
      int code = static_cast<int>(wc);
      if (code == KEY_RESIZE) {
        Resized();
        continue;
      }
      std::optional<Key> key = PcKeyOfCursesCode(code);
      for (const auto& [extended, pc] : extended_keys_)
        if (!key && extended == code) key = pc;
      if (!key) continue;
      // Bytes before it came first.
      while (std::optional<Key> k = decoder_.Next(false)) keys_.push_back(*k);
      keys_.push_back(*key);
    } else if (wc < 128) {
      decoder_.Feed(static_cast<std::uint8_t>(wc));
    } else if (std::optional<std::uint8_t> cp = UnicodeToCp437High(static_cast<char32_t>(wc))) {
      decoder_.Feed(*cp);
    }
  }
  // curses has already waited for the rest of any sequence.
  while (std::optional<Key> k = decoder_.Next(false)) keys_.push_back(*k);
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) ended_ = true;
}

std::optional<std::string> CursesConsole::TakeTerminalReply() {
  ReadInput();
  return decoder_.NextReply();
}

std::optional<Key> CursesConsole::PollKey() {
  if (TakeSignalInterrupt()) return Key{kCtrlC, ScanCodeOf(kCtrlC)};
  if (keys_.empty()) ReadInput();
  if (keys_.empty()) return std::nullopt;
  Key k = keys_.front();
  keys_.pop_front();
  return k;
}

bool CursesConsole::TakeInterrupt() {
  if (HungUp() || TakeSignalInterrupt()) return true;
  ReadInput();
  for (auto k = keys_.begin(); k != keys_.end(); ++k) {
    if (k->ch == kCtrlC) {
      keys_.erase(k);
      return true;
    }
  }
  return false;
}

bool CursesConsole::HungUp() const { return HungUpBySignal(); }

void CursesConsole::Bell() { beep(); }

void CursesConsole::CursorShape(bool block) {
  WriteRaw(block ? "\x1b[2 q" : "\x1b[4 q");
  g_shape_changed = 1;
}

void CursesConsole::Present(const CellArray& cells, int cursor_col, int cursor_row) {
  // The loops present on every pass; the same frame again is nothing to draw
  // and must hold no frame, or an idle program would wake for it. A frame
  // held before is drawn when its turn has come: a loop that never waits
  // (a command file that takes itself) would leave it held for good.
  if (offered_ && cursor_col == cursor_col_ && cursor_row == cursor_row_ && cells == cells_) {
    DrawHeldFrame();
    return;
  }
  offered_ = true;
  cells_ = cells;
  cursor_col_ = cursor_col;
  cursor_row_ = cursor_row;
  if (throttle_.Offer(NowMs()) && !covered_) Draw();
}

int CursesConsole::DrawHeldFrame() {
  if (covered_) return -1;  // the frame waits for the canvas to close
  int due = throttle_.DueInMs(NowMs());
  if (due != 0) return due;
  Draw();
  return -1;
}

// A started program gets the host terminal as the shell left it.
void CursesConsole::HandOver() {
  def_prog_mode();
  endwin();
}

// As after an editor's shell escape: the program's output stays on the
// normal screen until a key is pressed.
void CursesConsole::AwaitReturn() {
  reset_prog_mode();  // raw and without echo again, still on the normal screen
  WriteRaw("\r\nPress any key to return");
  pollfd p{STDIN_FILENO, POLLIN, 0};
  char byte;
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
  if ((p.revents & POLLIN) == 0 || ::read(STDIN_FILENO, &byte, 1) <= 0) return;
  // The rest of that key's sequence (a cursor key sends several bytes) is
  // part of the same key.
  while (::poll(&p, 1, kSequenceRestMs) > 0 && (p.revents & POLLIN) &&
         ::read(STDIN_FILENO, &byte, 1) > 0) {
  }
}

void CursesConsole::CoverWithGraphics() {
  refresh();  // what curses still holds goes out before the picture
  covered_ = true;
}

void CursesConsole::UncoverGraphics() {
  covered_ = false;
  clearok(curscr, TRUE);
  Resized();
}

void CursesConsole::TakeBack() {
  reset_prog_mode();
  Resized();  // whatever the program drew is gone: draw every cell again
}

void CursesConsole::Resized() {
  fits_ = COLS >= kMinColumns && LINES >= kMinRows;
  shown_valid_ = false;
  clear();
  if (fits_) {
    // Until the first frame comes there is nothing to draw, and a draw would
    // hold that frame back by the throttle's interval.
    if (offered_) Draw();
    return;
  }
  std::string notice = "ZV-Kermit needs a terminal of at least 80 x 24; this one is " +
                       std::to_string(COLS) + " x " + std::to_string(LINES);
  mvaddnstr(0, 0, notice.c_str(), COLS);
  refresh();
}

void CursesConsole::Draw() {
  throttle_.Drawn(NowMs());
  if (!fits_) return;  // the notice stays until the terminal is big enough
  // With one row short the terminal page shows its 24 rows and the command
  // page the 24 that hold its cursor.
  const bool short_by_one = LINES < kScreenRows;
  const int top = short_by_one && !terminal_page_ && cursor_row_ == kScreenRows ? 1 : 0;
  const int rows = short_by_one ? kScreenRows - 1 : kScreenRows;
  if (top != top_row_) {
    top_row_ = top;
    shown_valid_ = false;
  }
  for (int i = top * kScreenColumns; i < (top + rows) * kScreenColumns; ++i)
    if (!shown_valid_ || cells_[i] != shown_[i]) DrawCell(i, top);
  shown_ = cells_;
  shown_valid_ = true;
  move(cursor_row_ - 1 - top, cursor_col_ - 1);
  refresh();
  if (short_by_one) ShowTitle(terminal_page_ ? RowText(cells_, kScreenRows) : "ZV-Kermit");
}

void CursesConsole::ShowTitle(const std::string& title) {
  if (titled_ && title == title_) return;
  if (!titled_) WriteRaw("\x1b[22;0t");  // keep the window's own title for the end
  titled_ = true;
  title_ = title;
  WriteRaw("\x1b]2;" + title + "\x07");
}

void CursesConsole::DrawCell(int index, int top) {
  const ScreenCell& cell = cells_[index];
  int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 7;
  attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
  int pair = 0;
  if (color_kinds_ == 0) {
    if (fg & 8) attrs |= A_BOLD;
    if (bg != 0) attrs |= A_REVERSE;
  } else {
    if (color_kinds_ == 8 && (fg & 8)) attrs |= A_BOLD;
    int index_of_pair = bg * color_kinds_ + (fg & (color_kinds_ - 1));
    pair = pair_zero_used_ ? index_of_pair ^ 7 : index_of_pair + 1;
  }
  wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, static_cast<short>(pair), nullptr);
  mvadd_wch(index / kScreenColumns - top, index % kScreenColumns, &cc);
}
