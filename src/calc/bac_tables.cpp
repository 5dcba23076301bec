#include "calc/bac_tables.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/formulas.h"
#include "core/numbers.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "ui/destination.h"
#include "ui/primitives.h"

namespace gavrol {
namespace {

const std::vector<std::string> kPersonItems = {
    "Name        : ", "ID          : ", "Gender        ",
    "Weight      : ", "Create Table  ", "Exit          ",
};
constexpr const char* kPersonTitle = "   BAC Table  ";
const std::vector<std::string> kDestinationItems = {"Printer     ", "Disk File   "};
constexpr const char* kDestinationTitle = "Destination ";
constexpr int kValueColumn = 27;

// ---- The person screen

void PaintPerson(Program& program, const BacTablePerson& person) {
  WriteAt(program, 5, kValueColumn, person.name + std::string(25, ' '));
  WriteAt(program, 6, kValueColumn, person.id + std::string(17, ' '));
  WriteAt(program, 7, kValueColumn, person.gender + std::string(7, ' '));
  WriteAt(program, 8, kValueColumn, FormatUsing(person.weight, "###.##"));
  WriteAt(program, 8, 34, program.settings.WeightUnit == 'K' ? "kilograms" : "pounds");
}

// A non-empty entry replaces `text`, which is shown again padded to `shown`.
bool AskText(Program& program, std::string& text, int row, int width, int shown) {
  const std::string typed = FieldInput(program, row, kValueColumn, width);
  if (!typed.empty()) text = typed;
  WriteAt(program, row, kValueColumn, StringMask(text, shown));
  return !typed.empty();
}

// Until the person is complete enough to print for (true) or Exit (false).
bool PersonScreen(Program& program, BacTablePerson& person) {
  int selection = 1;
  program.console.Clear();
  if (person.gender.empty()) person.gender = "F";
  for (;;) {
    PaintPerson(program, person);
    switch (MenuSelect(program, 4, 10, kPersonItems, kPersonTitle, selection)) {
      case 'N':
        AskText(program, person.name, 5, 25, 26);
        break;
      case 'I':
        AskText(program, person.id, 6, 10, 11);
        break;
      case 'G':
        person.gender = person.gender == "F" ? "M" : "F";
        WriteAt(program, 7, kValueColumn, person.gender + "   ");
        break;
      case 'W':
        if (AskText(program, person.weight_text, 8, 6, 7)) {
          program.Run([&] { person.weight = Val(person.weight_text); });
        }
        break;
      case 'C':
        if (person.weight != 0) return true;
        BadDataMessage(program);
        break;
      case 'E':
        return false;
      default:
        break;
    }
  }
}

// ---- The output

// Every line is a step: F1 typed while the tables print stops them here,
// and the unwinding closes the files (an unfinished print job is dropped).
void Emit(Program& program, TextSink& out, std::string_view line) {
  program.console.CheckF1();
  out.WriteLine(line);
}

void WriteTables(Program& program, const BacTablePerson& person, TextSink& out) {
  WriteBacTables(person, program.settings, program.units, program.errors,
                 [&](std::string_view line) { Emit(program, out, line); });
}

void CopyProse(Program& program, TextSink& out) {
  TextFile prose =
      program.files.OpenText(program.SystemFile(ProseFileName(program.settings)), TextMode::kInput);
  // A refused name (a directory, no name at all) has had its message; the
  // tables stand without the prose.
  if (!prose.is_open()) return;
  while (!prose.AtEnd()) Emit(program, out, prose.ReadLine());
  prose.Close();
}

// Starts the next screen line unless the cursor already stands at the start of one.
void NextScreenLine(Program& program) {
  if (program.console.col() != 1) program.console.WriteLine();
}

void PrintTables(Program& program, const BacTablePerson& person) {
  const Settings& settings = program.settings;
  Console& console = program.console;
  console.Clear();
  int selection = 1;
  const bool to_printer =
      MenuSelect(program, 5, 10, kDestinationItems, kDestinationTitle, selection) == 'P';

  std::optional<PrintJob> job;
  TextFile file;
  TextSink* out = nullptr;
  if (to_printer) {
    job.emplace(program.printer, program.errors);
    out = &*job;
  } else {
    WriteAt(program, 12, 10, "Filename: ");
    const std::string name = FieldInput(program, 12, 21, 13);
    program.bad_file_name_marker.clear();
    file = OpenDestination(program, program.SystemFile(name), TextMode::kOutput);
    // A refused name: the error screen has said so; back to the person.
    if (program.bad_file_name_marker == "X") return;
    out = &file;
  }

  if (to_printer) {
    const char* pitch = settings.CompressedPitch == 'Y' ? "Compressed Pitch (17 cpi)"
                                                        : "Standart Pitch - 10 cpi (12 cpi)";
    ShowExitHint(program);
    console.Clear();
    WriteAt(program, 1, 1, std::string("Please set printer to print ") + pitch);
    console.Locate(17, 1);
    console.WriteLine("Press any key to begin printing tables.");
    WaitKey(program);
  }
  NextScreenLine(program);
  console.Write("BAC tables are printing: ");
  SetTextStyle(program, 5);
  console.Write("Please Wait");
  SetTextStyle(program, 1);

  if (job) job->SetWidth(settings.CompressedPitch == 'Y' ? 135 : 80);
  WriteTables(program, person, *out);

  if (settings.PrintProse == 'Y') {
    // The tables are complete: F1 at the pitch prompt or while the prose is
    // copied, or Abort on a prose file that cannot be found, keeps them.
    try {
      if (to_printer) {
        console.WriteLine();
        console.WriteLine();
        console.WriteLine("Please set printer to desired pitch for prose to accompany table and press");
        console.WriteLine("any key when ready");
        WaitKey(program);
      }
      CopyProse(program, *out);
    } catch (const ReturnToMainMenu&) {
      if (job) job->Close();
      file.Close();
      throw;
    } catch (const ProgramEnd&) {
      if (job) job->Close();
      file.Close();
      throw;
    }
  }
  if (job) job->Close();
  file.Close();
}

}  // namespace

void CreateBacTables(Program& program, BacTablePerson& person) {
  while (PersonScreen(program, person)) PrintTables(program, person);
}

}  // namespace gavrol
