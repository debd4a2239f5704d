// The report of a REMOTE dialogue: it has no progress screen, so each
// retry before the answer gets a line of its own and nothing already on the
// screen is written over; the answer goes on from the cursor, and during a
// text the resends leave no mark in it.
#pragma once

#include "kermit/transfer_report.h"
#include "machine/machine.h"

class RemoteScreen : public TransferReport {
 public:
  explicit RemoteScreen(Machine& m) : m_(m) {}

  void Retry(int count) override;
  void RetriesExhausted() override;
  void NaksExhausted() override;
  void ErrorPacket(std::string_view text) override;

  void ShortReply(std::string_view text) override;
  void TextStarted(std::string_view header) override;
  void TextBytes(std::uint8_t byte, int count) override;
  void DialogueAborted() override;
  void DialogueOver() override;

 private:
  void EndOpenLine();

  Machine& m_;
  bool in_text_ = false;
};
