#include "kermit/send_files.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/text_utils.h"
#include "kermit/data_encoding.h"
#include "kermit/file_name_map.h"
#include "kermit/interrupt_keys.h"
#include "kermit/packet_exchange.h"
#include "kermit/packet_frame.h"
#include "kermit/packet_io.h"
#include "kermit/raw_send.h"
#include "kermit/send_init.h"
#include "kermit/transfer_screen.h"
#include "machine/keyboard_line.h"

namespace {

constexpr std::size_t kReadBuffer = 10240;
constexpr std::int16_t kRetryBudget = 10;

// Deletes everything up to and including the first of the separator, repeatedly.
void DropDirectories(Text& t, char separator) {
  for (std::size_t at = t.view().find(separator); at != std::string_view::npos; at = t.view().find(separator))
    t.Erase(0, at + 1);
}

std::string Quoted(const Text& t) { return "\"" + t.str() + "\""; }

// The working values of one SEND command.
struct SendJob {
  explicit SendJob(TransferReport& r) : report(r) {}
  TransferReport& report;
  Text spec;       // the local file pattern: drive, directory, wild-card name
  Text templ;      // the remote-name template; it may keep a "/" directory
  Text found;      // the directory entry being sent
  Text remote = "Blank";  // its mapped name, without the template's directory
  std::vector<DirEntry> matches;  // regular files only
  std::size_t next = 0;           // the next match to look at
  std::uint32_t entry_size = 0;
  ByteFile file;
  EncoderState encoder;
  std::int16_t packets_sent = 0;
  bool first_pass = true, stop_all = false, running = true;
  // The peer asked to stop: the current file is cut, and the batch is no
  // longer complete.
  bool peer_cut_file = false, peer_stopped = false;
  // A file was longer at its end than when it was found: only its first
  // bytes went, so the batch is not complete.
  bool file_changed = false;
  // Set: the peer broke the protocol, and this says how.
  std::string protocol_error;
  SendState state = SendState::SendInit;
};

// The next match that maps onto the template; false when they run out.
bool NextMapped(SendJob& job) {
  // Only names are matched and mapped: a "/" directory of the file pattern
  // would otherwise be taken for literal text of the name.
  const std::string_view spec = job.spec.view(), templ = job.templ.view();
  const std::string_view pattern = spec.substr(DirectoryPart(spec).size());
  const std::string_view name_template = templ.substr(DirectoryPart(templ).size());
  while (job.next < job.matches.size()) {
    const DirEntry& e = job.matches[job.next++];
    Text mapped;
    if (!MapFileName(pattern, e.name, name_template, mapped)) continue;
    job.found = e.name;
    job.remote = mapped;
    job.entry_size = e.size;
    return true;
  }
  return false;
}

void SetOutData(Packet& p, std::string_view text) {
  std::size_t n = std::min(text.size(), p.Data.size());
  for (std::size_t i = 0; i < n; ++i) p.Data[i] = static_cast<std::uint8_t>(text[i]);
  p.DataLength = static_cast<std::int16_t>(n);
}

// Sent once, no reply awaited: the peer leaves the transfer too.
void SendErrorPacket(ProtocolRun& s, std::string_view text) {
  Packet& out = s.packet.OutPacket;
  out.Seq = 0;
  out.Type = 'E';
  SetOutData(out, text);
  SendPacket(s);
}

void Abort(ProtocolRun& s, SendJob& job) {
  job.report.TransferOver();
  job.state = SendState::TransferAbort;
  if (!job.protocol_error.empty()) job.report.SendFailure(" Protocol error - " + job.protocol_error);
  job.report.SendAborted(job.file.Close().code);
  job.running = false;
  SendErrorPacket(s, job.protocol_error.empty() ? "Send file abort" : "Protocol error - " + job.protocol_error);
}

// Ctrl-C: the command ends at once, but the peer is told, so it is not left
// in the middle of a file when the next transfer starts.
void Quit(ProtocolRun& s, SendJob& job) {
  job.report.TransferOver();
  const bool in_file = job.file.IsOpen();
  const int closed = job.file.Close().code;
  if (in_file) job.report.FileSent(job.found.view(), job.remote.view(), FileOutcome::Cut, closed, 0);
  job.report.SendEnded(SendOutcome::Interrupted);
  SendErrorPacket(s, "Send file abort");
}

// A failure of this side before its packet went out: say why, then abort.
void AbortBecause(ProtocolRun& s, SendJob& job, std::string_view why) {
  job.report.SendFailure(why);
  Abort(s, job);
}

bool QuitOrAbortKey(const PacketWorkspace& ws) {
  return ws.KeyInterrupt == InterruptQuit || ws.KeyInterrupt == InterruptError;
}

// Loop step 1: the peer's reply to the packet just sent.
void TakeReply(ProtocolRun& s, SendJob& job) {
  PacketWorkspace& ws = s.packet;
  const Packet& in = ws.InPacket;
  // A key typed during the XON or echo wait of the packet just sent ends
  // the command before the reply is waited for.
  bool answered = !QuitOrAbortKey(ws) && ReceiveReply(s);
  if (answered && in.Seq != ws.OutPacket.Seq) answered = ReceiveReply(s);
  if (!answered || (in.Type == 'Y' && !AcknowledgesOut(ws))) {
    // Nothing usable, or a Y that acknowledges some other packet: the packet
    // goes again. SendWithRetries settles the outcome itself: the Y of this
    // packet, or the abort it reported.
    if (!SendWithRetries(s, job.report, kRetryBudget)) job.state = SendState::TransferAbort;
  } else {
    switch (in.Type) {
      case 'Y': break;
      case 'N':
        if (!SendWithRetries(s, job.report, kRetryBudget)) job.state = SendState::TransferAbort;
        break;
      case 'R': job.state = SendState::SendInit; break;
      case 'E':
        job.report.ErrorPacket(DataText(in));
        job.state = SendState::TransferAbort;
        break;
      default:
        job.protocol_error = "Unexpected reply type " + Visible(std::string(1, in.Type));
        job.state = SendState::TransferAbort;
    }
  }
  // Ctrl-C and Ctrl-E act in every state, not only during the data: with a
  // peer that never answers the user would otherwise wait out every retry.
  // (SendWithRetries gives up at once on them.)
  switch (ActOnKey(s, KeyPlace::AfterWait)) {
    case KeyStep::Quit: job.running = false; return;
    case KeyStep::Abort: job.state = SendState::TransferAbort; return;
    default: break;
  }
  if (job.state == SendState::TransferAbort) return;

  // A stop request concerns the file in progress; a Z after its end still
  // ends the batch.
  char stop = ReplyStopRequest(ws);
  if (stop != 0 && job.state == SendState::SendData) {
    job.state = SendState::SendEof;
    job.peer_cut_file = job.peer_stopped = true;
    if (stop == 'Z') job.stop_all = true;
  } else if (stop == 'Z' && job.state == SendState::SendEof) {
    job.stop_all = job.peer_stopped = true;
  }

  if (job.state != SendState::SendData) return;
  switch (ActOnKey(s, KeyPlace::SentData)) {
    case KeyStep::StopFile: job.state = SendState::SendEof; break;
    case KeyStep::StopBatch:
      job.state = SendState::SendEof;
      job.stop_all = true;
      break;
    default: break;  // Ctrl-C and Ctrl-E acted above
  }
}

void SendFileHeader(ProtocolRun& s, SendJob& job) {
  PacketWorkspace& ws = s.packet;
  Packet& out = ws.OutPacket;
  if (out.Type == 'S') ReadPeerParameters(s);
  StepSequence(out);
  out.Type = 'F';
  Text name = DirectoryPart(job.templ.view());
  name += job.remote.view();
  EncodeText(s, name.view(), out);  // the peer decodes it as it decodes data
  job.report.SendingFile(job.found.view(), name.view());

  Text path = DirectoryPart(job.spec.view());
  path += job.found.view();
  if (job.entry_size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    AbortBecause(s, job, "File " + job.found.str() + " is too large to send");
    return;
  }
  if (const int r = job.file.OpenRead(s.platform.files, path.view(), kReadBuffer).code; r != kResultOk) {
    AbortBecause(s, job, "Unable to open file " + job.found.str() + " - result " + std::to_string(r));
    return;
  }
  job.encoder = EncoderState{};
  job.encoder.file_size = static_cast<std::int32_t>(job.entry_size);
  job.report.FileStarted();
  job.report.SendFileSize(job.entry_size);
  job.state = SendState::SendData;
  SendPacket(s);
}

void SendData(ProtocolRun& s, SendJob& job) {
  EncoderState& e = job.encoder;
  ByteFile& file = job.file;
  FillDataPacket(s, e, [&file](std::uint8_t* data, std::size_t count) {
    const long got = file.Read(data, count);
    return got > 0 ? static_cast<std::size_t>(got) : std::size_t{0};
  });
  if (e.read_failed) {
    // The file ended early or could not be read: it must not arrive cut short as if whole.
    std::string why = "Error reading file " + job.found.str() + " after " + std::to_string(e.bytes_read) + " of " +
                      std::to_string(e.file_size) + " bytes";
    if (file.result() != kResultOk) why += " - result " + std::to_string(file.result().code);
    AbortBecause(s, job, why);
    return;
  }
  ++job.packets_sent;
  job.report.SendProgress(job.packets_sent, e.bytes_read, e.file_size);
  job.report.BytesDone(e.bytes_read, e.file_size);
  if (e.bytes_read >= e.file_size) job.state = SendState::SendEof;
  SendPacket(s);
}

void SendEof(ProtocolRun& s, SendJob& job) {
  PacketWorkspace& ws = s.packet;
  // A file the peer stopped is cut as much as one stopped by a key.
  const bool whole = ws.KeyInterrupt == InterruptNone && !job.peer_cut_file;
  // Only the size found at the start went: more written since stays behind.
  const bool grew = whole && job.file.Size() > job.encoder.file_size;
  const int closed = job.file.Close().code;
  job.file_changed = job.file_changed || grew;
  job.report.FileSent(job.found.view(), job.remote.view(),
                      grew ? FileOutcome::Changed : whole ? FileOutcome::Whole : FileOutcome::Cut, closed,
                      job.encoder.file_size);
  job.peer_cut_file = false;
  if (job.stop_all)
    job.state = SendState::SendBreak;
  else
    job.state = NextMapped(job) ? SendState::SendFileHeader : SendState::SendBreak;
  if (ws.KeyInterrupt == InterruptFile) ws.KeyInterrupt = InterruptNone;  // Ctrl-X stops one file only
  SendReply(s, 'Z');
}

void RunTransfer(ProtocolRun& s, SendJob& job) {
  PacketWorkspace& ws = s.packet;
  job.state = SendState::SendInit;
  ws.awaiting_send_init = false;
  ws.KeyInterrupt = InterruptNone;
  job.report.SendStarted();
  while (job.running) {
    if (!job.first_pass) {
      TakeReply(s, job);
      if (!job.running) {  // Ctrl-C
        Quit(s, job);
        break;
      }
    }
    job.report.RetriesSoFar(ws.RetryCount);
    job.first_pass = false;
    switch (job.state) {
      case SendState::SendInit:
        ws.OutPacket.Type = 'S';
        BuildSendInit(s);
        SendPacket(s);
        job.state = SendState::SendFileHeader;
        break;
      case SendState::SendFileHeader: SendFileHeader(s, job); break;
      case SendState::SendData: SendData(s, job); break;
      case SendState::SendEof: SendEof(s, job); break;
      case SendState::SendBreak:
        SendReply(s, 'B');
        job.state = SendState::TransferDone;
        break;
      case SendState::TransferDone:
        job.report.TransferOver();
        // A stop the peer asked for is an interruption as much as a key.
        job.report.SendEnded(ws.KeyInterrupt != InterruptNone || job.peer_stopped ? SendOutcome::Interrupted
                           : job.file_changed                                   ? SendOutcome::FileChanged
                                                                                : SendOutcome::Complete);
        job.running = false;
        break;
      default: Abort(s, job); break;
    }
  }
  job.report.Closed();  // the prompt never lands on the progress screen
}

}  // namespace

