// Throughput of file transfer over a simulated serial line, against the
// packaged peers, as a fraction of the line rate: our SEND to gkermit and our
// RECEIVE from gkermit, each beside gkermit sending to ckermit over the same
// line. "limit" is the fraction that the protocol's own costs allow: every
// byte that crossed the line in either direction (the two directions take
// turns) plus the fixed 50 ms pause before each of our packets. Our packets
// are counted from the bytes of the short packets: each data packet is
// answered by one of 5 bytes plus the block check (the few longer ones,
// Send-Init and file header, make this an estimate within a packet or two).
//
// Run: build/release/bench/transfer_throughput [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_binary.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kFileBytes = 256 * 1024;
constexpr double kPauseSeconds = 0.050;

std::string FileContent(bool binary) {
  std::mt19937 rng(binary ? 2 : 1);
  std::string out;
  if (binary) {
    while (out.size() < kFileBytes) out += static_cast<char>(rng() & 0xFF);
  } else {
    const std::string words[] = {"line", "serial", "kermit", "packet", "the", "of", "transfer",
                                 "9600", "host", "file", "checks", "and"};
    int col = 0;
    while (out.size() < kFileBytes) {
      const std::string& w = words[rng() % 12];
      if (col + w.size() > 70) {
        out += '\n';
        col = 0;
      }
      out += w + ' ';
      col += static_cast<int>(w.size()) + 1;
    }
    out.resize(kFileBytes - 1);
    out += '\n';
  }
  return out;
}

struct Spawned {
  pid_t pid = -1;
};

Spawned Spawn(const std::vector<std::string>& args, const std::string& in, const std::string& out,
              const std::string& err) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!in.empty()) posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
  if (!out.empty()) posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  Spawned s;
  if (posix_spawn(&s.pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) s.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return s;
}

int Wait(Spawned& s) {
  int status = 0;
  if (s.pid > 0) waitpid(s.pid, &status, 0);
  s.pid = -1;
  return status;
}

struct LineCounts {
  long a_to_b = 0, b_to_a = 0;
};

LineCounts ReadCounts(const std::string& log) {
  std::ifstream in(log);
  LineCounts c;
  for (std::string line; std::getline(in, line);) {
    long n = 0;
    if (std::sscanf(line.c_str(), "A->B passed %ld", &n) == 1) c.a_to_b = n;
    if (std::sscanf(line.c_str(), "B->A passed %ld", &n) == 1) c.b_to_a = n;
  }
  return c;
}

// A simulated line with a program on side B; returns side A's path.
struct SimulatedLine {
  Spawned sim;
  std::string a_path;
  std::string log;

