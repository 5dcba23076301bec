#include "app/error_screen.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/numbers.h"
#include "ui/primitives.h"

namespace gavrol {
namespace {

// The free row of the box, below every error's own lines, where a file or
// disk error names what it concerns.
constexpr int kConcernedRow = 12;
constexpr int kConcernedWidth = 69;  // columns 7 to 75, inside the frame

// The row naming the file or directory a file or disk error concerns. The
// lines above it name only SystemPath, which is empty when the system files
// are in the current directory, and a file outside it (a typed report name)
// is not named at all. A failure that named nothing concerns the current
// directory, where the system files are looked for. Cut at its start to
// `room` columns when `room` is not 0.
std::string ConcernedRow(const RuntimeError& error, const std::string& system_path, std::size_t room) {
  std::string path = error.concerned();
  if (path.empty()) {
    if (!system_path.empty()) return {};
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return {};
    path = buffer;
  }
  struct stat st;
  const bool directory = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  const bool missing_directory = error.code() == kPathNotFound;
  std::string label = directory || missing_directory ? "Directory: " : "File: ";
  // A name's bytes go to the screen as they are, but never a control code.
  for (char& c : path) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) c = '?';
  }
  if (room != 0) {
    room -= label.size();
    if (path.size() > room) path = "..." + path.substr(path.size() - (room - 3));
  }
  return label + path;
}

bool ConcernsAFile(int code) {
  switch (code) {
    case kDiskNotReady:
    case kPathNotFound:
    case kFileNotFound:
    case kDiskFull:
    case kPermissionDenied:
      return true;
    default:
      return false;
  }
}

bool RefusesDestination(int code) {
  return code == kPathNotFound || code == kFileNotFound || code == kPermissionDenied;
}

struct Message {
  std::vector<std::string> lines;  // rows 7, 8, 9, 10 ("" leaves a row empty)
};

enum class Course { kWaitAndSkip, kContinueAbort, kReport };

}  // namespace

Recovery ErrorScreen::Handle(const RuntimeError& error) {
  if (program_ == nullptr) throw error;
  Program& p = *program_;
  const std::string& path = p.settings.SystemPath;

  p.console.Clear();
  DrawBox(p, 5, 5, 10, 70);
  SetTextStyle(p, 5);
  WriteAt(p, 6, 38, "Error:");
  SetTextStyle(p, 1);

  std::vector<std::string> rows;
  Course course = Course::kContinueAbort;
  switch (error.code()) {
    case kDivisionByZero:
      rows = {"This operation has resulted in division by Zero.",
              "Please check the values you have entered and retry.", "", "Strike any key to continue."};
      course = Course::kWaitAndSkip;
      break;
    case kOverflow:
      // An absurd typed value overflows a 16-bit result: report it like the
      // division, and go on, rather than ending the program.
      rows = {"This operation has resulted in an overflow.",
              "Please check the values you have entered and retry.", "", "Strike any key to continue."};
      course = Course::kWaitAndSkip;
      break;
    case kDeviceIoError:
    case kOutOfPaper:
    case kDeviceFault:
      rows = {"Device fault error: Please make sure that the printer is on", "and has paper"};
      break;
    case kBadFileName:
      rows = {"Invalid filename.  Filenames must be accepatable DOS", "filenames.", "",
              "Press any key to continue."};
      p.bad_file_name_marker.assign(1, 'X');
      course = Course::kWaitAndSkip;
      break;
    case kDiskNotReady:
      rows = {"Disk not ready in drive/path " + path};
      break;
    case kPathNotFound:
    case kFileNotFound:
      rows = {"Path for Gavrol configuration files cannot be found.",
              "Please locate the Gavrol files to path " + path};
      break;
    case kDiskFull:
      // The files stay open, so that Continue retries the failing write once
      // space has been made, and nothing written so far is lost.
      rows = {"Disk in drive " + path + " is full.", "This situation MUST be remedied to continue,",
              "or loss of all data on the disk may result."};
      break;
    case kPermissionDenied:
      rows = {"The disk in drive " + path + " is write-protected.", "Please check the disk and correct."};
      break;
    default:
      rows = {"Please report error #" + PlainNumber(static_cast<float>(error.code())),
              "At program counter #" + PlainNumber(static_cast<float>(error.location()))};
      course = Course::kReport;
      break;
  }
  if (p.opening_typed_destination && RefusesDestination(error.code())) {
    // A name typed for a report or a record, in a directory that is not
    // there or may not be written: Continue could only fail again, and Abort
    // would lose the run's data. The name is refused as a bad one is, and
    // the screen's menu comes back.
    rows.resize(4);
    rows[3] = "Press any key to continue.";
    p.bad_file_name_marker.assign(1, 'X');
    course = Course::kWaitAndSkip;
  }
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].empty()) continue;
    WriteAt(p, 7 + static_cast<int>(i), 7, rows[i]);
    lines.push_back(rows[i]);
  }
  // The row goes with the lines reported on ending as well, after the box's
  // own: on the restored terminal they are all the user has left, and
  // "Please locate the Gavrol files to path " alone would name nothing.
  if (ConcernsAFile(error.code()) || (course == Course::kReport && !error.concerned().empty())) {
    if (std::string row = ConcernedRow(error, path, kConcernedWidth); !row.empty()) {
      WriteAt(p, kConcernedRow, 7, row);
      lines.push_back(ConcernedRow(error, path, 0));
    }
  }

  switch (course) {
    case Course::kWaitAndSkip:
      WaitKey(p);
      return Recovery::kSkip;
    case Course::kReport:
      throw ProgramEnd{1, lines};
    case Course::kContinueAbort:
      break;
  }
  return ContinueAbortMenu(lines);
}

Recovery ErrorScreen::ContinueAbortMenu(const std::vector<std::string>& lines) {
  int selection = 1;
  char key = MenuSelect(*program_, 17, 20, {"Abort Gavrol", "Continue    "}, "   Action   ", selection);
  if (key == 'C') return Recovery::kRetry;
  throw ProgramEnd{1, lines};
}

}  // namespace gavrol
