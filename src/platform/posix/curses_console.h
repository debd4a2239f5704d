// The console on an interactive host terminal: the 80 x 25 cell screen drawn
// full screen through curses (in the alternate screen), keys read raw and
// turned into PC keys. Only one can exist at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/frame_throttle.h"
#include "platform/key_decoder.h"

class CursesConsole : public Console {
 public:
  // nullptr when curses cannot drive this terminal (unknown TERM).
  static std::unique_ptr<CursesConsole> Open();
  ~CursesConsole() override;
  CursesConsole(const CursesConsole&) = delete;
  CursesConsole& operator=(const CursesConsole&) = delete;

  bool LineMode() const override { return false; }
  std::optional<std::string> ReadLine() override { return std::nullopt; }
  std::optional<Key> PollKey() override;
  bool Ended() const override { return HungUp() || (ended_ && keys_.empty()); }
  std::optional<std::string> TakeTerminalReply() override;
  bool TakeInterrupt() override;
  bool HungUp() const override;
  void Waiting(KeyUse use) override { use_ = use; }

  // The cells are the truth: the screen events tell nothing more.
  void Written(std::uint8_t) override {}
  void WrittenRun(const std::uint8_t*, std::size_t) override {}
  void RowChanged() override {}
  void Cleared() override {}
  void Bell() override;
  void CursorShape(bool block) override;
  void PageShown(bool terminal_page) override { terminal_page_ = terminal_page; }
  void Present(const CellArray& cells, int cursor_col, int cursor_row) override;
  void HandOver() override;
  void AwaitReturn() override;
  void TakeBack() override;
  void CoverWithGraphics() override;
  void UncoverGraphics() override;

  // For the idle wait: the fd to watch (-1 once the terminal is gone),
  // whether keys are already waiting, and the held frame's turn: drawn when
  // due, else the milliseconds until it is (-1 when none is held).
  // During a wait that takes no keys, what comes is read in after it woke
  // the wait, and the keys waiting do not wake it.
  int InputFd() const { return ended_ ? -1 : 0; }
  bool InputPending() const { return use_ == KeyUse::Keys && !keys_.empty(); }
  void InputWoke(bool fired) {
    if (fired && use_ != KeyUse::Keys) ReadInput();
  }
  int DrawHeldFrame();

 private:
  CursesConsole() = default;
  void Setup();
  void ReadInput();
  void Resized();
  void Draw();
  void DrawCell(int index, int top);
  void ShowTitle(const std::string& title);

  bool ended_ = false;
  KeyUse use_ = KeyUse::Keys;
  std::deque<Key> keys_;
  KeyDecoder decoder_;
  std::vector<std::pair<int, Key>> extended_keys_;  // this terminal's modified keys
  CellArray cells_{};  // the latest frame offered
  bool offered_ = false;
  CellArray shown_{};  // what curses has
  bool shown_valid_ = false;
  bool fits_ = true;  // the host terminal is at least 80 x 24
  bool terminal_page_ = false;  // the cells hold the terminal page
  int top_row_ = 0;  // the first row of the cells drawn (0-based)
  bool titled_ = false;  // the window's title was set
  std::string title_;
  bool covered_ = false;  // the graphics canvas is shown instead of the cells
  int cursor_col_ = 1, cursor_row_ = 1;
  FrameThrottle throttle_;
  int color_kinds_ = 0;  // colours per plane in use: 16, 8, or 0 (none)
  bool pair_zero_used_ = false;  // too few pairs: light grey on black is pair 0
};

// The PC key of a curses key code of the standard set, nullopt for others.
std::optional<Key> PcKeyOfCursesCode(int code);
