#include "kermit/receive_files.h"

#include <algorithm>
#include <string>

#include "base/text_utils.h"
#include "kermit/data_encoding.h"
#include "kermit/data_sink.h"
#include "kermit/file_name_map.h"
#include "kermit/interrupt_keys.h"
#include "kermit/packet_exchange.h"
#include "kermit/packet_frame.h"
#include "kermit/packet_io.h"
#include "kermit/receive_names.h"
#include "kermit/send_init.h"
#include "kermit/transfer_screen.h"

namespace {

constexpr std::size_t kOutputBufferSize = 1280;
constexpr std::int32_t kNakBudget = 10;

// The working values of one RECEIVE command.
struct Receiving {
  explicit Receiving(TransferReport& r) : report(r) {}
  TransferReport& report;
  Text remote_name;
  Text local_template;
  bool replace = false;
  Text file_name;
  Text output_name;
  std::int32_t last_sequence = 0;
  std::int32_t nak_budget = kNakBudget;
  std::int32_t data_packets = 0;  // wider than a screen count needs: never wraps negative
  std::int64_t bytes_received = 0;
  bool running = true;
  // The sender discarded a file: the batch did not complete.
  bool discarded = false;
  ByteFile file;
  ReceiveState state = ReceiveState::ReceiveInit;
};

// The state the receiver moves to; waiting for the Send-Init is told to
// the packet layer, which frames those NAKs with the one-character check.
void Enter(ProtocolRun& s, Receiving& r, ReceiveState state) {
  r.state = state;
  s.packet.awaiting_send_init = state == ReceiveState::ReceiveInit;
}

// A NAK while the budget lasts; the abort after.
void NakOrAbort(ProtocolRun& s, Receiving& r) {
  if (!NakOrGiveUp(s, r.report, r.nak_budget)) Enter(s, r, ReceiveState::TransferAbort);
}

void StepBack(Packet& p) { StepSequence(p, -1); }

// Tells the peer why this side stops, so it does not retry into the void.
void SendError(ProtocolRun& s, std::string_view text) {
  Packet& p = s.packet.OutPacket;
  StepSequence(p);
  p.Type = 'E';
  std::size_t n = std::min<std::size_t>(text.size(), 80);
  for (std::size_t i = 0; i < n; ++i) p.Data[i] = static_cast<std::uint8_t>(text[i]);
  p.DataLength = static_cast<std::int16_t>(n);
  SendPacket(s);
}

// A local failure: the message is already on the screen.
void AbortWithError(ProtocolRun& s, Receiving& r, std::string_view peer_text) {
  Enter(s, r, ReceiveState::TransferAbort);
  SendError(s, peer_text);
}

// A packet the protocol does not allow where it came: the screen and the
// peer are told which, so the abort is not a bare "ABORTED".
std::string ProtocolFault(ReceiveState state, char type) {
  if (type == 'A') return "Attribute packet, never agreed";
  switch (state) {
    case ReceiveState::ReceiveInit: return "Packet type " + Visible(std::string(1, type)) + " before the Send-Init";
    case ReceiveState::ReceiveFileHeader:
      if (type == 'D') return "Data before the file header";
      break;
    case ReceiveState::ReceiveData:
      if (type == 'B') return "End of batch in mid-file";
      if (type == 'F') return "File header in mid-file";
      if (type == 'S') return "Send-Init in mid-file";
      break;
    default: break;
  }
  return "Unexpected packet type " + Visible(std::string(1, type));
}

void AbortOnProtocolFault(ProtocolRun& s, Receiving& r) {
  const std::string why = "Protocol error - " + ProtocolFault(r.state, s.packet.InPacket.Type);
  r.report.ReceiveFailure(" " + why);
  AbortWithError(s, r, why);
}

void OnErrorPacket(ProtocolRun& s, Receiving& r) {
  r.report.ErrorPacket(DataText(s.packet.InPacket));
  Enter(s, r, ReceiveState::TransferAbort);
}

void ParseArguments(Receiving& r, Text& line) {
  r.remote_name = FirstWord(line);
  std::size_t colon = r.remote_name.view().find(':');
  r.local_template = colon == std::string_view::npos ? r.remote_name : Text(r.remote_name.view().substr(colon + 1));
  Text w = UpperCase(FirstWord(line));
  if (w == "AS") {
    if (line.empty()) {
      r.local_template = r.remote_name;
      w.Clear();  // nothing is behind AS, and AS itself is no command
    } else {
      r.local_template = FirstWord(line);
      w = UpperCase(FirstWord(line));
    }
  }
  if (!w.empty() && std::string_view("REPLACE").substr(0, w.size()) == w.view()) {
    r.replace = true;
    return;
  }
  PutWordBack(line, w.view());
}

void SendReceiveRequest(ProtocolRun& s, const Receiving& r) {
  Packet& p = s.packet.OutPacket;
  p.Seq = 0;
  p.Type = 'R';
  EncodeText(s, r.remote_name.view(), p);
  s.packet.AwaitXon = 0;
  SendPacket(s);
  s.packet.InPacket.Type = 0;  // the answer is yet to come
}

// The server NAKs the request it could not read: it goes again, from the
// same budget as the NAKs of this side, so a server that keeps refusing
// ends the command.
void ResendRequestOrGiveUp(ProtocolRun& s, Receiving& r) {
  PacketWorkspace& ws = s.packet;
  ++ws.RetryCount;
  if (r.nak_budget <= 0) {
    Enter(s, r, ReceiveState::TransferAbort);
    r.report.NaksExhausted();
    return;
  }
  --r.nak_budget;
  SendReceiveRequest(s, r);
  ws.OutPacket.Seq = 63;  // as at the start: a NAK asks for packet 0
}

void ShowInterrupted(const Receiving& r) { r.report.ReceiveInterrupted(r.file_name.view(), r.output_name.view()); }

// Ctrl-C: the command ends at once, with an E packet, so the peer is not
// left in the middle of a file when the next transfer starts.
void Quit(ProtocolRun& s, Receiving& r) {
  if (r.state == ReceiveState::ReceiveData) ShowInterrupted(r);
  r.file.Close();  // what was written stays
  SendError(s, "Receive file abort");
  r.report.ReceiveEnded(false);
  r.running = false;
}

// Ctrl-C ends the command at once in every state, and Ctrl-E aborts it with
// an E packet in every state: a peer that never answers does not keep the
// user waiting through every time-out.
bool KeyEnds(ProtocolRun& s, Receiving& r, bool wait_ended) {
  switch (ActOnKey(s, KeyPlace::AfterWait)) {
    case KeyStep::Quit: Quit(s, r); return true;
    case KeyStep::Abort:
      if (!wait_ended) return false;
      AbortWithError(s, r, "Receive file abort");
      return true;
    default: return false;
  }
}

bool ReceiveOrNak(ProtocolRun& s, Receiving& r) {
  if (KeyEnds(s, r, false)) return false;
  if (ReceivePacket(s) && s.packet.InPacket.Type != 'N') return true;
  if (KeyEnds(s, r, true)) return false;
  NakOrAbort(s, r);
  return false;
}

void OnReceiveInit(ProtocolRun& s, Receiving& r) {
  PacketWorkspace& ws = s.packet;
  if (ws.InPacket.Type != 'S') {
    if (KeyEnds(s, r, false)) return;
    if (!ReceivePacket(s)) {
      ws.InPacket.Type = 0;  // a damaged S is no Send-Init to acknowledge next time
      if (KeyEnds(s, r, true)) return;
      NakOrAbort(s, r);
      return;
    }
    if (ws.InPacket.Type == 'N') {
      if (r.remote_name.empty()) {
        NakOrAbort(s, r);
      } else {
        ResendRequestOrGiveUp(s, r);
      }
      return;
    }
  }
  switch (ws.InPacket.Type) {
    case 'S':
      ReadPeerParameters(s);
      ws.OutPacket.Type = 'Y';
      BuildSendInit(s);
      SendPacket(s);
      Enter(s, r, ReceiveState::ReceiveFileHeader);
      break;
    case 'E':
      OnErrorPacket(s, r);
      break;
    default:
      AbortOnProtocolFault(s, r);
  }
}

void OnFileHeader(ProtocolRun& s, Receiving& r) {
  PacketWorkspace& ws = s.packet;
  if (!ReceiveOrNak(s, r)) return;
  switch (ws.InPacket.Type) {
    case 'S':
      Enter(s, r, ReceiveState::ReceiveInit);
      return;
    case 'Z':
      SendReply(s, 'N');
      StepBack(ws.OutPacket);
      return;
    case 'B':
      Enter(s, r, ReceiveState::TransferDone);
      return;
    case 'E':
      OnErrorPacket(s, r);
      return;
    case 'F':
      break;
    default:
      AbortOnProtocolFault(s, r);
      return;
  }

  r.file_name = DecodeText(s);
  r.last_sequence = ws.InPacket.Seq;  // the data that follows counts on from here
  // Whatever the peer names, the file lands in the folder the user chose.
  const Text safe = SafeFileName(r.file_name);
  if (r.remote_name.empty()) {
    r.output_name = safe;
  } else {
    Text mapped;
    MapFileName(r.remote_name, safe, r.local_template, mapped);
    // The template's folder is put in front below, once.
    r.output_name = SafeFileName(mapped);
  }
  const Text directory = DirectoryPart(r.local_template);
  const bool to_disk = s.settings.Destination == 0;
  if (!r.replace && !MakeUniqueName(s.platform.files, directory, r.output_name) && to_disk) {
    r.report.NoFreeName(r.output_name.view());
    AbortWithError(s, r, "No free file name");
    return;
  }
  r.report.ReceivingFile(r.file_name.view(), r.output_name.view());
  const std::string path = directory.str() + r.output_name.str();
  Enter(s, r, ReceiveState::ReceiveData);
  // Without REPLACE the name was found free: it must still be free now.
  const CreateMode mode = r.replace ? CreateMode::Replace : CreateMode::New;
  if (to_disk && r.file.Create(s.platform.files, path, kOutputBufferSize, mode) != kResultOk) {
    r.report.CannotCreate();
    AbortWithError(s, r, "Unable to create the file");
    return;
  }
  SendReply(s, 'Y');
  r.bytes_received = 0;
  r.report.FileStarted();
}

// Writes the data of one D packet; false, with the abort under way, when
// the file or the printer failed.
bool WriteData(ProtocolRun& s, Receiving& r) {
  FileSink disk(r.file);
  PrinterSink printer(s.platform.printer);
  DataSink& sink = s.settings.Destination == 0 ? static_cast<DataSink&>(disk) : printer;
  bool failed = false;
  DecodeDataField(s, [&](std::uint8_t byte, int count) {
    failed = !sink.Put(byte, count);
    if (!failed) r.bytes_received += count;
    return !failed;
  });
  if (!failed) return true;
  r.report.ReceiveFailure(sink.Failure());
  AbortWithError(s, r, sink.PeerFailure());
  return false;
}

void OnData(ProtocolRun& s, Receiving& r) {
  PacketWorkspace& ws = s.packet;
  if (!ReceiveOrNak(s, r)) return;
  // An E counts whatever its number: the peer has given up.
  const bool error = ws.InPacket.Type == 'E';
  if (ws.InPacket.Seq == r.last_sequence && !error) {
    StepBack(ws.OutPacket);
    SendReply(s, 'Y');
    return;
  }
  // Only the packet after the last one handled is new; any other number is
  // as good as damaged.
  if (ws.InPacket.Seq != (r.last_sequence + 1) % 64 && !error) {
    NakOrAbort(s, r);
    return;
  }
  r.nak_budget = kNakBudget;
  r.last_sequence = ws.InPacket.Seq;
  switch (ws.InPacket.Type) {
    case 'D': {
      ++r.data_packets;
      if (!WriteData(s, r)) return;
      switch (ActOnKey(s, KeyPlace::TakenData)) {
        case KeyStep::GoOn: break;
        case KeyStep::Quit: Quit(s, r); return;
        case KeyStep::Abort: AbortWithError(s, r, "Receive file abort"); return;
        case KeyStep::StopFile:
          ShowInterrupted(r);
          ws.KeyInterrupt = InterruptNone;  // Ctrl-X stops one file only
          break;
        case KeyStep::StopBatch: ShowInterrupted(r); break;
      }
      r.report.ReceiveCounters(r.data_packets, ws.RetryCount, r.bytes_received);
      r.report.BytesDone(r.bytes_received, -1);
      return;
    }
    case 'Z':
      if (s.settings.Destination == 0 && r.file.Close() != kResultOk) {
        // The buffer's last part never reached the disk: the file is not whole.
        r.report.ReceiveFailure(" Disk is Full or file too large");
        AbortWithError(s, r, "Disk full or write error");
        return;
      }
      // A Z with data D: the sender gave the file up. It stays on disk, but
      // neither it nor the batch may be reported complete.
      if (ws.InPacket.DataLength >= 1 && ws.InPacket.Data[0] == 'D') {
        ShowInterrupted(r);
        r.discarded = true;
      }
      Enter(s, r, ReceiveState::ReceiveFileHeader);
      SendReply(s, 'Y');
      return;
    case 'E':
      OnErrorPacket(s, r);
      return;
    default:  // also an F: with the next number it starts a file before this one ended
      AbortOnProtocolFault(s, r);
  }
}

void OnDone(ProtocolRun& s, Receiving& r) {
  SendReply(s, 'Y');
  r.report.TransferOver();
  r.report.ReceiveEnded(s.packet.KeyInterrupt == InterruptNone && !r.discarded);
  r.running = false;
}

void OnAbort(Receiving& r) {
  r.report.ReceiveAborted(r.remote_name.view());
  r.report.TransferOver();
  r.report.ReceiveCloseFailure(r.file.Close().code);  // what was written stays on disk
  r.running = false;
}

}  // namespace

