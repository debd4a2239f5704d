// A scripted sending peer for the tests of RECEIVE: it puts S, F, D..., Z
// and B on the fake line, one at a time, reads every packet the program
// sends back, checks its block check, and moves on when the reply
// acknowledges the packet it sent. Faults are injected per packet.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kermit_wire.h"
#include "platform/fake/fake_platform.h"

namespace peer {

// What the peer asks for in its Send-Init.
struct Params {
  char chkt = '1';
  char qbin = 'Y';   // 'Y': willing, '&': asks for it, 'N': none
  char rept = '~';   // ' ': no repeat prefix
  int time = 5;      // seconds the program waits for each character
  int long_size = 0; // above 0: long packets of this size
  int data_limit = 90;  // characters of a D field at most
};

inline std::string SendInitData(const Params& p) {
  std::string d = {wire::tochar(94), wire::tochar(p.time), wire::tochar(0), '@', wire::tochar(13), '#', p.qbin, p.chkt,
                   p.rept};
  if (p.long_size > 0) {
    d += {wire::tochar(2), wire::tochar(0), wire::tochar(p.long_size / 95), wire::tochar(p.long_size % 95)};
  }
  return d;
}

// The peer's own encoder: control, 8th-bit and repeat prefixes, each data
// field at most limit characters.
inline std::vector<std::string> EncodeFile(const std::string& bytes, const Params& p) {
  const bool bit8 = p.qbin == 'Y' || p.qbin == '&';
  const bool rep = p.rept != ' ';
  std::vector<std::string> fields;
  std::string field;
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<unsigned char>(bytes[i]);
    std::size_t run = 1;
    while (rep && i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 94) ++run;
    std::string group;
    if (rep && run >= 3) {
      group += p.rept;
      group += wire::tochar(static_cast<int>(run));
    } else {
      run = 1;
    }
    if (bit8 && b >= 128) {
      group += '&';
      b = static_cast<unsigned char>(b & 127);
    }
    // Without the 8th-bit prefix the top bit travels: prefixes go by the low seven.
    const unsigned low = b & 127u;
    if (low < 32 || low == 127) {
      group += '#';
      b = static_cast<unsigned char>(b ^ 64);
    } else if (low == '#' || (bit8 && low == '&') || (rep && low == static_cast<unsigned char>(p.rept))) {
      group += '#';
    }
    group += static_cast<char>(b);
    if (field.size() + group.size() > static_cast<std::size_t>(p.data_limit)) {
      fields.push_back(field);
      field.clear();
    }
    field += group;
    i += run;
  }
  if (!field.empty()) fields.push_back(field);
  return fields;
}

struct Step {
  char type;
  std::string data;
  int seq = -1;  // the number it goes out with; -1: its place in the script
};

struct File {
  std::string name;
  std::string bytes;
};

inline std::vector<Step> Batch(const std::vector<File>& files, const Params& p) {
  std::vector<Step> steps = {{'S', SendInitData(p)}};
  for (const File& f : files) {
    std::string name;  // names are encoded as data is
    for (const std::string& d : EncodeFile(f.name, p)) name += d;
    steps.push_back({'F', name});
    for (const std::string& d : EncodeFile(f.bytes, p)) steps.push_back({'D', d});
    steps.push_back({'Z', ""});
  }
  steps.push_back({'B', ""});
  return steps;
}

// One packet the program sent, as the peer read it.
struct Reply {
  int seq = -1;
  char type = 0;
  std::string data;
  bool check_ok = false;
};

class SendingPeer {
 public:
  SendingPeer(FakePlatform& fake, std::vector<Step> steps, char chkt = '1')
      : fake_(fake), steps_(std::move(steps)), chkt_(chkt) {
    fake_.serial.responder = [this](std::uint8_t b) { OnByte(b); };
  }

  // Faults, by the index of the packet in the script; each on its first sending only.
  std::set<std::size_t> lost;        // the packet never arrives
  std::set<std::size_t> damaged;     // arrives with a wrong block check
  std::set<std::size_t> ack_ignored; // the peer misses the acknowledgement and sends it again
  std::size_t silent_from = SIZE_MAX;  // from this packet on the peer says nothing
  // From this packet on the peer sends printable characters and never a
  // mark, 20 a second for flood_seconds, then nothing.
  std::size_t flood_from = SIZE_MAX;
  int flood_seconds = 600;
  // A peer that does not listen: each packet goes once, the next after any
  // reply at all, whatever it says.
  bool ignores_replies = false;
  std::string await_request;  // the peer sends its S only after an R with this name
  char await_type = 'R';      // or after a packet of this type with that data (a server's G or K)
  // Set: an I before the request is answered with a Y of these parameters, as a server does.
  std::optional<std::string> init_reply;
  // While it waits for the request, a server NAKs (packet 0, 1-character
  // check) a packet it cannot read, and the request itself this many times.
  bool naks_damage = false;
  int refusals = 0;

  std::vector<Reply> replies;
  std::vector<std::string> trace;  // "S0", "Y0", ...: both directions in order
  bool finished = false;  // the B was acknowledged, or an E came
  int sendings = 0;