void SendCommand(ProtocolRun& s, Text& line, TransferReport& report) {
  bool raw = false;
  s.packet.RetryCount = 0;
  if (line.empty()) {
    Write(s, " Enter name of file to be sent >");
    std::optional<Text> typed = ReadKeyboardLine(s);
    if (!typed) return;
    line = *typed;
  }
  SendJob job(report);
  job.spec = UpperCase(FirstWord(line));
  job.templ = job.spec;
  job.templ = Text(WithoutDrive(job.templ.view()));
  // The local directory is no part of the remote name, whichever separator it was typed with.
  DropDirectories(job.templ, '/');

  Text w = UpperCase(FirstWord(line));
  if (w == "AS") {
    if (!line.empty()) {
      job.templ = UpperCase(FirstWord(line));
      job.templ = Text(WithoutDrive(job.templ.view()));  // a drive means nothing to the peer
    }
  } else if (w == "RAW") {
    raw = true;
  } else {
    PutWordBack(line, w.view());
  }
  DropDirectories(job.templ, '\\');

  std::vector<DirEntry> entries = s.platform.files.Search(job.spec.view());
  std::erase_if(entries, [](const DirEntry& e) { return e.name == "." || e.name == ".."; });
  if (entries.empty()) {
    WriteLn(s, " File " + Quoted(job.spec) + " not found.");
    return;
  }
  // Folders and special files are passed over: they have no bytes to send,
  // and a special file could block the read.
  bool folder = false;
  for (const DirEntry& e : entries) {
    if (e.kind == EntryKind::File)
      job.matches.push_back(e);
    else
      folder = folder || e.kind == EntryKind::Directory;
  }
  if (job.matches.empty()) {
    WriteLn(s, " File " + Quoted(job.spec) + (folder ? " is a directory - nothing sent." : " is not a file - nothing sent."));
    return;
  }

  if (raw) {
    Text path = DirectoryPart(job.spec.view());
    path += job.matches.front().name;
    RawSend(s, path.view(), job.matches.front().name);
    return;
  }
  if (!NextMapped(job)) {
    WriteLn(s, " File " + Quoted(job.spec) + " not found on disk.");
    return;
  }
  RunTransfer(s, job);
}
