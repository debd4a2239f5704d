// A scripted receiving peer for the tests of SEND: a Kermit on the far end
// of the fake line that frames, checks and decodes what the program sends,
// ACKs each packet and keeps the file names and contents.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kermit_wire.h"
#include "packet_session.h"

namespace peer {

struct Seen {
  int seq;
  char type;
  std::string data;
  bool check_ok;
};

class ReceivingPeer {
 public:
  using Script = std::function<std::optional<std::string>(ReceivingPeer&, const Seen&)>;

  explicit ReceivingPeer(FakePlatform& fake, std::string params = "~* @-#Y1~")
      : fake_(fake), params_(std::move(params)) {
    fake.serial.responder = [this](std::uint8_t b) { Byte(b); };
  }
  explicit ReceivingPeer(PacketSession& t, std::string params = "~* @-#Y1~") : ReceivingPeer(t.fake, std::move(params)) {}

  std::string Types() const {
    std::string out;
    for (const Seen& p : packets) out += p.type;
    return out;
  }
  std::vector<int> Seqs() const {
    std::vector<int> out;
    for (const Seen& p : packets) out.push_back(p.seq);
    return out;
  }
  int Count(char type) const {
    int n = 0;
    for (const Seen& p : packets) n += p.type == type;
    return n;
  }
  std::string Ack(int seq, std::string_view data = "") const { return wire::Packet(seq, 'Y', data, check_); }
  void Reply(const std::string& bytes) { fake_.serial.Arrive(bytes, fake_.clock.NowMs() + 10); }

  Script script;  // may answer a packet differently
  std::vector<Seen> packets;
  std::vector<std::string> frames;  // each packet as it came, mark and EOL left off
  // Strict: a packet with a bad check, an unexpected number, or one damage()
  // picks, is refused by an ACK of the last good number.
  bool strict = false;
  std::function<bool(const Seen&)> damage;
  int rejected = 0;
  std::vector<std::string> names, files;
  bool bad_check = false;
  bool eight_bit_prefix = true;  // as the Send-Init answer settles it
  char rept = '~';

 private:
  void Byte(std::uint8_t b) {
    if (b == 1) {
      buf_.clear();
      in_ = true;
    } else if (in_ && b == '\r') {
      in_ = false;
      Packet();
    } else if (in_) {
      buf_ += static_cast<char>(b);
    }
  }

  void Packet() {
    Seen p{};
    int k = buf_.size() > 2 && buf_[2] == 'S' ? 1 : check_;
    int len = static_cast<unsigned char>(buf_[0]) - 32;
    std::size_t start = 3;
    int n = len - 2 - k;
    if (len == 0) {
      start = 6;
      n = (static_cast<unsigned char>(buf_[3]) - 32) * 95 + (static_cast<unsigned char>(buf_[4]) - 32) - k;
    }
    p.seq = static_cast<unsigned char>(buf_[1]) - 32;
    p.type = buf_[2];
    p.data = buf_.substr(start, static_cast<std::size_t>(std::max(n, 0)));
    p.check_ok = buf_.size() == start + p.data.size() + static_cast<std::size_t>(k) &&
                 wire::Check(buf_.substr(0, start + p.data.size()), k) == buf_.substr(start + p.data.size());
    bad_check = bad_check || !p.check_ok;
    packets.push_back(p);
    frames.push_back(buf_);
    if (strict && p.type != 'S') {
      // As a careful receiver does: a damaged or out-of-turn packet is
      // answered by re-acknowledging the last good one, and not kept.
      bool expected = p.seq == last_seq_ || p.seq == (last_seq_ + 1) % 64;
      if (!p.check_ok || !expected || (damage && damage(p))) {
        ++rejected;
        Reply(Ack(last_seq_));
        return;
      }
    }
    // Each packet is kept once, however it is answered; a repeat is dropped.
    std::string normal = Keep(p);
    std::optional<std::string> r = script ? script(*this, p) : std::nullopt;
    std::string reply = r ? *r : normal;
    if (!reply.empty()) Reply(reply);
  }

  std::string Keep(const Seen& p) {
    bool again = p.seq == last_seq_ && p.type == last_type_;
    last_seq_ = p.seq;
    last_type_ = p.type;
    if (p.type == 'S') {
      std::string answer = wire::Packet(p.seq, 'Y', params_, 1);
      check_ = params_.size() >= 8 ? params_[7] - '0' : 1;
      eight_bit_prefix = params_.size() >= 7 && (params_[6] == 'Y' || params_[6] == '&') && p.data.size() >= 7 &&
                         (p.data[6] == '&' || params_[6] == '&');
      rept = params_.size() >= 9 ? params_[8] : ' ';
      return answer;
    }
    if (p.type == 'F' && !again) {
      names.push_back(Decode(p.data));
      files.emplace_back();
    }
    if (p.type == 'D' && !again && !files.empty()) files.back() += Decode(p.data);
    return Ack(p.seq);
  }

  std::string Decode(const std::string& d) const {
    std::string out;
    for (std::size_t i = 0; i < d.size(); ++i) {
      int count = 1;
      if (rept != ' ' && d[i] == rept) {
        count = d[i + 1] - 32;
        i += 2;
      }
      unsigned hi = 0;
      if (eight_bit_prefix && d[i] == '&') {
        hi = 128;
        ++i;
      }
      unsigned c = static_cast<unsigned char>(d[i]);
      if (c == '#') {
        c = static_cast<unsigned char>(d[++i]);
        unsigned low = c & 127;
        if ((low >= 64 && low <= 95) || low == '?') c ^= 64;
      }
      out.append(static_cast<std::size_t>(count), static_cast<char>(c | hi));
    }
    return out;
  }

  FakePlatform& fake_;
  std::string params_;
  std::string buf_;
  bool in_ = false;
  int check_ = 1;
  int last_seq_ = -1;
  char last_type_ = 0;
};

}  // namespace peer
