/*
 * Supplies the fixed English words that a Fault made from a bare result code carries as its text.
 */
#include "platform/fault.h"

#include "platform/file_system.h"
#include "platform/program_runner.h"

const char* WordsOfResult(int result_code) {
  switch (result_code) {
    case kResultOk: return "";
    case kResultFileNotFound: return "File not found";
    case kResultPathNotFound: return "Path not found";
    case kResultAccessDenied: return "Access denied";
    case kResultInvalidDrive: return "Invalid drive";
    case kResultCurrentDirectory: return "Cannot remove the current directory";
    case kResultNotSameDevice: return "Not the same device";
    case kResultReadError: return "Read error";
    case kResultWriteError: return "Write error";
    case kResultFileNotOpen: return "File not open";
    case kResultNotEnoughMemory: return "Not enough memory";
    case kResultInvalidFormat: return "Invalid format";
    // A code without a case still gets words, so a fault built from it has a text to show rather
    // than an empty one.
    default: return "Failed";
  }
}
