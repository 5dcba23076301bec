#include "form90/record_output.h"

#include <string>
#include <vector>

#include "form90/form90_record.h"
#include "platform/files.h"
#include "ui/destination.h"
#include "ui/primitives.h"

namespace gavrol {
namespace {

// The first item says FORM90.OUT, but the data file has always been
// match.f90: the label is kept as users know it.
const std::vector<std::string> kMenuItems = {
    "Default file: FORM90.OUT",
    "Other File              ",
    "Exit                    ",
};
constexpr const char* kMenuTitle = "     Destination        ";

}  // namespace

void WriteForm90Record(Program& program, const Form90Data& data) {
  program.console.Clear();
  int selection = 1;
  const char key = MenuSelect(program, 5, 10, kMenuItems, kMenuTitle, selection);
  std::string name;
  const bool typed = key == 'O';
  if (key == 'D') {
    name = program.SystemFile(kForm90DataFile);
  } else if (key == 'O') {
    WriteAt(program, 12, 10, "Filename: ");
    name = program.SystemFile(FieldInput(program, 12, 21, 13));
  } else {
    return;
  }
  program.bad_file_name_marker.clear();
  TextFile file = OpenDestination(program, name, TextMode::kAppend, typed);
  if (program.bad_file_name_marker == "X" || !file.is_open()) return;
  // One write for the whole record: the file gathers the records of many
  // clients, and a kill or a full disk must never leave half of one.
  std::string record;
  for (const std::string& line : Form90RecordLines(data)) record += line + "\r\n";
  file.WriteWhole(record, TornRecordTail);
  file.Close();
  program.console.Clear();
}

}  // namespace gavrol
