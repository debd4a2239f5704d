// The console: where the cell screen is shown and where keys and typed lines
// come from. The program's cell array is the truth; a console either draws it
// (full screen) or turns the stream of screen events into a plain transcript.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/screen_cell.h"

// A key as a PC keyboard reports it: character (0 for keys without one) and scan code.
struct Key {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

class Console {
 public:
  virtual ~Console() = default;

  // True when typed lines arrive whole (stdin not a terminal); the program
  // then reads them with ReadLine instead of editing them from keys.
  virtual bool LineMode() const = 0;
  // The next typed line without its line end; nullopt at the end of input.
  virtual std::optional<std::string> ReadLine() = 0;
  // A waiting key, without blocking.
  virtual std::optional<Key> PollKey() = 0;
  // True once no more lines or keys will come (the end of stdin).
  virtual bool Ended() const = 0;
  // The next answer of the host terminal to a query (device attributes,
  // cursor position), whole from its ESC, without blocking. Such answers
  // arrive among the typed keys but are never keys: whoever asked takes them here.
  virtual std::optional<std::string> TakeTerminalReply() { return std::nullopt; }
  // While on, the bytes of piped input are keys that wake the idle wait
  // (CONNECT mode); otherwise they are the lines of later prompts.
  virtual void KeysFromPipe(bool) {}

  // A Ctrl-C typed since the last look, taken out from among the keys typed
  // ahead (a byte 3 among piped bytes), the others staying for later; or one
  // that came as a signal. Always true once the user's terminal hung up.
  virtual bool TakeInterrupt() { return false; }
  // The user's terminal hung up: whatever runs is to end, and then the run.
  virtual bool HungUp() const { return false; }
  // What the wait in progress takes from the keyboard. Keys typed during a
  // wait that takes none do not wake it: they are read in and stay typed
  // ahead, and with CtrlC a Ctrl-C among them can end it (piped bytes are
  // then looked through too). Keys between waits.
  enum class KeyUse { Keys, CtrlC, None };
  virtual void Waiting(KeyUse) {}

  // Screen events, in the order the program causes them.
  virtual void Written(std::uint8_t ch) = 0;  // a character went to the text window
  // A run of characters went to the text window on one row, none a control.
  virtual void WrittenRun(const std::uint8_t* chars, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Written(chars[i]);
  }
  virtual void RowChanged() = 0;              // the cursor was placed on another row
  virtual void Cleared() = 0;                 // the window was cleared
  // A region of rows moved by one: up as a line feed on its bottom row moves
  // it (the cursor's row is a new one), or down.
  virtual void Scrolled(bool up) { (void)up; }
  virtual void Bell() = 0;
  virtual void CursorShape(bool block) = 0;
  // Which page the cells now hold: the terminal page, with the status line
  // on row 25, or the command page.
  virtual void PageShown(bool /*terminal_page*/) {}
  // The program is about to wait: show the cells as they are now.
  virtual void Present(const CellArray& cells, int cursor_col, int cursor_row) = 0;

  // Around a program started by RUN: the program gets the host terminal, and
  // afterwards the console takes it back and draws every cell again. When the
  // program ran, AwaitReturn comes between the two: where drawing again would
  // hide what it wrote, the user reads it first and a key brings the screen back.
  virtual void HandOver() {}
  virtual void AwaitReturn() {}
  virtual void TakeBack() {}

  // While the graphics canvas covers the host terminal the cells are kept
  // but not drawn; uncovered, every cell is drawn again.
  virtual void CoverWithGraphics() {}
  virtual void UncoverGraphics() {}
};
