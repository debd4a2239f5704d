/*
 * Writes runs of one decoded byte to a disk file or a printer, stopping at the first write that
 * fails.
 */
#include "kermit/data_sink.h"

#include <algorithm>
#include <array>

bool FileSink::Put(std::uint8_t byte, int count) {
  if (count == 1) return file_.Write(&byte, 1).ok();  // nearly every byte
  std::array<std::uint8_t, 256> run{};
  run.fill(byte);
  // A run of 600 goes out as blocks of 256, 256 and 88; a count of 0 writes nothing and succeeds.
  for (int left = count; left > 0;) {
    int n = std::min<int>(left, static_cast<int>(run.size()));
    if (file_.Write(run.data(), static_cast<std::size_t>(n)) != kResultOk) return false;
    left -= n;
  }
  return true;
}

bool PrinterSink::Put(std::uint8_t byte, int count) {
  for (int i = 0; i < count; ++i) {
    if (Fault f = printer_.Print(byte)) {
      fault_ = std::move(f);
      return false;
    }
  }
  return true;
}

std::string PrinterSink::Failure() const {
  return " Printer failed: " + (fault_.text.empty() ? std::string("not ready") : fault_.text);
}
