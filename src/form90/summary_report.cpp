#include "form90/summary_report.h"

#include <string>
#include <vector>

#include "form90/summary_sheet.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "ui/destination.h"
#include "ui/primitives.h"

namespace gavrol {
namespace {

const std::vector<std::string> kMenuItems = {
    "Printer           ",
    "Disk File         ",
    "Exit              ",
};
constexpr const char* kMenuTitle = "    Destination   ";

void WriteSheet(TextSink& sink, const Form90Data& data) {
  for (const std::string& line : SummarySheetLines(data)) sink.WriteLine(line);
}

}  // namespace

void SummaryReport(Program& program, const Form90Data& data) {
  for (;;) {
    program.console.Clear();
    int selection = 1;
    const char key = MenuSelect(program, 5, 10, kMenuItems, kMenuTitle, selection);
    if (key == 'E') return;
    if (key == 'P') {
      program.bad_file_name_marker.clear();
      PrintJob job(program.printer, program.errors);
      WriteSheet(job, data);
      job.Close();
    } else if (key == 'D') {
      program.bad_file_name_marker.clear();
      WriteAt(program, 12, 10, "Filename: ");
      const std::string name = FieldInput(program, 12, 21, 13);
      TextFile file = OpenDestination(program, program.SystemFile(name), TextMode::kOutput);
      // A refused name has been reported; the menu comes back.
      if (program.bad_file_name_marker == "X" || !file.is_open()) continue;
      WriteSheet(file, data);
      file.Close();
    }
  }
}

}  // namespace gavrol
