// What went wrong below the program, as the platform's interfaces report it:
// a code, 0 when nothing did, and the host's own words for it. File
// operations give the PC's result codes (file_system.h); a failure that has
// none gives kFaultFailed. Callers test it, compare its code with a result
// code, or hand it to ReportFault (machine/serial_port.h) to be shown.
#pragma once

#include <string>
#include <utility>

inline constexpr int kFaultFailed = -1;

// The PC's words for a result code ("" for success).
const char* WordsOfResult(int result_code);

struct Fault {
  int code = 0;
  std::string text;

  Fault() = default;
  // A result code alone: the words are the PC's for it. Implicit, so a file
  // operation may return its result code as it stands.
  // Inline, with no words for success: a file write makes one a byte.
  Fault(int result_code) : code(result_code) {  // NOLINT(google-explicit-constructor)
    if (result_code != 0) text = WordsOfResult(result_code);
  }
  Fault(int result_code, std::string words) : code(result_code), text(std::move(words)) {}
  // A failure without a result code, in the host's words.
  static Fault Failed(std::string words) { return {kFaultFailed, std::move(words)}; }
  // The same, or no fault when there are no words.
  static Fault IfAny(std::string words) { return words.empty() ? Fault{} : Failed(std::move(words)); }

  explicit operator bool() const { return code != 0; }
  bool ok() const { return code == 0; }
  friend bool operator==(const Fault& f, int result_code) { return f.code == result_code; }
};
