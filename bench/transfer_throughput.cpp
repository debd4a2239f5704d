// Throughput and CPU cost of file transfer over a simulated serial line,
// against the packaged peers. A row runs three transfers at once, each on a
// line of its own:
//  - ours: our SEND to gkermit, or our RECEIVE from gkermit;
//  - ck: ckermit doing the same job with the same peer, packet length, block
//    check and Even parity as ours (ckermit makes the parity bit itself, which
//    a pseudo-terminal does not, so its gkermit is told -p e);
//  - gk_to_ck: gkermit sending the same file to ckermit.
// Rates are fractions of the line rate. "limit" is the fraction that the
// protocol's own costs allow: every byte that crossed the line in either
// direction (the two directions take turns) plus the fixed 50 ms pause
// before each of our packets. Packets are counted from the bytes of the short
// packets: each data packet is answered by one of 5 bytes plus the block
// check (the few longer ones, Send-Init and file header, make this an
// estimate within a packet or two). CPU is user plus system seconds of the
// whole run of the program, start-up included, per MB (2^20 bytes) of file.
//
// Run: build/release/bench/transfer_throughput [--file_kb=N] [--benchmark_filter=...]
// (bench/run runs the rows side by side and prints them as a table).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <termios.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "run_binary.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
std::size_t g_file_bytes = 256 * 1024;  // --file_kb
constexpr double kPauseSeconds = 0.050;
constexpr double kMegabyte = 1024.0 * 1024.0;

std::string FileContent(bool binary) {
  std::mt19937 rng(binary ? 2 : 1);
  std::string out;
  if (binary) {
    while (out.size() < g_file_bytes) out += static_cast<char>(rng() & 0xFF);
  } else {
    const std::string words[] = {"line", "serial", "kermit", "packet", "the", "of", "transfer",
                                 "9600", "host", "file", "checks", "and"};
    int col = 0;
    while (out.size() < g_file_bytes) {
      const std::string& w = words[rng() % 12];
      if (col + w.size() > 70) {
        out += '\n';
        col = 0;
      }
      out += w + ' ';
      col += static_cast<int>(w.size()) + 1;
    }
    out.resize(g_file_bytes - 1);
    out += '\n';
  }
  return out;
}

struct Spawned {
  pid_t pid = -1;
};

// Starts a program with stdin and stdout from files ("" keeps ours), stderr
// to a file, in folder cwd ("" keeps ours).
Spawned Spawn(const std::vector<std::string>& args, const std::string& in, const std::string& out,
              const std::string& err, const std::string& cwd = "") {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!in.empty()) posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
  if (!out.empty()) posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  Spawned s;
  if (posix_spawn(&s.pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) s.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return s;
}