  SimulatedLine(const fs::path& dir, int baud, const std::string& exec_b) {
    std::string paths = (dir / "paths").string();
    log = (dir / "sim.log").string();
    sim = Spawn({ZVK_LINE_SIMULATOR, "--baud", std::to_string(baud), "--paths", paths, "--exec-b", exec_b},
                "", "", log);
    for (int i = 0; i < 500 && !fs::exists(paths); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(paths);
    std::getline(in, a_path);
  }
  LineCounts Finish() {
    Wait(sim);
    return ReadCounts(log);
  }
};

struct Outcome {
  double seconds = 0;
  double cpu_seconds = 0;
  int check_length = 1;  // of the block check negotiated
  LineCounts counts;
  bool identical = false;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path FreshDir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("zvk-bench-" + std::to_string(getpid())) / name;
  fs::remove_all(d);
  fs::create_directories(d / "ours");
  fs::create_directories(d / "peer");
  return d;
}

std::string Gkermit(const fs::path& folder, const std::string& action, int packet) {
  return "/usr/bin/env -C " + folder.string() + " /usr/bin/gkermit -q -i -P -w -e " +
         std::to_string(packet) + " " + action;
}

Outcome Ours(bool send, bool binary, int baud, int packet) {
  fs::path d = FreshDir(std::string(send ? "send" : "recv") + (binary ? "b" : "t") +
                        std::to_string(baud) + "_" + std::to_string(packet));
  const std::string name = binary ? "DATA.BIN" : "DATA.TXT";
  const std::string content = FileContent(binary);
  std::ofstream((send ? d / "ours" : d / "peer") / name, std::ios::binary) << content;
  SimulatedLine line(d, baud, Gkermit(d / "peer", send ? "-r" : "-s " + name, packet));
  std::string commands = "PARMS\nSET PACKETSIZE " + std::to_string(packet) + "\n" +
                         (send ? "SEND " + name : std::string("RECEIVE")) + "\nSTATUS\nQUIT\n";
  auto start = std::chrono::steady_clock::now();
  RunResult run = RunBinary({"--port1", line.a_path}, commands, {}, (d / "ours").string(), 3600 * 1000);
  Outcome o;
  o.cpu_seconds = run.cpu_seconds;
  std::size_t at = run.out.rfind("CheckType  =  ");
  if (at != std::string::npos) o.check_length = run.out[at + 14] - '0';
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.counts = line.Finish();
  o.identical = Slurp((send ? d / "peer" : d / "ours") / name) == content;
  return o;
}

Outcome Reference(bool binary, int baud, int packet) {
  fs::path d = FreshDir(std::string("ref") + (binary ? "b" : "t") + std::to_string(baud) + "_" +
                        std::to_string(packet));
  const std::string name = binary ? "DATA.BIN" : "DATA.TXT";
  const std::string content = FileContent(binary);
  std::ofstream(d / "ours" / name, std::ios::binary) << content;
  SimulatedLine line(d, baud,
                     "/usr/bin/env -C " + (d / "peer").string() + " /usr/bin/kermit -Y -q -i -e " +
                         std::to_string(packet) + " -r");
  auto start = std::chrono::steady_clock::now();
  fs::current_path(d / "ours");
  Spawned sender = Spawn({"/usr/bin/gkermit", "-q", "-i", "-P", "-s", name}, line.a_path, line.a_path,
                         (d / "gkermit.err").string());
  Wait(sender);
  Outcome o;
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.counts = line.Finish();
  o.identical = Slurp(d / "peer" / name) == content;
  return o;
}

void Transfer(benchmark::State& state, bool send, bool binary) {
  int baud = static_cast<int>(state.range(0));
  int packet = static_cast<int>(state.range(1));
  double rate = baud / 10.0;
  for (auto _ : state) {
    Outcome ours = Ours(send, binary, baud, packet);
    Outcome ref = Reference(binary, baud, packet);
    if (!ours.identical) state.SkipWithError("our transfer did not arrive byte for byte");
    if (!ref.identical) state.SkipWithError("the reference transfer did not arrive byte for byte");
    // Each of our packets is answered by one short packet the other way.
    long answers = send ? ours.counts.b_to_a : ours.counts.a_to_b;
    double our_packets = static_cast<double>(answers) / (5 + ours.check_length);
    double line_seconds = static_cast<double>(ours.counts.a_to_b + ours.counts.b_to_a) / rate;
    double limit_seconds = line_seconds + kPauseSeconds * our_packets;
    double file_seconds_at_rate = static_cast<double>(kFileBytes) / rate;
    state.counters["ours"] = file_seconds_at_rate / ours.seconds;
    state.counters["limit"] = file_seconds_at_rate / limit_seconds;
    state.counters["of_limit"] = limit_seconds / ours.seconds;
    state.counters["gk_to_ck"] = file_seconds_at_rate / ref.seconds;
    state.counters["secs"] = ours.seconds;
    state.counters["cpu_secs"] = ours.cpu_seconds;
    state.counters["bytes_ab"] = static_cast<double>(ours.counts.a_to_b);
    state.counters["bytes_ba"] = static_cast<double>(ours.counts.b_to_a);
    state.counters["check"] = ours.check_length;
    state.SetIterationTime(ours.seconds);
  }
}

void BM_SendText(benchmark::State& s) { Transfer(s, true, false); }
void BM_SendBinary(benchmark::State& s) { Transfer(s, true, true); }
void BM_ReceiveText(benchmark::State& s) { Transfer(s, false, false); }
void BM_ReceiveBinary(benchmark::State& s) { Transfer(s, false, true); }

void Configs(benchmark::internal::Benchmark* b) {
  for (int baud : {9600, 115200})
    for (int packet : {94, 4000}) b->Args({baud, packet});
  b->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

}  // namespace

BENCHMARK(BM_SendText)->Apply(Configs);
BENCHMARK(BM_SendBinary)->Apply(Configs);
BENCHMARK(BM_ReceiveText)->Apply(Configs);
BENCHMARK(BM_ReceiveBinary)->Apply(Configs);
BENCHMARK_MAIN();
