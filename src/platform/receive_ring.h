// The serial receive ring: cells 1 to 32759, one producer (the reader that
// stands in for the receive interrupt) and one consumer (the foreground).
// Each side writes only its own index, so no lock is needed. Unlike the
// interrupt handler it replaces, Put refuses a character when the ring is
// full, so the producer waits instead of making every waiting character vanish.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

class ReceiveRing {
 public:
  static constexpr std::uint16_t kLastCell = 32759;
  static constexpr std::uint16_t kCapacity = kLastCell - 1;  // characters waiting at most

  // Producer side. False when the ring is full; nothing is stored then.
  bool Put(std::uint8_t c) {
    std::uint16_t head = head_.load(std::memory_order_relaxed);
    std::uint16_t next = Advance(head);
    if (next == tail_.load(std::memory_order_acquire)) return false;
    cells_[head] = c;
    head_.store(next, std::memory_order_release);
    return true;
  }

  // As many of the bytes as there is room for, published at once; how many.
  std::size_t PutMany(const std::uint8_t* bytes, std::size_t count) {
    const std::uint16_t head = head_.load(std::memory_order_relaxed);
    const std::uint16_t tail = tail_.load(std::memory_order_acquire);
    const std::size_t n = std::min<std::size_t>(count, kCapacity - Between(tail, head));
    CopyIn(head, bytes, n);
    head_.store(Forward(head, n), std::memory_order_release);
    return n;
  }

  // Consumer side: the bytes waiting, up to max, each as stored and then
  // handed to stop_after (which may change it in place), none after the
  // first for which it is true; how many.
  template <typename Stop>
  std::size_t TakeUntil(std::uint8_t* out, std::size_t max, Stop stop_after) {
    const std::uint16_t tail = tail_.load(std::memory_order_relaxed);
    const std::uint16_t head = head_.load(std::memory_order_acquire);
    // Copied in at most two pieces; what lies beyond the stop stays in the ring.
    const std::size_t waiting = std::min<std::size_t>(max, Between(tail, head));
    CopyOut(tail, out, waiting);
    std::size_t n = 0;
    while (n < waiting) {
      if (stop_after(out[n++])) break;
    }
    tail_.store(Forward(tail, n), std::memory_order_release);
    return n;
  }

  // Consumer side: the raw byte as stored (the 7-bit mask is GetChar's).
  bool Take(std::uint8_t& c) {
    std::uint16_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return false;
    c = cells_[tail];
    tail_.store(Advance(tail), std::memory_order_release);
    return true;
  }

  std::uint16_t Count() const {
    return Between(tail_.load(std::memory_order_relaxed), head_.load(std::memory_order_acquire));
  }
  bool Full() const { return Count() == kCapacity; }

  // FlushRing: the consumer drops what is waiting.
  void Flush() { tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release); }
  // Both indices back to 1; only while the producer is stopped.
  void Reset() {
    head_.store(1, std::memory_order_relaxed);
    tail_.store(1, std::memory_order_release);
  }

  std::uint16_t Head() const { return head_.load(std::memory_order_acquire); }
  std::uint16_t Tail() const { return tail_.load(std::memory_order_acquire); }
  // For tests that start the ring at a given cell.
  void SetIndicesForTest(std::uint16_t head, std::uint16_t tail) {
    head_.store(head);
    tail_.store(tail);
  }

 private:
  static std::uint16_t Advance(std::uint16_t i) {
    return static_cast<std::uint16_t>(i == kLastCell ? 1 : i + 1);
  }
  // The cell n cells on from i, n at most kLastCell.
  static std::uint16_t Forward(std::uint16_t i, std::size_t n) {
    std::size_t j = i + n;
    return static_cast<std::uint16_t>(j > kLastCell ? j - kLastCell : j);
  }
  // How many cells lie from tail up to head: the characters waiting.
  static std::uint16_t Between(std::uint16_t tail, std::uint16_t head) {
    return static_cast<std::uint16_t>(head >= tail ? head - tail : head - tail + kLastCell);
  }
  // n bytes into the cells from i on, wrapping after the last cell to the first.
  void CopyIn(std::uint16_t i, const std::uint8_t* from, std::size_t n) {
    const std::size_t first = std::min<std::size_t>(n, kLastCell + 1u - i);
    std::memcpy(&cells_[i], from, first);
    std::memcpy(&cells_[1], from + first, n - first);
  }
  void CopyOut(std::uint16_t i, std::uint8_t* to, std::size_t n) const {
    const std::size_t first = std::min<std::size_t>(n, kLastCell + 1u - i);
    std::memcpy(to, &cells_[i], first);
    std::memcpy(to + first, &cells_[1], n - first);
  }

  std::array<std::uint8_t, kLastCell + 1> cells_{};  // index 0 and 32760 unused
  std::atomic<std::uint16_t> head_{1};
  std::atomic<std::uint16_t> tail_{1};
};