  void Start() {
    if (await_request.empty()) SendCurrent();
  }
  std::size_t current() const { return cur_; }

 private:
  int SeqOf(std::size_t i) const {
    return i < steps_.size() && steps_[i].seq >= 0 ? steps_[i].seq : static_cast<int>(i % 64);
  }

  void SendCurrent() {
    if (cur_ >= flood_from && !flooded_) {
      flooded_ = true;
      const std::int64_t now = fake_.clock.NowMs();
      for (int i = 0; i < flood_seconds * 20; ++i)
        fake_.serial.Arrive(std::string(1, static_cast<char>('A' + i % 26)), now + 5 + i * 50);
    }
    if (cur_ >= steps_.size() || cur_ >= silent_from || cur_ >= flood_from) return;
    const Step& st = steps_[cur_];
    const int k = cur_ == 0 ? 1 : CheckLength();
    std::string pkt = wire::Packet(SeqOf(cur_), st.type, st.data, k);
    trace.push_back(std::string(1, st.type) + std::to_string(SeqOf(cur_)));
    bool first = sent_.insert(cur_).second;
    ++sendings;
    if (first && lost.count(cur_)) return;
    if (first && damaged.count(cur_)) pkt[pkt.size() - 2] = pkt[pkt.size() - 2] == '!' ? '"' : '!';
    fake_.serial.Arrive(pkt, fake_.clock.NowMs() + 5);
  }

  int CheckLength() const { return chkt_ == '2' ? 2 : chkt_ == '3' ? 3 : 1; }

  void OnByte(std::uint8_t b) {
    if (b == 1) {
      frame_.clear();
      in_frame_ = true;
      return;
    }
    if (!in_frame_) return;
    if (b != '\r') {
      frame_ += static_cast<char>(b);
      return;
    }
    in_frame_ = false;
    OnPacket(Parse());
  }

  Reply Parse() const {
    Reply r;
    if (frame_.size() < 3) return r;
    int k = (cur_ == 0 || !acked_send_init_) ? 1 : CheckLength();
    // A NAK right after the Send-Init may still carry the 1-character
    // check; its length tells which.
    if (frame_.size() >= 4 && frame_[2] == 'N' && frame_[0] != ' ') k = static_cast<int>(frame_.size()) - 3;
    r.seq = wire::tochar(0) <= frame_[1] ? frame_[1] - 32 : -1;
    r.type = frame_[2];
    std::size_t header = 3;
    if (frame_[0] == ' ') header = 6;
    if (frame_.size() < header + static_cast<std::size_t>(k)) return r;
    r.data = frame_.substr(header, frame_.size() - header - static_cast<std::size_t>(k));
    std::string covered = frame_.substr(0, frame_.size() - static_cast<std::size_t>(k));
    r.check_ok = wire::Check(covered, k) == frame_.substr(frame_.size() - static_cast<std::size_t>(k));
    return r;
  }

  void OnPacket(const Reply& r) {
    replies.push_back(r);
    trace.push_back(std::string(1, r.type) + std::to_string(r.seq) + (r.data.empty() || cur_ == 0 ? "" : ":" + r.data));
    if (finished) return;
    if (!await_request.empty() && !request_seen_) {
      if (r.type == 'I' && init_reply) {
        trace.push_back("Y" + std::to_string(r.seq));
        fake_.serial.Arrive(wire::Packet(r.seq, 'Y', *init_reply), fake_.clock.NowMs() + 5);
        return;
      }
      const bool request = r.check_ok && r.type == await_type && r.data == await_request;
      if ((request && refusals > 0) || (!r.check_ok && naks_damage)) {
        refusals -= request ? 1 : 0;
        trace.push_back("N0");
        fake_.serial.Arrive(wire::Packet(0, 'N', ""), fake_.clock.NowMs() + 5);
        return;
      }
      if (request) {
        request_seen_ = true;
        SendCurrent();
      }
      return;
    }
    if (r.type == 'E') {
      finished = true;
      return;
    }
    if (ignores_replies) {
      if (cur_ == 0) acked_send_init_ = true;
      finished = ++cur_ >= steps_.size();
      SendCurrent();
      return;
    }
    const int seq = SeqOf(cur_);
    bool acks = (r.type == 'Y' && r.seq == seq) || (r.type == 'N' && r.seq == (seq + 1) % 64);
    if (acks && ack_ignored.count(cur_) && !ignored_.count(cur_)) {
      ignored_.insert(cur_);
      acks = false;
    }
    if (acks) {
      if (cur_ == 0) acked_send_init_ = true;
      if (steps_[cur_].type == 'B') {
        finished = true;
        return;
      }
      ++cur_;
    }
    SendCurrent();
  }

  FakePlatform& fake_;
  std::vector<Step> steps_;
  char chkt_;
  std::size_t cur_ = 0;
  std::set<std::size_t> sent_, ignored_;
  bool acked_send_init_ = false;
  bool request_seen_ = false;
  bool flooded_ = false;
  bool in_frame_ = false;
  std::string frame_;
};

}  // namespace peer
