#include "app/config_screen.h"

#include <filesystem>
#include <string>
#include <vector>

#include "app/setup_file.h"
#include "calc/formulas.h"
#include "core/setup_record.h"
#include "ui/primitives.h"

namespace gavrol {
namespace {

const std::vector<std::string> kConfigItems = {
    "Drive and Path for Gavrol System Files    :", "Compressed Pitch on Printer (y/n)          ",
    "Number of Drinks on BAC Tables (10-50)    :", "Maximum BAC Displayed on BAC Tables       :",
    "Print Prose With Tables (y/n)              ", "Filename for Prose to Accompany BAC Tables:",
    "Weight Units (Pounds / Kilograms)          ", "Liquid Measurement Units                  :",
    "Standard Drink Units                      :", "Text Display Colors                        ",
    "Update Program Defaults                    ", "Enter Gavrol Program                       ",
};
constexpr const char* kConfigTitle = "          Configure Gavrol System          ";
constexpr int kValueColumn = 50;

// The screen's working state: the record read on entry, with the user's
// changes, and the file it came from (open until Update or Enter).
struct ConfigSession {
  Program& program;
  RecordFile file;
  SetupRecord record;
  int selection = 1;
  // What is wrong with the SETUP.DAT of the directory in use, when there is
  // no record with its signature to edit; empty when there is one.
  std::string missing;
  std::string original;  // the record as read on entry
};

constexpr std::size_t kPathFieldWidth = 20;
constexpr std::size_t kRowRoom = 80 - kValueColumn + 1;  // columns 50-80

// Field 1 as stored, unless the directory in use does not fit it: then the
// directory itself, as far as the row goes.
std::string ShownPath(const ConfigSession& s) {
  const std::string& path = s.program.settings.SystemPath;
  if (path.size() <= kPathFieldWidth) return s.record.SystemPath();
  return path.substr(0, kRowRoom);
}

// `from` becomes `to`; anything else, a stray byte of the file included,
// becomes `from`.
char Toggled(char value, char from, char to) { return value == from ? to : from; }

std::string WeightText(char unit) { return unit == 'P' ? "Pounds" : "Kilograms"; }

std::string LiquidText(char unit) {
  switch (unit) {
    case 'M':
      return "Milliliters";
    case 'U':
      return "U.S. Ounces";
    case 'I':
      return "Imp. Ounces";
    default:
      return std::string(1, unit);
  }
}

std::string DrinkText(char code) {
  switch (code) {
    case 'A':
      return "Australian";
    case 'B':
      return "British";
    case 'C':
      return "Canadian";
    case 'U':
      return "United States";
    case 'I':
      return "International";
    default:
      return std::string(1, code);
  }
}

void PaintValues(ConfigSession& s) {
  Program& program = s.program;
  const Settings& settings = program.settings;
  program.console.Clear();
  WriteAt(program, 6, kValueColumn, ShownPath(s));
  WriteAt(program, 7, kValueColumn, std::string(1, settings.CompressedPitch));
  WriteAt(program, 8, kValueColumn, s.record.TableDrinkCount());
  WriteAt(program, 9, kValueColumn, s.record.TableMaxBac());
  WriteAt(program, 10, kValueColumn, std::string(1, settings.PrintProse));
  WriteAt(program, 11, kValueColumn, settings.ProseFileName);
  WriteAt(program, 12, kValueColumn, WeightText(settings.WeightUnit));
  WriteAt(program, 13, kValueColumn, LiquidText(settings.LiquidUnit));
  WriteAt(program, 14, kValueColumn, DrinkText(settings.DrinkUnitCode));
  if (!s.missing.empty()) {
    WriteAt(program, 20, 5, s.missing.substr(0, 76));
    WriteAt(program, 21, 5, "The values shown are those in force; Update cannot save them here.");
  }
}

void AskDirectory(ConfigSession& s) {
  Program& program = s.program;
  const std::string typed = FieldInput(program, 6, kValueColumn, 28);
  if (typed.empty()) return;
  // The directory is used whole, blanks and all; field 1 keeps its first
  // 20 characters, for information (start-up never reads it back).
  program.settings.SystemPath = WithDirectorySeparator(typed);
  s.record.SetSystemPath(program.settings.SystemPath);
  // Never past the end of the row, where it would run on into the menu.
  WriteAt(program, 6, kValueColumn, (ShownPath(s) + std::string(9, ' ')).substr(0, kRowRoom));
}

// Asks for a table number until it lies in [low, high]; an empty answer keeps
// the number as it was, in range or not. The accepted text is what the record
// stores, and the setting is read back from the stored field.
template <typename SetField>
void AskTableNumber(ConfigSession& s, int row, int width, float low, float high, float& setting,
                    SetField set_field) {
  Program& program = s.program;
  std::string text;
  do {
    text = FieldInput(program, row, kValueColumn, width);
    if (!text.empty()) program.Run([&] { setting = WholeNumberField(text); });
  } while (setting < low || setting > high);
  if (text.empty()) return;
  set_field(text);
}

void AskDrinkCount(ConfigSession& s) {
  Settings& settings = s.program.settings;
  AskTableNumber(s, 8, 2, 10, 50, settings.TableDrinkCount, [&](const std::string& text) {
    s.record.SetTableDrinkCount(text);
    settings.TableDrinkCount = WholeNumberField(s.record.TableDrinkCount());
  });
  WriteAt(s.program, 8, kValueColumn, s.record.TableDrinkCount());
}

void AskMaxBac(ConfigSession& s) {
  Settings& settings = s.program.settings;
  AskTableNumber(s, 9, 4, 100, 2000, settings.TableMaxBac, [&](const std::string& text) {
    s.record.SetTableMaxBac(text);
    settings.TableMaxBac = WholeNumberField(s.record.TableMaxBac());
  });
  WriteAt(s.program, 9, kValueColumn, s.record.TableMaxBac());
}

void AskProseFileName(ConfigSession& s) {
  Program& program = s.program;
  const std::string typed = FieldInput(program, 11, kValueColumn, 13);
  if (typed.empty()) return;
  s.record.SetProseFileName(typed);
  program.settings.ProseFileName = s.record.ProseFileName();
  WriteAt(program, 11, kValueColumn, program.settings.ProseFileName + std::string(4, ' '));
}

void ToggleCompressedPitch(ConfigSession& s) {
  Settings& settings = s.program.settings;
  settings.CompressedPitch = Toggled(settings.CompressedPitch, 'Y', 'N');
  s.record.SetCompressedPitch(settings.CompressedPitch);
  WriteAt(s.program, 7, kValueColumn, std::string(1, settings.CompressedPitch) + "   ");
}

void TogglePrintProse(ConfigSession& s) {
  Settings& settings = s.program.settings;
  settings.PrintProse = Toggled(settings.PrintProse, 'Y', 'N');
  s.record.SetPrintProse(settings.PrintProse);
  WriteAt(s.program, 10, kValueColumn, std::string(1, settings.PrintProse) + "   ");
}

void ToggleWeightUnit(ConfigSession& s) {
  Settings& settings = s.program.settings;
  settings.WeightUnit = Toggled(settings.WeightUnit, 'P', 'K');
  s.record.SetWeightUnit(settings.WeightUnit);
  WriteAt(s.program, 12, kValueColumn, settings.WeightUnit == 'P' ? "Pounds    " : "Kilograms");
}

// The position of `code` among the chooser's keys, 1 when it is none of them.
int ItemOf(char code, std::string_view keys) {
  const std::size_t at = keys.find(code);
  return at != std::string_view::npos ? static_cast<int>(at) + 1 : 1;
}

void ChooseLiquidUnit(ConfigSession& s) {
  static const std::vector<std::string> kItems = {"Imperial Ounces", "Millileters    ",
                                                  "U.S. Ounces    "};
  Settings& settings = s.program.settings;
  int selection = ItemOf(settings.LiquidUnit, "IMU");
  settings.LiquidUnit =
      MenuSelect(s.program, 13, kValueColumn, kItems, " Liquid Units  ", selection);
  s.record.SetLiquidUnit(settings.LiquidUnit);
}

void ChooseDrinkUnit(ConfigSession& s) {
  static const std::vector<std::string> kItems = {"International", "Australian   ", "British      ",
                                                  "Canadian     ", "United States"};
  Program& program = s.program;
  Settings& settings = program.settings;
  int selection = ItemOf(settings.DrinkUnitCode, "IABCU");
  settings.DrinkUnitCode =
      MenuSelect(program, 14, kValueColumn, kItems, "Drink Units  ", selection);
  s.record.SetDrinkUnitCode(settings.DrinkUnitCode);
  DescribeDrinkUnit(settings.DrinkUnitCode, program.units);
}

// ---- The colour screen

void DrawSamples(Program& program) {
  static const char* const kSamples[] = {"Normal Text ", "Reverse Text", "Bold Text   ",
                                         "Bold Reverse", "Flashing    "};
  for (int style = 1; style <= 5; ++style) {
    SetTextStyle(program, style);
    WriteAt(program, 8 + style, 25, kSamples[style - 1]);
  }
  SetTextStyle(program, 1);
}

// Every key but S steps the colour on, past `limit` back to 0; the samples
// show each step at once, in the live colours of the whole program.
void CycleColour(Program& program, std::int16_t& colour, std::int16_t limit) {
  for (;;) {
    const Key key = program.console.ReadKey();
    const bool select = key.Is('S') || key.Is('s');
    if (!select) colour = colour >= limit ? std::int16_t{0} : static_cast<std::int16_t>(colour + 1);
    program.settings.MonochromeMode = false;
    DrawSamples(program);
    if (select) return;
  }
}

void ColourScreen(ConfigSession& s) {
  static const std::vector<std::string> kItems = {
      "Background    ", "Foreground    ", "Highlighted   ", "Monochrome    ", "Exit          "};
  Program& program = s.program;
  Settings& settings = program.settings;
  for (;;) {
    program.console.Clear();
    DrawSamples(program);
    int selection = 1;
    const char key = MenuSelect(program, 8, 5, kItems, "Display Colors", selection);
    WriteAt(program, 7, 25, "Press any key to change color; press S to select.");
    switch (key) {
      case 'B':
        CycleColour(program, settings.BackgroundColor, 14);
        break;
      case 'F':
        CycleColour(program, settings.ForegroundColor, 14);
        break;
      case 'H':
        CycleColour(program, settings.HighlightColor, 15);
        break;
      case 'M':
        settings.BackgroundColor = 0;
        settings.ForegroundColor = 7;
        settings.HighlightColor = 15;
        settings.MonochromeMode = true;
        DrawSamples(program);
        break;
      case 'E':
        s.record.SetForegroundColor(settings.ForegroundColor);
        s.record.SetBackgroundColor(settings.BackgroundColor);
        s.record.SetHighlightColor(settings.HighlightColor);
        program.console.Clear();
        return;
      default:
        break;
    }
  }
}

// ---- Leaving

// Written to the file the record was read from, even when the directory was
// changed meanwhile. SETUP.DAT is replaced whole, never rewritten in place: a
// failure on the way (a full disk, a skipped error) leaves the old record
// there, signature and all, so the next start-up still finds its files.
//
// Another instance may have saved since this screen read the record: the
// file is re-read under its lock and only the fields changed here are
// written into what it holds then, so that neither run's change is lost.
void SaveRecord(ConfigSession& s) {
  if (!s.missing.empty()) {
    // A record without its signature is never written: the next start-up
    // would not know the file.
    Program& program = s.program;
    program.console.Beep();
    WriteAt(program, 23, 1, "Nothing was saved: " + s.missing.substr(0, 61));
    WaitKey(program);
    return;
  }
  s.file.Close();
  const std::string ours = s.record.ToBytes();
  s.program.files.Rewrite(s.file.name(), [&](const std::string& current) {
    return MergeChangedFields(s.original, ours, current);
  });
}

}  // namespace

std::string WithDirectorySeparator(std::string_view typed) {
  std::string path(typed);
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path;
}

namespace {

// The settings in force as a record, for showing them when SETUP.DAT has no
// record to edit. It has no signature and is never written.
SetupRecord RecordOfSettings(const Settings& settings) {
  SetupRecord record;
  record.SetSystemPath(settings.SystemPath);
  record.SetCompressedPitch(settings.CompressedPitch);
  record.SetTableMaxBac(std::to_string(static_cast<long>(settings.TableMaxBac)));
  record.SetTableDrinkCount(std::to_string(static_cast<long>(settings.TableDrinkCount)));
  record.SetPrintProse(settings.PrintProse);
  record.SetProseFileName(settings.ProseFileName);
  record.SetWeightUnit(settings.WeightUnit);
  record.SetDrinkUnitCode(settings.DrinkUnitCode);
  record.SetForegroundColor(settings.ForegroundColor);
  record.SetBackgroundColor(settings.BackgroundColor);
  record.SetHighlightColor(settings.HighlightColor);
  record.SetLiquidUnit(settings.LiquidUnit);
  return record;
}

// Opens and reads SETUP.DAT of the directory in use. A missing file is not
// created, and a record without its signature is not taken: the screen then
// shows the settings in force and says what is missing.
void OpenSetup(ConfigSession& s) {
  Program& program = s.program;
  const std::string name = program.SystemFile(kSetupFileName);
  const std::string dir = program.settings.SystemPath.empty() ? "the current directory"
                                                              : program.settings.SystemPath;
  std::error_code ec;
  const bool dir_there = std::filesystem::is_directory(
      program.settings.SystemPath.empty() ? std::string(".") : program.settings.SystemPath, ec);
  if (dir_there && std::filesystem::symlink_status(name, ec).type() ==
                       std::filesystem::file_type::not_found) {
    s.missing = "There is no SETUP.DAT in " + dir + ".";
  } else {
    s.file = program.files.OpenRecords(name, SetupRecord::kLength);
    s.original = s.file.Read(1);
    s.record = SetupRecord::FromBytes(s.original);
    if (!s.record.HasValidSignature()) {
      s.file.Close();
      s.missing = "The SETUP.DAT in " + dir + " holds no Gavrol settings.";
    }
  }
  if (!s.missing.empty()) {
    s.record = RecordOfSettings(program.settings);
    return;
  }
  // The stored settings replace unsaved changes; the path and the live
  // colours stay as they are.
  ApplyRecordFields(program, s.record);
}

}  // namespace

void ConfigurationScreen(Program& program) {
  ConfigSession s{program, {}, {}, 1, {}, {}};
  OpenSetup(s);
  DescribeDrinkUnit(program.settings.DrinkUnitCode, program.units);
  for (;;) {
    PaintValues(s);
    const char key = MenuSelect(program, 5, 5, kConfigItems, kConfigTitle, s.selection);
    switch (key) {
      case 'D':
        AskDirectory(s);
        break;
      case 'C':
        ToggleCompressedPitch(s);
        break;
      case 'N':
        AskDrinkCount(s);
        break;
      case 'M':
        AskMaxBac(s);
        break;
      case 'P':
        TogglePrintProse(s);
        break;
      case 'F':
        AskProseFileName(s);
        break;
      case 'W':
        ToggleWeightUnit(s);
        break;
      case 'L':
        ChooseLiquidUnit(s);
        break;
      case 'S':
        ChooseDrinkUnit(s);
        break;
      case 'T':
        ColourScreen(s);
        break;
      case 'U':
        SaveRecord(s);
        return;
      case 'E':
        s.file.Close();
        return;
      default:
        break;
    }
  }
}

}  // namespace gavrol