// Waits for the end of the program; the user and system seconds it took.
double Wait(Spawned& s) {
  rusage usage{};
  int status = 0;
  if (s.pid > 0) {
    while (wait4(s.pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
  }
  s.pid = -1;
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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
  int check_length = 1;   // of the block check negotiated
  int packet_length = 0;  // longest data packet, where the program tells it
  LineCounts counts;
  bool identical = false;
};

// Data packets, counted from the short packets that answered them.
double DataPackets(const Outcome& o, bool send) {
  long answers = send ? o.counts.b_to_a : o.counts.a_to_b;
  return static_cast<double>(answers) / (5 + o.check_length);
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where this run keeps its transfers' folders.
fs::path RunDir() { return fs::temp_directory_path() / ("zvk-bench-" + std::to_string(getpid())); }

fs::path FreshDir(const std::string& name) {
  fs::path d = RunDir() / name;
  fs::remove_all(d);
  fs::create_directories(d / "ours");
  fs::create_directories(d / "peer");
  return d;
}

std::string Gkermit(const fs::path& folder, const std::string& action, int packet) {
  return "/usr/bin/env -C " + folder.string() + " /usr/bin/gkermit -q -i -P -w -e " +
         std::to_string(packet) + " " + action;
}

std::string RowName(const std::string& who, bool binary, int baud, int packet) {
  return who + (binary ? "b" : "t") + std::to_string(baud) + "_" + std::to_string(packet);
}

// The transferred file arrived whole: the folder is no longer needed.
void Tidy(const Outcome& o, const fs::path& dir) {
  std::error_code ec;
  if (o.identical) fs::remove_all(dir, ec);
}

Outcome Ours(bool send, bool binary, int baud, int packet) {
  fs::path d = FreshDir(RowName(send ? "send" : "recv", binary, baud, packet));
  const std::string name = binary ? "DATA.BIN" : "DATA.TXT";
  const std::string content = FileContent(binary);
  std::ofstream((send ? d / "ours" : d / "peer") / name, std::ios::binary) << content;
  SimulatedLine line(d, baud, Gkermit(d / "peer", send ? "-r" : "-s " + name, packet));
  std::string commands = "PARMS\nSET PACKETSIZE " + std::to_string(packet) + "\n" +
                         (send ? "SEND " + name : std::string("RECEIVE")) + "\nSTATUS\nQUIT\n";
  auto start = std::chrono::steady_clock::now();
  // The line's speed pinned to the port, as ckermit is told it with SET SPEED.
  RunResult run = RunBinary({"--port1", line.a_path + "@" + std::to_string(baud)}, commands, {}, (d / "ours").string(),
                            3600 * 1000);
  Outcome o;
  o.cpu_seconds = run.cpu_seconds;
  std::size_t at = run.out.rfind("CheckType  =  ");
  if (at != std::string::npos) o.check_length = run.out[at + 14] - '0';
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.counts = line.Finish();
  o.identical = Slurp((send ? d / "peer" : d / "ours") / name) == content;
  Tidy(o, d);
  return o;
}

// What ckermit's STATISTICS /VERBOSE says of the transfer it made.
void ReadStatistics(const fs::path& transcript, bool send, Outcome& o) {
  std::ifstream in(transcript);
  for (std::string line; std::getline(in, line);) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const char* value = line.c_str() + colon + 1;
    int sent = 0, received = 0;
    if (line.find("packet length") != std::string::npos &&
        std::sscanf(value, " %d (send), %d (receive)", &sent, &received) == 2)
      o.packet_length = send ? sent : received;
    if (line.find("block check type used") != std::string::npos) std::sscanf(value, " %d", &o.check_length);
  }
}

// ckermit on side A doing our job: SEND to gkermit, or RECEIVE from it, with
// packets of length bytes at most.
Outcome CKermit(bool send, bool binary, int baud, int length, int check) {
  fs::path d = FreshDir(RowName(send ? "cksend" : "ckrecv", binary, baud, length));
  const std::string name = binary ? "DATA.BIN" : "DATA.TXT";
  const std::string content = FileContent(binary);
  std::ofstream((send ? d / "ours" : d / "peer") / name, std::ios::binary) << content;
  SimulatedLine line(d, baud, Gkermit(d / "peer", send ? "-p e -r" : "-p e -s " + name, length));
  // The line is clean: a fixed time-out, as ours has, keeps it from sending
  // packets again that are still crossing (its dynamic ones are shorter than
  // a long packet takes at 9600).
  std::string commands =
      "set carrier-watch off, set flow none, set line " + line.a_path + ", set speed " +
      std::to_string(baud) + ", set parity even, set block-check " + std::to_string(check) +
      ", set streaming off, set window 1, set send timeout 60 fixed, set file type binary, "
      "set file names literal, " +
      (send ? "set send packet-length " : "set receive packet-length ") + std::to_string(length) + ", " +
      (send ? "send " + name : std::string("receive")) + ", statistics /verbose, quit";
  auto start = std::chrono::steady_clock::now();
  Spawned ck = Spawn({"/usr/bin/kermit", "-Y", "-B", "-C", commands}, "/dev/null", (d / "ck.out").string(),
                     (d / "ck.err").string(), (d / "ours").string());
  Outcome o;
  o.check_length = 0;
  o.cpu_seconds = Wait(ck);
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.counts = line.Finish();
  ReadStatistics(d / "ck.out", send, o);
  o.identical = Slurp((send ? d / "peer" : d / "ours") / name) == content;
  Tidy(o, d);
  return o;
}

Outcome Reference(bool binary, int baud, int packet) {
  fs::path d = FreshDir(RowName("ref", binary, baud, packet));
  const std::string name = binary ? "DATA.BIN" : "DATA.TXT";
  const std::string content = FileContent(binary);
  std::ofstream(d / "ours" / name, std::ios::binary) << content;
  SimulatedLine line(d, baud,
                     "/usr/bin/env -C " + (d / "peer").string() + " /usr/bin/kermit -Y -q -i -e " +
                         std::to_string(packet) + " -r");
  auto start = std::chrono::steady_clock::now();
  Spawned sender = Spawn({"/usr/bin/gkermit", "-q", "-i", "-P", "-s", name}, line.a_path, line.a_path,
                         (d / "gkermit.err").string(), (d / "ours").string());
  Wait(sender);
  Outcome o;
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.counts = line.Finish();
  o.identical = Slurp(d / "peer" / name) == content;
  Tidy(o, d);
  return o;
}

void Transfer(benchmark::State& state, bool send, bool binary) {
  int baud = static_cast<int>(state.range(0));
  int packet = static_cast<int>(state.range(1));
  double rate = baud / 10.0;
  // The block check ours ends with: its own default when it sends, the
  // sender's choice (gkermit's 3) when it receives.
  int check = send ? 1 : 3;
  // A sender's packets are as long as the receiver announces. Asked for 94,
  // gkermit announces long packets without their length, which ours takes
  // for 500, the protocol's default, and ckermit for 94: ckermit's gkermit
  // is asked for 500 then, so that both send packets of one length.
  int length = send && packet <= 94 ? 500 : packet;
  for (auto _ : state) {
    auto ours_run = std::async(std::launch::async, Ours, send, binary, baud, packet);
    auto ck_run = std::async(std::launch::async, CKermit, send, binary, baud, length, check);
    auto ref_run = std::async(std::launch::async, Reference, binary, baud, packet);
    Outcome ours = ours_run.get();
    Outcome ck = ck_run.get();
    Outcome ref = ref_run.get();
    if (!ours.identical) state.SkipWithError("our transfer did not arrive byte for byte");
    else if (!ck.identical) state.SkipWithError("ckermit's transfer did not arrive byte for byte");
    else if (!ref.identical) state.SkipWithError("the reference transfer did not arrive byte for byte");
    else if (ck.packet_length > length || ck.packet_length < length - 4)  // it keeps a byte or two spare
      state.SkipWithError("ckermit did not use the packet length asked");
    else if (ck.check_length != ours.check_length) state.SkipWithError("ckermit's block check is not ours");
    double line_seconds = static_cast<double>(ours.counts.a_to_b + ours.counts.b_to_a) / rate;
    double limit_seconds = line_seconds + kPauseSeconds * DataPackets(ours, send);
    double file_seconds_at_rate = static_cast<double>(g_file_bytes) / rate;
    double megabytes = static_cast<double>(g_file_bytes) / kMegabyte;
    state.counters["ours"] = file_seconds_at_rate / ours.seconds;
    state.counters["limit"] = file_seconds_at_rate / limit_seconds;
    state.counters["of_limit"] = limit_seconds / ours.seconds;
    state.counters["ck"] = file_seconds_at_rate / ck.seconds;
    state.counters["gk_to_ck"] = file_seconds_at_rate / ref.seconds;
    state.counters["secs"] = ours.seconds;
    state.counters["ck_secs"] = ck.seconds;
    state.counters["cpu_secs"] = ours.cpu_seconds;
    state.counters["cpu_per_mb"] = ours.cpu_seconds / megabytes;
    state.counters["ck_cpu_per_mb"] = ck.cpu_seconds / megabytes;
    state.counters["cpu_ratio"] = ck.cpu_seconds > 0 ? ours.cpu_seconds / ck.cpu_seconds : 0;
    state.counters["packets"] = DataPackets(ours, send);
    state.counters["ck_packets"] = DataPackets(ck, send);
    state.counters["length"] = length;
    state.counters["bytes_ab"] = static_cast<double>(ours.counts.a_to_b);
    state.counters["bytes_ba"] = static_cast<double>(ours.counts.b_to_a);
    state.counters["ck_bytes_ab"] = static_cast<double>(ck.counts.a_to_b);
    state.counters["ck_bytes_ba"] = static_cast<double>(ck.counts.b_to_a);
    state.counters["check"] = ours.check_length;
    state.SetIterationTime(ours.seconds);
  }
}


// The least CPU a side can spend that pauses 50 ms before every packet it
// writes: a loop that does nothing but that pause, one write of a packet and
// the read of the other side's packet, from a responder on the far end of
// the line that answers every line at once. Sending, it writes 500-byte
// packets and reads 6-byte answers; receiving, it writes 6-byte answers and
// reads 94-byte packets. With 3 wake-ups a packet it pauses, writes, wakes
// for the first byte of what comes back and sleeps for the rest, as a reader
// that does not know when it comes must; with 2 it pauses, writes and sleeps
// through the time both take on the line; with 1 it writes and sleeps
// through that time, a margin and the pause at once. Beside it, in the same
// run, ours and ckermit sending or receiving a text file with packets of
// that length on the same line.
constexpr int kFloorBaud = 115200;
constexpr double kFloorMarginSeconds = 0.001;

struct FloorSide {
  bool send;
  std::size_t written;  // a packet framed as ours sends it, or an answer
  std::size_t read;
};
constexpr FloorSide kFloorSides[] = {{true, 507, 6}, {false, 8, 96}};

void SleepSeconds(double seconds) {
  timespec ts{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<double>(static_cast<time_t>(seconds))) * 1e9)};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// --respond=N,LENGTH: answers N lines that end in CR on stdin with LENGTH
// bytes that end in CR each, then exits.
int Respond(long lines, long length) {
  std::string answer(static_cast<std::size_t>(std::max(length, 1L)) - 1, 'b');
  answer += '\r';
  char buf[4096];
  while (lines > 0) {
    ssize_t n = read(0, buf, sizeof buf);
    if (n <= 0) return 1;
    for (ssize_t i = 0; i < n && lines > 0; ++i) {
      if (buf[i] != '\r') continue;
      if (write(1, answer.data(), answer.size()) < 0) return 1;
      --lines;
    }
  }
  return 0;
}

// The side's loop, in a process of its own so that its CPU is its own.
[[noreturn]] void FloorLoop(const std::string& path, long packets, int wakes, const FloorSide& side) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios t{};
  if (fd < 0 || tcgetattr(fd, &t) != 0) _exit(2);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  std::string packet(side.written - 1, 'a');
  packet += '\r';
  const double char_seconds = 10.0 / kFloorBaud;
  const double both_seconds = static_cast<double>(side.written + side.read) * char_seconds;
  for (long i = 0; i < packets; ++i) {
    if (wakes > 1) SleepSeconds(kPauseSeconds);
    if (write(fd, packet.data(), packet.size()) != static_cast<ssize_t>(packet.size())) _exit(3);
    if (wakes == 2) SleepSeconds(both_seconds + kFloorMarginSeconds);
    if (wakes == 1) SleepSeconds(both_seconds + kFloorMarginSeconds + kPauseSeconds);
    for (std::size_t got = 0; got < side.read;) {
      char buf[4096];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        got += static_cast<std::size_t>(n);
        if (got < side.read) SleepSeconds(static_cast<double>(side.read - got) * char_seconds);  // the rest
      } else {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) _exit(4);
      }
    }
  }
  _exit(0);
}

