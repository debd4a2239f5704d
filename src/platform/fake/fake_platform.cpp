/*
 * Plays scripted keys, lines and serial bytes to the program in virtual time and records what it
 * does in return. The FakePlatform constructor ties the parts together: each advance of the clock
 * delivers the serial bytes that have come due, and Idle asks for the next scripted event so that
 * it can jump there. Keys and arrivals are compared with that one clock, so waits cost no real
 * time.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>

#include "platform/stroke_font.h"

std::optional<std::string> FakeConsole::ReadLine() {
  if (lines.empty() || hung_up) return std::nullopt;
  std::string line = std::move(lines.front());
  lines.pop_front();
  return line;
}

// Only the front key is looked at, so keys must be pushed in order of time: a later one in front
// holds back those behind it.
std::optional<Key> FakeConsole::PollKey() {
  if (keys.empty() || keys.front().at_ms > clock_.NowMs()) return std::nullopt;
  Key k = keys.front().key;
  keys.pop_front();
  return k;
}

bool FakeConsole::TakeInterrupt() {
  ++interrupt_looks;
  if (hung_up) return true;
  // Keys typed before the Ctrl-C stay queued for PollKey, and one not yet due ends the search.
  for (auto k = keys.begin(); k != keys.end() && k->at_ms <= clock_.NowMs(); ++k) {
    if (k->key.ch == 3) {
      keys.erase(k);
      return true;
    }
  }
  return false;
}

void FakeConsole::Present(const CellArray& cells, int, int) {
  shown = cells;
  ++presents;
  if (on_present) on_present(cells);
}

Fault FakeCanvas::Open() {
  operations.push_back("open");
  if (!can_open) return Fault::Failed("No graphics here");
  is_open = true;
  pixels.Clear();
  return {};
}

void FakeCanvas::Close() {
  operations.push_back("close");
  is_open = false;
}

void FakeCanvas::Line(int x1, int y1, int x2, int y2) {
  if (!is_open) return;
  operations.push_back("line " + std::to_string(x1) + " " + std::to_string(y1) + " " +
                       std::to_string(x2) + " " + std::to_string(y2));
  DrawLine(pixels, x1, y1, x2, y2, kCanvasDrawColor);
}

void FakeCanvas::Text(int x, int y, std::string_view text) {
  if (!is_open) return;
  operations.push_back("text " + std::to_string(x) + " " + std::to_string(y) + " " +
                       std::string(text));
  DrawStrokeText(pixels, x, y, text, kCanvasDrawColor);
}

void FakeCanvas::PutPixel(int x, int y, std::uint8_t color) {
  if (!is_open) return;
  operations.push_back("put " + std::to_string(x) + " " + std::to_string(y) + " " +
                       std::to_string(color));
  pixels.Put(x, y, color);
}

void FakeCanvas::Save(CanvasPicture& picture) {
  if (!is_open) return;
  operations.push_back("save");
  picture = pixels.pixels;
}

void FakeCanvas::Restore(const CanvasPicture& picture) {
  if (!is_open) return;
  operations.push_back("restore");
  if (picture.size() == pixels.pixels.size()) pixels.pixels = picture;
}

void FakeCanvas::Show() {
  if (!is_open) return;
  operations.push_back("show");
}

TimeOfDay FakeClock::Now() {
  // With the offset at noon (43200000) and now_ms at 3723450 the sum is 46923450, which reads
  // 13:02:03.45.
  std::int64_t ms = (wall_offset_ms + now_ms) % (24LL * 3600 * 1000);
  TimeOfDay t;
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.hundredths = static_cast<int>(ms / 10 % 100);
  return t;
}

Fault FakeClock::SetTime(const TimeOfDay& t) {
  if (!may_set) return Fault::Failed("The clock is not ours to set");
  std::int64_t want = ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.hundredths * 10;
  // Only the offset moves, so NowMs and the waits measured by it are undisturbed. It may be
  // negative: midnight set at now_ms 5000 gives -5000.
  wall_offset_ms = want - now_ms;
  return {};
}

void FakeClock::Advance(std::int64_t ms) {
  now_ms += std::max<std::int64_t>(ms, 0);
  if (on_advance) on_advance();
}

void FakeClock::Idle(int max_ms) {
  ++idles;
  // At least 1 ms passes, so a polling loop always makes progress. From 1000 with max_ms 10000 and
  // an event at 1500, time stops at 1500; an event not after now_ms is ignored.
  std::int64_t until = now_ms + std::max(max_ms, 1);
  std::int64_t next = next_event ? next_event() : -1;
  if (next > now_ms && next < until) until = next;
  Advance(until - now_ms);
}

Fault FakePrinter::Print(std::uint8_t ch) {
  if (fail) return Fault::Failed("Printer: not ready");
  printed += static_cast<char>(ch);
  return {};
}

Fault FakeProgramRunner::Run(const std::string& path, const std::vector<std::string>& args,
                             const std::string& cwd, bool search) {
  calls.push_back({path, args, cwd, search});
  return result;
}

Fault FakeSerialLine::Open(const std::string& new_spec, const LineFormat& new_format) {
  ++opens;
  format = new_format;
  if (!open_failure.empty()) {
    state = LineState::Closed;
    filling = false;
    return Fault::Failed(open_failure);
  }
  // A lost line stays lost until the test brings it back, as a real one would.
  if (state == LineState::Waiting && spec == new_spec)
    return Fault::Failed("Port " + spec + " was lost; waiting for it to come back");
  spec = new_spec;
  state = LineState::Open;
  filling = true;
  // Bytes already due move in at once; this must follow state and filling, without which Deliver
  // moves nothing.
  Deliver();
  return {};
}

void FakeSerialLine::Send(std::uint8_t byte) { SendBlock(&byte, 1); }

void FakeSerialLine::SendBlock(const std::uint8_t* bytes, std::size_t count) {
  if (state != LineState::Open) return;
  ++writes;
  for (std::size_t i = 0; i < count; ++i) {
    sent += static_cast<char>(bytes[i]);
    if (responder) responder(bytes[i]);
  }
}

std::size_t FakeSerialLine::SendSome(const std::uint8_t* bytes, std::size_t count) {
  // A line that is not open claims to have taken everything, so a caller repeating until its byte
  // is taken does not wait forever.
  if (state != LineState::Open) return count;
  if (!HasRoom()) return 0;
  const std::size_t n = std::min(count, room);
  // SIZE_MAX stands for no limit and is not counted down. With room 3, a block of 5 sends 3, and
  // the next call returns 0.
  if (room != SIZE_MAX) room -= n;
  SendBlock(bytes, n);
  return n;
}

bool FakeSerialLine::HasRoom() {
  if (reads_again_at_ms >= 0 && clock_.NowMs() >= reads_again_at_ms) room = SIZE_MAX;
  return state != LineState::Open || room > 0;
}

Fault FakeSerialLine::TakeNotice() {
  if (notices.empty()) return {};
  std::string n = notices.front();
  notices.erase(notices.begin());
  return Fault::Failed(std::move(n));
}

void FakeSerialLine::Arrive(std::string_view bytes, std::int64_t at_ms) {
  // Deliver looks only at the front, so calls must come in order of at_ms.
  for (char c : bytes) arrivals.push_back({at_ms, static_cast<std::uint8_t>(c)});
  Deliver();
}

void FakeSerialLine::Deliver() {
  while (state == LineState::Open && filling && !arrivals.empty() && arrivals.front().at_ms <= clock_.NowMs()) {
    if (!ring_.Put(arrivals.front().byte)) return;  // full: the byte waits, as the reader does
    arrivals.pop_front();
  }
}


FakePlatform::FakePlatform(const std::string& folder, DriveMap drives)
    : files(std::move(drives), folder),
      platform{console, clock, speaker, printer, files, programs, serial, ring, canvas,
               {"fake:one", "fake:two"}, {}, ""} {
  // Both callbacks capture this, so the object must stay where it was built.
  clock.on_advance = [this] { serial.Deliver(); };
  clock.next_event = [this] {
    std::int64_t a = serial.NextArrivalTime(), k = console.NextKeyTime();
    std::int64_t next = a < 0 ? k : k < 0 ? a : std::min(a, k);
    const std::int64_t room = serial.reads_again_at_ms;
    // A time already past is left out, or it would hide later events from Idle. At 100, with an
    // arrival at 300, no key and room at 200, the result is 200.
    if (room > clock.now_ms && (next < 0 || room < next)) next = room;
    return next;
  };
}
