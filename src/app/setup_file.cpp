#include "app/setup_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp437.h"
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

namespace {

namespace fs = std::filesystem;

// The directory part of a system path ("" is the current directory).
std::string DirectoryOf(const std::string& system_path) {
  return system_path.empty() ? std::string(".") : system_path;
}

bool Writable(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// A user who found only files they cannot write (the installed ones, say)
// is told, once the terminal is theirs again, how to get files of their own.
void NoteUnwritable(Program& program, const std::string& system_path) {
  std::error_code ec;
  std::string dir = fs::absolute(DirectoryOf(system_path), ec).lexically_normal().string();
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::string note = dir +
                           " cannot be written: make a system directory of your own with "
                           "\"gavrol --init DIR\" and start the program there";
  for (const std::string& n : program.notes) {
    if (n == note) return;
  }
  program.notes.push_back(note);
}

}  // namespace

void LoadSettings(Program& program) {
  Settings& settings = program.settings;
  Console& console = program.console;
  settings.SystemPath.clear();
  for (;;) {
    const std::string name = program.SystemFile(kSetupFileName);
    RecordFile file;
    SetupRecord record;
    std::string as_read;
    // Only a file that is there is opened: the search leaves nothing behind
    // where it looked, and a directory it cannot write to is simply not the
    // one (the prompt comes, not the write-protected box).
    // A directory that is not there is opened all the same: its path box
    // names it, and Continue tries again once it is there.
    std::error_code ec;
    if (fs::symlink_status(name, ec).type() != fs::file_type::not_found ||
        !fs::is_directory(DirectoryOf(settings.SystemPath), ec)) {
      file = program.files.OpenRecords(name, SetupRecord::kLength);
      if (file.is_open()) {
        as_read = file.Read(1);
        record = SetupRecord::FromBytes(as_read);
      }
    }
    if (!record.HasValidSignature()) {
      file.Close();
      if (!Writable(DirectoryOf(settings.SystemPath))) NoteUnwritable(program, settings.SystemPath);
      console.Clear();
      console.WriteLine();
      console.WriteLine("Gavrol FILES CANNOT BE FOUND");
      console.WriteLine("Please enter the drive (and path) for the Gavrol system files.");
      console.WriteLine();
      console.Write("Use the format D:(\\DIR\\DIR\\)? ");
      // The whole entry is the directory, blanks and all. Typed characters
      // are code page 437; the names of the file system are UTF-8.
      settings.SystemPath = Cp437ToUtf8(console.ReadLine());
      continue;
    }
    // Start-up writes the record back: files that refuse it are someone
    // else's (the installed ones), and the user is told how to have theirs.
    if (!Writable(name) || !Writable(DirectoryOf(settings.SystemPath))) {
      NoteUnwritable(program, settings.SystemPath);
    }
    // Field 1 records the directory for information (its first 20
    // characters when it is longer); the directory in use stays the one that
    // worked, whole, whatever its length or its blanks.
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
    return;
  }
}

}  // namespace gavrol
