#include "app/setup_file.h"

#include <string>
#include <vector>

#include "ui/primitives.h"

namespace gavrol {

void ApplyRecordFields(Program& program, const SetupRecord& record) {
  Settings& settings = program.settings;
  settings.CompressedPitch = record.CompressedPitch();
  // A number field too large for a single (say "9E99") overflows: the error
  // screen reports it and the setting keeps its value.
  program.Run([&] { settings.TableDrinkCount = WholeNumberField(record.TableDrinkCount()); });
  program.Run([&] { settings.TableMaxBac = WholeNumberField(record.TableMaxBac()); });
  settings.PrintProse = record.PrintProse();
  settings.ProseFileName = record.ProseFileName();
  settings.WeightUnit = record.WeightUnit();
  settings.DrinkUnitCode = record.DrinkUnitCode();
  settings.LiquidUnit = record.LiquidUnit();
}

void LoadSettings(Program& program) {
  Settings& settings = program.settings;
  Console& console = program.console;
  settings.SystemPath.clear();
  for (;;) {
    const std::string name = program.SystemFile(kSetupFileName);
    RecordFile file = program.files.OpenRecords(name, SetupRecord::kLength);
    SetupRecord record;
    std::string as_read;
    if (file.is_open()) {
      as_read = file.Read(1);
      record = SetupRecord::FromBytes(as_read);
    }
    if (!record.HasValidSignature()) {
      console.Clear();
      console.WriteLine();
      console.WriteLine("Gavrol FILES CANNOT BE FOUND");
      console.WriteLine("Please enter the drive (and path) for the Gavrol system files.");
      console.WriteLine();
      console.Write("Use the format D:(\\DIR\\DIR\\)? ");
      // The whole entry is tried; only the path field keeps its first 20
      // characters once the record is found.
      try {
        settings.SystemPath = console.ReadLine();
      } catch (...) {
        // The run ends at the prompt (a termination signal, the end of a key
        // script): the empty file the open made here must not outlive it.
        if (file.created()) {
          file.Close();
          try {
            program.files.Delete(name);
          } catch (...) {
          }
        }
        throw;
      }
      // The open created an empty file where none was: take it away again.
      bool created = file.created();
      file.Close();
      if (created) program.files.Delete(name);
      continue;
    }
    record.SetSystemPath(settings.SystemPath);
    ApplyRecordFields(program, record);
    settings.ForegroundColor = record.ForegroundColor();
    settings.BackgroundColor = record.BackgroundColor();
    settings.HighlightColor = record.HighlightColor();
    // Only the path goes back, into the record as the file holds it now:
    // another instance may have saved its defaults since this one read it.
    file.Close();
    const std::string ours = record.ToBytes();
    program.files.EditRecords(name, SetupRecord::kLength, [&](const std::string& current) {
      return std::vector<RecordWrite>{{1, MergeChangedFields(as_read, ours, current)}};
    });
    settings.SystemPath = PathSetting(record.SystemPath());
    return;
  }
}

}  // namespace gavrol
