// What the transfers tell as they go. SEND, RECEIVE, the transfers a host
// starts and the dialogue of REMOTE report each event here; a report owns
// where it goes and how it reads (the progress screen, REMOTE's lines, a
// test's record). The events every machine has must be taken; the others
// are ignored by a report that has no use for them.
#pragma once

#include <cstdint>
#include <string_view>

// How a file went: whole, cut short (a key, the peer), or grown while it
// was sent, so that only its first sent_bytes went.
enum class FileOutcome { Whole, Cut, Changed };
enum class SendOutcome { Complete, Interrupted, FileChanged };

struct TransferReport {
  virtual ~TransferReport() = default;

  // Every machine's. count: the retries of the transfer so far.
  virtual void Retry(int count) = 0;  // one more attempt of a resend
  virtual void RetriesExhausted() = 0;
  virtual void NaksExhausted() = 0;
  virtual void ErrorPacket(std::string_view text) = 0;  // the peer's E, its text as it came

  // A file's bytes: a file started (its rate counts from now), the bytes
  // done so far (total < 0: not known), the transfer over. Then the end:
  // what is written next goes below everything the transfer wrote.
  virtual void FileStarted() {}
  virtual void BytesDone(std::int64_t /*done*/, std::int64_t /*total*/) {}
  virtual void TransferOver() {}
  virtual void Closed() {}

  // SEND.
  virtual void SendStarted() {}  // the screen and the hint of the keys
  virtual void RetriesSoFar(int /*count*/) {}
  virtual void SendingFile(std::string_view /*local*/, std::string_view /*remote*/) {}
  virtual void SendFileSize(std::uint32_t /*size*/) {}
  virtual void SendProgress(std::int32_t /*packets*/, std::int64_t /*done*/, std::int64_t /*size*/) {}
  // Why this side gives up on the file.
  virtual void SendFailure(std::string_view /*why*/) {}
  // close_result: what closing the file gave.
  virtual void FileSent(std::string_view /*local*/, std::string_view /*remote*/, FileOutcome /*outcome*/,
                        int /*close_result*/, std::int64_t /*sent_bytes*/) {}
  virtual void SendEnded(SendOutcome /*outcome*/) {}
  virtual void SendAborted(int /*close_result*/) {}

  // RECEIVE.
  virtual void ReceiveCommand(std::string_view /*arguments*/) {}
  virtual void ReceiveRequest(std::string_view /*remote_name*/) {}
  virtual void ReceiveStarted() {}  // the screen and the hint of the keys
  virtual void ReceiveCounters(std::int32_t /*data_packets*/, int /*naks*/, std::int64_t /*bytes*/) {}
  virtual void ReceivingFile(std::string_view /*peer_name*/, std::string_view /*local*/) {}
  virtual void NoFreeName(std::string_view /*local*/) {}
  virtual void CannotCreate() {}
  // The file was cut short, by a key or by the sender.
  virtual void ReceiveInterrupted(std::string_view /*peer_name*/, std::string_view /*local*/) {}
  // A local failure during the data.
  virtual void ReceiveFailure(std::string_view /*why*/) {}
  virtual void ReceiveEnded(bool /*complete*/) {}
  virtual void ReceiveAborted(std::string_view /*remote_name*/) {}
  virtual void ReceiveCloseFailure(int /*close_result*/) {}

  // REMOTE: the server's answer, short in its acknowledgement or an E, or
  // a text that starts with its header and goes on byte by byte; a
  // dialogue that aborts; its end.
  virtual void ShortReply(std::string_view /*text*/) {}
  virtual void TextStarted(std::string_view /*header*/) {}
  virtual void TextBytes(std::uint8_t /*byte*/, int /*count*/) {}
  virtual void DialogueAborted() {}
  virtual void DialogueOver() {}
};