bool NakOrGiveUp(ProtocolRun& s, TransferReport& report, std::int32_t& nak_budget) {
  PacketWorkspace& ws = s.packet;
  ++ws.RetryCount;
  if (nak_budget > 0) {
    SendReply(s, 'N');
    StepBack(ws.OutPacket);
    --nak_budget;
    return true;
  }
  report.NaksExhausted();
  return false;
}

ReceiveState ReceiveCommand(ProtocolRun& s, Text& line, TransferReport& report) {
  PacketWorkspace& ws = s.packet;
  report.ReceiveCommand(line.view());
  Receiving r(report);
  ParseArguments(r, line);
  if (!r.remote_name.empty()) {
    report.ReceiveRequest(r.remote_name.view());
    SendReceiveRequest(s, r);
  } else {
    ws.AwaitXon = s.settings.IbmXon;
  }
  Enter(s, r, ReceiveState::ReceiveInit);
  ws.KeyInterrupt = InterruptNone;
  ws.RetryCount = 0;
  // The counter stands before 0, so a NAK before the Send-Init asks for packet 0.
  ws.OutPacket.Seq = 63;
  report.ReceiveStarted();

  while (r.running) {
    switch (r.state) {
      case ReceiveState::ReceiveInit:
        OnReceiveInit(s, r);
        break;
      case ReceiveState::ReceiveFileHeader:
        OnFileHeader(s, r);
        break;
      case ReceiveState::ReceiveData:
        OnData(s, r);
        break;
      case ReceiveState::TransferDone:
        OnDone(s, r);
        break;
      default:
        OnAbort(r);
    }
  }
  r.report.TransferOver();  // after Ctrl-C
  report.Closed();  // the prompt never lands on the progress screen
  return r.state;
}

ReceiveState ReceiveAtPrompt(ProtocolRun& s, Text& line, TransferReport& report) {
  s.packet.InPacket.Type = 0;
  return ReceiveCommand(s, line, report);
}
