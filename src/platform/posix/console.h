// The console on the host terminal, line by line: stdin gives typed lines
// (piped) or keys (a terminal in raw mode), stdout gets the transcript.
#pragma once

#include <deque>
#include <string>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/transcript.h"

class PosixConsole : public Console {
 public:
  // Standard input and output, or other fds (tests).
  explicit PosixConsole(int in_fd = 0, int out_fd = 1);
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  bool LineMode() const override { return !raw_; }
  std::optional<std::string> ReadLine() override;
  std::optional<Key> PollKey() override;
  bool Ended() const override {
    return HungUp() || (ended_ && pending_.empty() && decoder_.Empty() && keys_.empty());
  }
  std::optional<std::string> TakeTerminalReply() override;
  void KeysFromPipe(bool on) override { pipe_keys_ = on; }
  bool TakeInterrupt() override;
  bool HungUp() const override;
  void Waiting(KeyUse use) override { use_ = use; }

  void Written(std::uint8_t ch) override;
  void WrittenRun(const std::uint8_t* chars, std::size_t count) override;
  void RowChanged() override { transcript_.RowChanged(); }
  void Cleared() override { transcript_.Cleared(); }
  void Scrolled(bool up) override { transcript_.Scrolled(up); }
  void Bell() override;
  void CursorShape(bool) override {}
  void Present(const CellArray& cells, int cursor_col, int cursor_row) override;
  void HandOver() override;
  void TakeBack() override;

  // For the idle wait: the fd to watch, -1 once input has ended, and
  // whether input is already buffered.
  // Piped lines are no key presses: they must not wake a wait, or a wait
  // during a transfer would spin on the commands still to come.
  // During a wait that takes no keys, what comes is read in after it woke
  // the wait, and what waits does not wake it.
  int InputFd() const {
    return ended_ || !(raw_ || pipe_keys_ || use_ == KeyUse::CtrlC) ? -1 : in_fd_;
  }
  bool InputPending() const {
    return use_ == KeyUse::Keys && (raw_ || pipe_keys_) &&
           (!pending_.empty() || !decoder_.Empty() || !keys_.empty());
  }
  void InputWoke(bool fired);

 private:
  bool Fill(bool block);
  void Flush();
  void DropFront(std::size_t n);  // of pending_

  int in_fd_, out_fd_;
  bool raw_ = false;  // stdin and stdout are a terminal
  bool ended_ = false;
  bool pipe_keys_ = false;  // piped bytes are keys for now
  KeyUse use_ = KeyUse::Keys;
  std::string pending_;  // bytes read from stdin, not yet taken
  std::size_t no_ctrl_c_ = 0;  // the bytes of pending_ known to hold no Ctrl-C
  KeyDecoder decoder_;
  std::deque<Key> keys_;  // decoded while a reply was looked for
  Transcript transcript_;
};
