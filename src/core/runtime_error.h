// Run-time errors and the one mechanism that recovers from them.
//
// Every failing platform operation and every guarded arithmetic step raises a
// RuntimeError carrying the DOS error number the error screen understands.
// RunStep() runs a step, hands a failure to the installed ErrorHandler, and
// then retries the step or skips it; ending the program is an exception of
// its own (ProgramEnd) so that unwinding closes every open file.
#pragma once

#include <cstdint>
#include <source_location>
#include <stdexcept>
#include <string>
#include <vector>

namespace gavrol {

// The numbering of the error screen.
enum ErrorCode : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kDivisionByZero = 11,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// A number that tells where an error was raised: a digest of the source file
// name and its line, shown only by the error screen's report lines.
int ErrorLocation(const std::source_location& where);

class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(int code,
                        std::source_location where = std::source_location::current());
  // A failure of a file operation: `concerned` names the file it concerns
  // (or, for a path that cannot be found, the directory), so that the error
  // screen can say which one, whatever SystemPath holds.
  RuntimeError(int code, std::string concerned,
               std::source_location where = std::source_location::current());
  int code() const { return code_; }
  int location() const { return location_; }
  // The file or directory the failure concerns; empty when none.
  const std::string& concerned() const { return concerned_; }

 private:
  int code_;
  int location_;
  std::string concerned_;
};

// The program ends: by the error screen's Abort or report lines. Thrown past
// every screen to main(), which restores the terminal and reports `lines` on
// standard error.
struct ProgramEnd {
  int status = 0;
  std::vector<std::string> lines;
};

enum class Recovery { kRetry, kSkip };

// Implemented by the error screen; installed once at start-up.
class ErrorHandler {
 public:
  virtual ~ErrorHandler() = default;
  // Shows the error; returns how to go on, or throws ProgramEnd.
  virtual Recovery Handle(const RuntimeError& error) = 0;
};

// Runs `step`; on a RuntimeError asks `handler` and retries or skips.
// Returns true when the step ran to its end, false when it was skipped.
template <typename Step>
bool RunStep(ErrorHandler& handler, Step&& step) {
  for (;;) {
    try {
      step();
      return true;
    } catch (const RuntimeError& error) {
      if (handler.Handle(error) == Recovery::kSkip) return false;
    }
  }
}

}  // namespace gavrol