struct FloorOutcome {
  double cpu_seconds = 0;
  long switches = 0;
  bool done = false;
};

FloorOutcome Floor(long packets, int wakes, const FloorSide& side, const std::string& self) {
  fs::path d = FreshDir(std::string("floor") + (side.send ? "send" : "recv") + std::to_string(wakes));
  SimulatedLine line(d, kFloorBaud, self + " --respond=" + std::to_string(packets) + "," + std::to_string(side.read));
  FloorOutcome o;
  pid_t pid = fork();
  if (pid == 0) FloorLoop(line.a_path, packets, wakes, side);
  rusage usage{};
  int status = 0;
  while (pid > 0 && wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  line.Finish();
  o.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  o.switches = usage.ru_nvcsw + usage.ru_nivcsw;
  o.done = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::error_code ec;
  if (o.done) fs::remove_all(d, ec);
  return o;
}

std::string g_self;  // this program, for the responder

// Argument 0: the sending side, 500-byte packets; 1: the receiving side, 94-byte packets.
void BM_PauseFloor(benchmark::State& state) {
  const FloorSide& side = kFloorSides[state.range(0)];
  // As many packets as the text rows send with those lengths.
  const long packets = static_cast<long>(g_file_bytes / (side.send ? 476 : 87));
  const int length = side.send ? 500 : 94;
  for (auto _ : state) {
    auto ours_run = std::async(std::launch::async, Ours, side.send, false, kFloorBaud, 94);
    auto ck_run = std::async(std::launch::async, CKermit, side.send, false, kFloorBaud, length, side.send ? 1 : 3);
    std::future<FloorOutcome> floors[3];
    for (int wakes = 1; wakes <= 3; ++wakes)
      floors[wakes - 1] = std::async(std::launch::async, Floor, packets, wakes, side, g_self);
    Outcome ours = ours_run.get();
    Outcome ck = ck_run.get();
    bool floors_done = true;
    for (int wakes = 1; wakes <= 3; ++wakes) {
      FloorOutcome f = floors[wakes - 1].get();
      floors_done = floors_done && f.done;
      const std::string n = std::to_string(wakes);
      state.counters["floor" + n + "_us"] = f.cpu_seconds * 1e6 / static_cast<double>(packets);
      state.counters["floor" + n + "_switches"] = static_cast<double>(f.switches) / static_cast<double>(packets);
    }
    if (!floors_done) state.SkipWithError("a floor loop did not finish");
    else if (!ours.identical || !ck.identical) state.SkipWithError("a transfer did not arrive byte for byte");
    state.counters["packets"] = static_cast<double>(packets);
    state.counters["length"] = length;
    state.counters["ours_us"] = ours.cpu_seconds * 1e6 / DataPackets(ours, side.send);
    state.counters["ck_us"] = ck.cpu_seconds * 1e6 / DataPackets(ck, side.send);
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
BENCHMARK(BM_PauseFloor)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  long respond = 0, length = 0;
  if (argc == 2 && std::sscanf(argv[1], "--respond=%ld,%ld", &respond, &length) == 2) return Respond(respond, length);
  g_self = fs::canonical("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    unsigned long kb = 0;
    if (std::sscanf(argv[i], "--file_kb=%lu", &kb) == 1 && kb > 0)
      g_file_bytes = kb * 1024;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("file_bytes", std::to_string(g_file_bytes));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove(RunDir(), ec);  // only when empty: what failed stays to be looked at
  return 0;
}
