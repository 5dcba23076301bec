#include "weekly/weekly_report.h"

#include <string>
#include <vector>

#include "platform/printer.h"
#include "ui/destination.h"
#include "ui/primitives.h"
#include "ui/screen_sink.h"

namespace gavrol {
namespace {

const std::vector<std::string> kItems = {
    "Printer           ", "Disk File         ", "Screen            ",
    "Include drink data", "Exit              ",
};
constexpr const char* kTitle = "    Destination   ";

void ReportToPrinter(Program& program, const WeekReport& report, bool include_drinks) {
  PrintJob job(program.printer, program.errors);
  WriteWeeklyReport(job, report, include_drinks, true);
  job.Close();
}

// A name the system refuses shows the invalid-filename box; then nothing is
// written and the menu comes back.
void ReportToFile(Program& program, const WeekReport& report, bool include_drinks) {
  WriteAt(program, 12, 10, "Filename: ");
  const std::string typed = FieldInput(program, 12, 21, 13);
  program.bad_file_name_marker.clear();
  TextFile file = OpenDestination(program, program.SystemFile(typed), TextMode::kOutput);
  if (program.bad_file_name_marker == "X" || !file.is_open()) return;
  WriteWeeklyReport(file, report, include_drinks, true);
  file.Close();
}

void ReportToScreen(Program& program, const WeekReport& report, bool include_drinks) {
  program.console.Clear();
  ScreenSink screen(program.console);
  WriteWeeklyReport(screen, report, include_drinks, false);
}

}  // namespace

void WeeklyReport(Program& program, const WeekReport& report) {
  program.console.Clear();
  bool include_drinks = false;
  for (;;) {
    WriteAt(program, 9, 30, include_drinks ? "Y" : "N");
    int selection = 1;
    switch (MenuSelect(program, 5, 10, kItems, kTitle, selection)) {
      case 'E':
        return;
      case 'I':
        include_drinks = !include_drinks;
        WriteAt(program, 9, 30, include_drinks ? "Y" : "N");
        break;
      case 'S':
        ReportToScreen(program, report, include_drinks);
        break;
      case 'P':
        ReportToPrinter(program, report, include_drinks);
        break;
      case 'D':
        ReportToFile(program, report, include_drinks);
        break;
      default:
        break;
    }
  }
}

}  // namespace gavrol
