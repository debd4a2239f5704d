// A transfer report that keeps each event as a line of text, in order, so a
// protocol test can compare what a transfer told with what it should tell.
// The bytes of a text reply in a row make one event.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kermit/transfer_report.h"

// Turns the callbacks of a transfer into plain phrases with their arguments filled in and appends
// them to one public list, which a test can read while the transfer runs or afterwards. Nothing is
// printed or sent, and no callback gives an answer back, so recording does not steer the transfer
// through a return value. The wording and spacing are what a comparison sees, so changing a phrase
// changes the expected text. TextBytes is the exception to one call, one entry: it can extend the
// last entry. Nothing here empties the list, so a second transfer on the same object continues it.
class RecordingReport : public TransferReport {
 public:
  std::vector<std::string> events;

  void Retry(int count) override { Add("retry " + std::to_string(count)); }
  void RetriesExhausted() override { Add("retries exhausted"); }
  void NaksExhausted() override { Add("naks exhausted"); }
  // The view is copied into a string, so the event stays valid after the caller's buffer is
  // reused.
  void ErrorPacket(std::string_view text) override { Add("error packet " + std::string(text)); }

  void FileStarted() override { Add("file started"); }
  // For example, done 512 and total 2048 give "bytes done 512 of 2048".
  void BytesDone(std::int64_t done, std::int64_t total) override {
    Add("bytes done " + std::to_string(done) + " of " + std::to_string(total));
  }
  void TransferOver() override { Add("transfer over"); }
  void Closed() override { Add("closed"); }

  void SendStarted() override { Add("send started"); }
  void RetriesSoFar(int count) override { Add("retries so far " + std::to_string(count)); }
  void SendingFile(std::string_view local, std::string_view remote) override {
    Add("sending " + std::string(local) + " as " + std::string(remote));
  }
  void SendFileSize(std::uint32_t size) override { Add("size " + std::to_string(size)); }
  void SendProgress(std::int32_t packets, std::int64_t done, std::int64_t size) override {
    Add("sent " + std::to_string(packets) + " packets, " + std::to_string(done) + " of " + std::to_string(size));
  }
  void SendFailure(std::string_view why) override { Add("send failure " + std::string(why)); }
  void FileSent(std::string_view local, std::string_view remote, FileOutcome outcome, int close_result,
                std::int64_t sent_bytes) override {
    // Whatever is neither Whole nor Cut reads as "changed", including an enumerator added later.
    const char* how = outcome == FileOutcome::Whole ? "whole" : outcome == FileOutcome::Cut ? "cut" : "changed";
    Add("file sent " + std::string(local) + " as " + std::string(remote) + " " + how + ", closed " +
        std::to_string(close_result) + ", " + std::to_string(sent_bytes) + " bytes");
  }
  void SendEnded(SendOutcome outcome) override {
    // The parentheses are needed because + binds tighter than ?:, and the leading std::string
    // because two character pointers cannot be added.
    Add(std::string("send ended ") + (outcome == SendOutcome::Complete      ? "complete"
                                      : outcome == SendOutcome::Interrupted ? "interrupted"
                                                                            : "file changed"));
  }
  void SendAborted(int close_result) override { Add("send aborted, closed " + std::to_string(close_result)); }

  void ReceiveCommand(std::string_view arguments) override { Add("receive command " + std::string(arguments)); }
  void ReceiveRequest(std::string_view remote_name) override { Add("receive request " + std::string(remote_name)); }
  void ReceiveStarted() override { Add("receive started"); }
  void ReceiveCounters(std::int32_t data_packets, int naks, std::int64_t bytes) override {
    Add("received " + std::to_string(data_packets) + " packets, " + std::to_string(naks) + " naks, " +
        std::to_string(bytes) + " bytes");
  }
  void ReceivingFile(std::string_view peer_name, std::string_view local) override {
    Add("receiving " + std::string(peer_name) + " as " + std::string(local));
  }
  void NoFreeName(std::string_view local) override { Add("no free name " + std::string(local)); }
  void CannotCreate() override { Add("cannot create"); }
  void ReceiveInterrupted(std::string_view peer_name, std::string_view local) override {
    Add("receive interrupted " + std::string(peer_name) + " as " + std::string(local));
  }
  void ReceiveFailure(std::string_view why) override { Add("receive failure " + std::string(why)); }
  void ReceiveEnded(bool complete) override { Add(complete ? "receive ended complete" : "receive ended cut"); }
  void ReceiveAborted(std::string_view remote_name) override { Add("receive aborted " + std::string(remote_name)); }
  // This event lacks the word "receive", so a search for that prefix passes over it.
  void ReceiveCloseFailure(int close_result) override { Add("close result " + std::to_string(close_result)); }

  void ShortReply(std::string_view text) override { Add("short reply " + std::string(text)); }
  void TextStarted(std::string_view header) override { Add("text started " + std::string(header)); }
  // The bytes go in raw, control characters included, and count must not be negative, as the cast
  // would make it huge.
  void TextBytes(std::uint8_t byte, int count) override {
    // A run is known only by the last event's prefix: 'A' three times, then 'B' once, gives "text:
    // AAAB", while another event in between starts a new entry. The empty test comes first because
    // back() needs an element.
    if (events.empty() || !events.back().starts_with("text: ")) Add("text: ");
    events.back().append(static_cast<std::size_t>(count), static_cast<char>(byte));
  }
  void DialogueAborted() override { Add("dialogue aborted"); }
  void DialogueOver() override { Add("dialogue over"); }

 private:
  // Takes the string by value and moves it, so a freshly built phrase is not copied again.
  void Add(std::string event) { events.push_back(std::move(event)); }
};
