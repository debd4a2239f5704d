/*
 * Prints the dialogue line by line at the cursor, with in_text_ as the one state: TextStarted sets
 * it and nothing here clears it, so each new dialogue needs a fresh object.
 */
#include "kermit/remote_screen.h"

#include <string>

#include "kermit/transfer_screen.h"

namespace {

constexpr int kTabWidth = 8;

}  // namespace

// Judges by the cursor column alone: at the left edge it writes nothing, so text that ended its
// own last line gets no blank line after it.
void RemoteScreen::EndOpenLine() {
  if (m_.screen.col > m_.screen.left) WriteLn(m_);
}

void RemoteScreen::Retry(int count) {
  if (!in_text_) WriteLn(m_, " Number of Retries      = " + std::to_string(count) + " ");
}

void RemoteScreen::RetriesExhausted() {
  if (in_text_) EndOpenLine();
  WriteLn(m_, "retries exhausted ");
}

void RemoteScreen::NaksExhausted() {
  StartBelowWritten(m_);
  WriteLn(m_, " Last of NAK. No more Retries ");
}

void RemoteScreen::ErrorPacket(std::string_view text) { ShowErrorPacket(m_, text); }

void RemoteScreen::ShortReply(std::string_view text) {
  Write(m_, text);
  WriteLn(m_, " ");
}

void RemoteScreen::TextStarted(std::string_view header) {
  ShortReply(header);
  in_text_ = true;
}

// A tab runs to the next stop of eight columns.
void RemoteScreen::TextBytes(std::uint8_t byte, int count) {
  Screen& sc = m_.screen;
  for (int i = 0; i < count; ++i) {
    if (byte == '\t') {
      // Writes at least one space, so a tab already on a stop moves on eight columns; from offset
      // 3 it writes five, to offset 8.
      do {
        WriteChar(sc, ' ');
      } while (sc.col != sc.left && (sc.col - sc.left) % kTabWidth != 0);
      continue;
    }
    WriteChar(sc, byte);
  }
}

// Whatever text came is not the whole answer, and must not look like it.
void RemoteScreen::DialogueAborted() {
  EndOpenLine();
  WriteLn(m_, "REMOTE command ABORTED");
}

void RemoteScreen::DialogueOver() { EndOpenLine(); }
