// RECEIVE against a peer whose every byte comes from the input.
//
// The input is two bytes of options (the command text after RECEIVE and
// the settings, receive_input.h), then the peer's answers separated by the
// byte 0xFF. The peer speaks when the program waits for the line: once at
// the start and once after each packet the program sends, its answer
// arriving 1 ms after the wait began. An empty answer is a packet lost;
// after the last answer the line stays silent, so the program must give up
// by itself. The virtual clock moves only while the program waits.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_session.h"
#include "kermit/packet_io.h"
#include "kermit/receive_files.h"
#include "kermit/receive_names.h"
#include "kermit/transfer_screen.h"
#include "receive_input.h"

namespace {

// A name every free variant of which is taken already.
constexpr const char* kNameTaken = "FULL.TXT";

// The longest the program may wait in all: every answer may bring a new
// packet, after which up to ten NAKs and as many XON waits may each run out
// the longest time-out a Send-Init can ask for.
std::int64_t WaitBoundMs(std::size_t answers) {
  constexpr std::int64_t kLongestTimeoutMs = 256 * 1000;
  return static_cast<std::int64_t>(answers + 2) * 30 * kLongestTimeoutMs;
}

// Files land in the folder, or in OUT inside it, and nowhere else.
void CheckFilesStayed(const std::string& folder) {
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(fs::path(folder).parent_path()))
    FuzzCheck(entry.path() == folder, "a file written beside the folder");
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const fs::path where = fs::relative(entry.path(), folder);
    const bool out = where == "OUT" && entry.is_directory();
    const bool file = entry.is_regular_file() && (where.parent_path().empty() || where.parent_path() == "OUT");
    FuzzCheck(out || file, "RECEIVE made a folder, or a file in a folder of its own");
  }
}

struct ScriptedPeer {
  FakePlatform& fake;
  std::vector<std::string> answers;
  std::size_t next = 0;
  bool due = true;  // the program has sent something since the peer last spoke

  ScriptedPeer(FakePlatform& f, std::vector<std::string> a) : fake(f), answers(std::move(a)) {
    fake.serial.responder = [this](std::uint8_t) { due = true; };
    fake.clock.next_event = [this, earliest = fake.clock.next_event] {
      FuzzCheck(fake.clock.NowMs() <= WaitBoundMs(answers.size()), "RECEIVE waits without end");
      if (due && next < answers.size()) fake.serial.Arrive(answers[next++], fake.clock.NowMs() + 1);
      due = false;
      return earliest();
    };
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t options = data[1];
  FuzzSession f;
  Session& s = f.session;
  // A folder for the AS template that names one, a file whose name a peer
  // may send again, and one whose name has no free variant left.
  std::filesystem::create_directory(f.folder + "/OUT");
  std::ofstream(f.folder + "/FOO.TXT") << "already here";
  static std::vector<std::string> taken;  // found once, by the program's own rule
  if (taken.empty()) {
    for (Text name = kNameTaken; MakeUniqueName(f.fake.files, "", name); name = kNameTaken) {
      taken.push_back(name.str());
      std::ofstream(f.folder + "/" + name.str()) << "taken";
    }
  } else {
    for (const std::string& name : taken) std::ofstream(f.folder + "/" + name) << "taken";
  }
  if (options & kOptionParityNone) s.settings.Parity = kParityNone;
  if (options & kOptionPrinter) s.settings.Destination = 1;
  if (options & kOptionIbmXon) {  // as SET IBM-XON: XON waits, and the echo of the mark
    s.settings.IbmXon = 1;
    s.settings.NoEcho = 0;
  }
  if (options & kOptionLongPackets) s.settings.PacketSize = 1000;
  f.fake.printer.fail = (options & kOptionPrinterFails) != 0;

  ScriptedPeer peer(f.fake, SplitInput(data + 2, size - 2, kAnswerEnd));
  Text line(kCommandTexts[data[0] % std::size(kCommandTexts)]);
  ReceiveState end = ReceiveState::ReceiveInit;
  TransferScreen screen(s);
  if (options & kOptionFromConnect) {
    if (!ReceivePacket(s) || s.packet.InPacket.Type != 'S') return 0;
    line.Clear();
    end = ReceiveCommand(s, line, screen);
  } else {
    end = ReceiveAtPrompt(s, line, screen);
  }

  FuzzCheck(end == ReceiveState::TransferDone || end == ReceiveState::TransferAbort,
            "RECEIVE ended in a state other than done or aborted");
  CheckFilesStayed(f.folder);
  return 0;
}
