#include "app/config_screen.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "calc/formulas.h"
#include "support/app_program.h"
#include "ui/primitives.h"

namespace gavrol {
namespace {

using testing::ColoursAt;
using testing::DefaultRecord;
using testing::ReadFile;
using testing::Row;
using testing::TestProgram;
using testing::WriteFile;
using ::testing::HasSubstr;

const Key kEnterKey = Key::Char(kEnter);
const Key kDownKey = Key::Extended(scan::kDown);

// `length` characters of `row` from `col`, as code page 437 bytes.
std::string Cells(const MemoryConsole& console, int row, int col, int length) {
  return console.screen().RowBytes(row).substr(static_cast<std::size_t>(col - 1),
                                               static_cast<std::size_t>(length));
}

class ConfigScreenTest : public ::testing::Test {
 protected:
  ConfigScreenTest() {
    Settings& s = program.settings;
    s.ForegroundColor = 1;
    s.BackgroundColor = 7;
    s.HighlightColor = 15;
    SetTextStyle(program, 1);
    Install(DefaultRecord());
  }
  void Install(const SetupRecord& record) { WriteFile(SetupPath(), record.ToBytes()); }
  std::filesystem::path SetupPath() const { return t.dir.path() / "SETUP.DAT"; }
  std::string Stored() const { return ReadFile(SetupPath()); }
  // Runs the screen on the keys typed so far and expects it to return.
  void Run() {
    ConfigurationScreen(program);
    EXPECT_TRUE(console.script_empty());
  }
  // Types `text` then Enter unless the text fills the field of `width`.
  void Answer(std::string_view text, std::size_t width) {
    console.Type(text);
    if (text.size() < width) console.Type(kEnterKey);
  }

  TestProgram t;
  MemoryConsole& console = t.console;
  Program& program = t.program;
};

TEST_F(ConfigScreenTest, MenuAndValuesAtColumn50) {
  SetupRecord r = DefaultRecord();
  r.SetSystemPath("C:\\GAVROL\\");
  r.SetTableMaxBac("1500");
  r.SetTableDrinkCount("35");
  Install(r);
  EXPECT_THROW(ConfigurationScreen(program), ScriptEnded);
  std::string line;
  for (int i = 0; i < 43; ++i) line += "─";
  EXPECT_EQ(Row(console, 3), "    ┌" + line + "┐");
  EXPECT_EQ(Row(console, 4), "    │          Configure Gavrol System          │");
  EXPECT_EQ(Row(console, 5), "    ├" + line + "┤");
  EXPECT_EQ(Row(console, 6), "    │Drive and Path for Gavrol System Files    :│C:\\GAVROL\\");
  EXPECT_EQ(Row(console, 7), "    │Compressed Pitch on Printer (y/n)          │N");
  EXPECT_EQ(Row(console, 8), "    │Number of Drinks on BAC Tables (10-50)    :│35");
  EXPECT_EQ(Row(console, 9), "    │Maximum BAC Displayed on BAC Tables       :│1500");
  EXPECT_EQ(Row(console, 10), "    │Print Prose With Tables (y/n)              │Y");
  EXPECT_EQ(Row(console, 11), "    │Filename for Prose to Accompany BAC Tables:│prose.txt");
  EXPECT_EQ(Row(console, 12), "    │Weight Units (Pounds / Kilograms)          │Pounds");
  EXPECT_EQ(Row(console, 13), "    │Liquid Measurement Units                  :│U.S. Ounces");
  EXPECT_EQ(Row(console, 14), "    │Standard Drink Units                      :│United States");
  EXPECT_EQ(Row(console, 15), "    │Text Display Colors                        │");
  EXPECT_EQ(Row(console, 16), "    │Update Program Defaults                    │");
  EXPECT_EQ(Row(console, 17), "    │Enter Gavrol Program                       │");
  EXPECT_EQ(Row(console, 18), "    └" + line + "┘");
  // All 20 characters of field 1 and the stored widths of fields 3 and 4.
  EXPECT_EQ(Cells(console, 6, 50, 21), "C:\\GAVROL\\" + std::string(11, ' '));
  EXPECT_EQ(ColoursAt(console, 6, 6), (std::pair{15, 1}));  // the bar on item 1
}

TEST_F(ConfigScreenTest, UnitTextsAndUnknownCodes) {
  struct Case {
    char weight, liquid, drink;
    const char *weight_text, *liquid_text, *drink_text;
  };
  const Case cases[] = {
      {'P', 'M', 'A', "Pounds", "Milliliters", "Australian"},
      {'K', 'I', 'B', "Kilograms", "Imp. Ounces", "British"},
      {'X', 'U', 'C', "Kilograms", "U.S. Ounces", "Canadian"},
      {'P', 'Z', 'I', "Pounds", "Z", "International"},
      {'P', 'U', 'Q', "Pounds", "U.S. Ounces", "Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drink_text);
    TestProgram fresh;
    SetupRecord r = DefaultRecord();
    r.SetWeightUnit(c.weight);
    r.SetLiquidUnit(c.liquid);
    r.SetDrinkUnitCode(c.drink);
    WriteFile(fresh.dir.path() / "SETUP.DAT", r.ToBytes());
    EXPECT_THROW(ConfigurationScreen(fresh.program), ScriptEnded);
    EXPECT_EQ(Row(fresh.console, 12).substr(49 + 4), c.weight_text);
    EXPECT_EQ(Row(fresh.console, 13).substr(49 + 4), c.liquid_text);
    EXPECT_EQ(Row(fresh.console, 14).substr(49 + 4), c.drink_text);
  }
}

TEST_F(ConfigScreenTest, EntryRereadsTheRecordButKeepsPathAndColours) {
  Settings& s = program.settings;
  const std::string path = s.SystemPath;
  s.DrinkUnitCode = 'B';
  s.WeightUnit = 'K';
  s.TableDrinkCount = 33;
  s.ProseFileName = "other";
  s.ForegroundColor = 14;
  s.BackgroundColor = 1;
  s.HighlightColor = 12;
  DescribeDrinkUnit('B', program.units);
  console.Type("E");
  Run();
  EXPECT_EQ(s.DrinkUnitCode, 'U');
  EXPECT_EQ(s.WeightUnit, 'P');
  EXPECT_EQ(s.TableDrinkCount, 20.0f);
  EXPECT_EQ(s.TableMaxBac, 400.0f);
  EXPECT_EQ(s.ProseFileName, "prose.txt ");
  EXPECT_EQ(program.units.DrinkUnitName, "United States");
  EXPECT_EQ(s.SystemPath, path);
  EXPECT_EQ((std::tuple{s.ForegroundColor, s.BackgroundColor, s.HighlightColor}),
            (std::tuple{14, 1, 12}));
}

TEST_F(ConfigScreenTest, Toggles) {
  struct Case {
    char key;
    char before;
    char after;
  };
  const Case cases[] = {
      {'C', 'N', 'Y'},  {'C', 'Y', 'N'}, {'C', 'x', 'Y'}, {'P', 'Y', 'N'}, {'P', 'N', 'Y'},
      {'P', '\0', 'Y'}, {'W', 'P', 'K'}, {'W', 'K', 'P'}, {'W', 'k', 'P'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key) + c.before);
    TestProgram fresh;
    SetupRecord r = DefaultRecord();
    r.SetCompressedPitch(c.before);
    r.SetPrintProse(c.before);
    r.SetWeightUnit(c.before);
    WriteFile(fresh.dir.path() / "SETUP.DAT", r.ToBytes());
    fresh.console.Type(std::string(1, c.key) + "U");
    ConfigurationScreen(fresh.program);
    const Settings& s = fresh.program.settings;
    const SetupRecord saved = SetupRecord::FromBytes(ReadFile(fresh.dir.path() / "SETUP.DAT"));
    if (c.key == 'C') {
      EXPECT_EQ(s.CompressedPitch, c.after);
      EXPECT_EQ(saved.CompressedPitch(), c.after);
      EXPECT_EQ(saved.PrintProse(), c.before);
    } else if (c.key == 'P') {
      EXPECT_EQ(s.PrintProse, c.after);
      EXPECT_EQ(saved.PrintProse(), c.after);
    } else {
      EXPECT_EQ(s.WeightUnit, c.after);
      EXPECT_EQ(saved.WeightUnit(), c.after);
      EXPECT_EQ(saved.CompressedPitch(), c.before);
    }
  }
}

TEST_F(ConfigScreenTest, ToggleIsShownAtOnce) {
  console.Type("W");
  EXPECT_THROW(ConfigurationScreen(program), ScriptEnded);
  EXPECT_EQ(Cells(console, 12, 50, 10), "Kilograms ");
  // Still on the weight item: Enter toggles it back.
  console.Type(kEnterKey);
  EXPECT_THROW(ConfigurationScreen(program), ScriptEnded);
  // Entered again, the unsaved change was replaced by the stored "P".
  EXPECT_EQ(program.settings.WeightUnit, 'P');
  EXPECT_EQ(Cells(console, 12, 50, 10), "Pounds    ");
}

TEST_F(ConfigScreenTest, DirectoryGetsItsSeparator) {
  struct Case {
    const char* typed;
    std::string field;  // field 1 as stored
    const char* setting;
  };
  const Case cases[] = {
      {"/opt/gavrol", "/opt/gavrol/", "/opt/gavrol/"},
      {"/opt/gavrol/", "/opt/gavrol/", "/opt/gavrol/"},
      {"C:\\GAVROL\\", "C:\\GAVROL\\", "C:\\GAVROL\\"},
      {"data", "data/", "data/"},
      // Blanks and length are the directory's own: used whole.
      {"my dir", "my dir/", "my dir/"},
      {"/a/very/long/directory/name", "/a/very/long/directory/name", "/a/very/long/directory/name/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TestProgram fresh;
    WriteFile(fresh.dir.path() / "SETUP.DAT", DefaultRecord().ToBytes());
    fresh.console.Type("D");
    fresh.console.Type(c.typed);
    if (std::string_view(c.typed).size() < 28) fresh.console.Type(kEnterKey);
    fresh.console.Type("U");
    ConfigurationScreen(fresh.program);
    EXPECT_EQ(fresh.program.settings.SystemPath, c.setting);
    // Saved where it was read, with field 1 padded or cut to 20 characters.
    std::string field = c.field.substr(0, 20);
    field.resize(20, ' ');
    EXPECT_EQ(ReadFile(fresh.dir.path() / "SETUP.DAT").substr(0, 20), field);
  }
}

TEST_F(ConfigScreenTest, EmptyDirectoryChangesNothing) {
  const std::string path = program.settings.SystemPath;
  console.Type("D");
  console.Type(kEnterKey);
  EXPECT_THROW(ConfigurationScreen(program), ScriptEnded);
  EXPECT_EQ(program.settings.SystemPath, path);
  EXPECT_EQ(Cells(console, 6, 50, 20), std::string(20, ' '));
}

TEST_F(ConfigScreenTest, NumberOfDrinksIsAskedUntilInRange) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;  // each in a field of width 2
    std::string field;
    float setting;
  };
  const Case cases[] = {
      {"10 accepted", {"10"}, "10 ", 10},
      {"50 accepted", {"50"}, "50 ", 50},
      {"9, 51 and letters asked again", {"9", "51", "ab", "12"}, "12 ", 12},
      {"an empty answer keeps a wrong value and asks again", {"5", "", "", "4x", "2"}, "", 0},
      {"empty with the stored value in range", {""}, "20 ", 20},
      {"a fraction is cut", {"1", "9.", "15"}, "15 ", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestProgram fresh;
    WriteFile(fresh.dir.path() / "SETUP.DAT", DefaultRecord().ToBytes());
    fresh.console.Type("N");
    for (const std::string& a : c.answers) {
      fresh.console.Type(a);
      if (a.size() < 2) fresh.console.Type(kEnterKey);
    }
    if (c.field.empty()) {
      // Still out of range: the field is asked again when the keys run out.
      EXPECT_THROW(ConfigurationScreen(fresh.program), ScriptEnded);
      EXPECT_EQ(fresh.program.settings.TableDrinkCount, 2.0f);
      EXPECT_EQ(ColoursAt(fresh.console, 8, 50), (std::pair{7, 1}));  // the field bar
      continue;
    }
    fresh.console.Type("U");
    ConfigurationScreen(fresh.program);
    EXPECT_EQ(fresh.program.settings.TableDrinkCount, c.setting);
    EXPECT_EQ(ReadFile(fresh.dir.path() / "SETUP.DAT").substr(26, 3), c.field);
  }
}

TEST_F(ConfigScreenTest, StoredValueOutOfRangeIsAskedAgainOnEmpty) {
  SetupRecord r = DefaultRecord();
  r.SetTableDrinkCount("");
  r.SetTableMaxBac("99");
  Install(r);
  console.Type("N");
  console.Type(kEnterKey);
  console.Type(kEnterKey);
  console.Type("30");
  console.Type("M");
  console.Type(kEnterKey);
  Answer("2001", 4);
  Answer("99", 4);
  Answer("100", 4);
  console.Type("M");
  Answer("2000", 4);
  console.Type("U");
  Run();
  const std::string stored = Stored();
  EXPECT_EQ(stored.substr(26, 3), "30 ");
  EXPECT_EQ(stored.substr(21, 5), "2000 ");
  EXPECT_EQ(program.settings.TableMaxBac, 2000.0f);
  EXPECT_EQ(program.settings.TableDrinkCount, 30.0f);
}

TEST_F(ConfigScreenTest, ProseFileName) {
  console.Type("F");
  Answer("notes.txt", 13);
  EXPECT_THROW(ConfigurationScreen(program), ScriptEnded);
  EXPECT_EQ(program.settings.ProseFileName, "notes.txt ");
  EXPECT_EQ(Cells(console, 11, 50, 11), "notes.txt  ");

  console.Type("F");
  console.Type("abcdefghij.tx");  // 13 characters end the field; 10 are kept
  console.Type("F");
  console.Type(kEnterKey);  // empty: no change
  console.Type("U");
  Run();
  EXPECT_EQ(program.settings.ProseFileName, "abcdefghij");
  EXPECT_EQ(Stored().substr(30, 10), "abcdefghij");
}

TEST_F(ConfigScreenTest, LiquidUnitChooserStartsOnTheCurrentUnit) {
  SetupRecord r = DefaultRecord();
  r.SetLiquidUnit('M');
  Install(r);
  console.Type("L");
  EXPECT_THROW(ConfigurationScreen(program), ScriptEnded);
  EXPECT_EQ(Cells(console, 12, 50, 17), "\xB3 Liquid Units  \xB3");
  EXPECT_EQ(Cells(console, 14, 51, 15), "Imperial Ounces");
  EXPECT_EQ(Cells(console, 15, 51, 15), "Millileters    ");
  EXPECT_EQ(Cells(console, 16, 51, 15), "U.S. Ounces    ");
  EXPECT_EQ(ColoursAt(console, 15, 51), (std::pair{15, 1}));  // the bar on "M"
  EXPECT_EQ(ColoursAt(console, 14, 51), (std::pair{15, 7}));

  console.Type("L");
  console.Type("i");
  console.Type("U");
  Run();
  EXPECT_EQ(program.settings.LiquidUnit, 'I');
  EXPECT_EQ(Stored()[50], 'I');
}

TEST_F(ConfigScreenTest, DrinkUnitChooserDescribesTheNewUnit) {
  struct Case {
    char code;
    int bar_row;
  };
  const Case cases[] = {{'I', 15}, {'A', 16}, {'B', 17}, {'C', 18}, {'U', 19}, {'?', 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TestProgram fresh;
    SetupRecord r = DefaultRecord();
    r.SetDrinkUnitCode(c.code);
    WriteFile(fresh.dir.path() / "SETUP.DAT", r.ToBytes());
    fresh.console.Type("S");
    EXPECT_THROW(ConfigurationScreen(fresh.program), ScriptEnded);
    EXPECT_EQ(Cells(fresh.console, 13, 51, 13), "Drink Units  ");
    EXPECT_EQ(ColoursAt(fresh.console, c.bar_row, 51), (std::pair{15, 1}));
  }
  console.Type("S");
  console.Type(kDownKey);
  console.Type(kDownKey);
  console.Type(kEnterKey);  // U, I, A: the bar starts on item 5 and wraps
  EXPECT_THROW(ConfigurationScreen(program), ScriptEnded);
  EXPECT_EQ(program.settings.DrinkUnitCode, 'A');
  EXPECT_EQ(program.units.DrinkUnitName, "Australian");
  EXPECT_EQ(Cells(console, 14, 50, 10), "Australian");
}

// ---- The colour screen

class ColourScreenTest : public ConfigScreenTest {
 protected:
  // The colours of the five samples.
  std::vector<std::pair<int, int>> Samples() const {
    std::vector<std::pair<int, int>> colours;
    for (int row = 9; row <= 13; ++row) colours.push_back(ColoursAt(console, row, 25));
    return colours;
  }
};

TEST_F(ColourScreenTest, SamplesAndMenu) {
  console.Type("T");
  console.Type("B");
  EXPECT_THROW(ConfigurationScreen(program), ScriptEnded);
  EXPECT_EQ(Row(console, 6), "    ┌──────────────┐");
  EXPECT_EQ(Row(console, 7),
            "    │Display Colors│    Press any key to change color; press S to select.");
  EXPECT_EQ(Row(console, 9), "    │Background    │    Normal Text");
  EXPECT_EQ(Row(console, 10), "    │Foreground    │    Reverse Text");
  EXPECT_EQ(Row(console, 11), "    │Highlighted   │    Bold Text");
  EXPECT_EQ(Row(console, 12), "    │Monochrome    │    Bold Reverse");
  EXPECT_EQ(Row(console, 13), "    │Exit          │    Flashing");
  EXPECT_EQ(Row(console, 14), "    └──────────────┘");
  EXPECT_EQ(Samples(),
            (std::vector<std::pair<int, int>>{{1, 7}, {7, 1}, {15, 7}, {15, 1}, {17, 7}}));
}

TEST_F(ColourScreenTest, CyclesWrapPastTheirLimits) {
  struct Case {
    char item;
    std::int16_t start;
    std::string keys;
    std::int16_t end;
  };
  const Case cases[] = {
      {'B', 7, "xx", 9},  {'B', 13, "ab", 0},  {'B', 14, "a", 0},    {'B', 20, "q", 0},
      {'F', 13, "a", 14}, {'F', 14, "a", 0},   {'H', 14, "a", 15},   {'H', 15, "a", 0},
      {'H', 14, "", 14},  {'F', -3, "zz", -1}, {'B', 0, "sssss", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.item) + std::to_string(c.start) + c.keys);
    TestProgram fresh;
    WriteFile(fresh.dir.path() / "SETUP.DAT", DefaultRecord().ToBytes());
    Settings& s = fresh.program.settings;
    std::int16_t& colour = c.item == 'B'   ? s.BackgroundColor
                           : c.item == 'F' ? s.ForegroundColor
                                           : s.HighlightColor;
    colour = c.start;
    fresh.console.Type(std::string("T") + c.item + c.keys + "S");
    // The first S ends the cycle; whatever follows is a menu key or ignored.
    EXPECT_THROW(ConfigurationScreen(fresh.program), ScriptEnded);
    EXPECT_EQ(colour, c.end);
  }
}

TEST_F(ColourScreenTest, EveryKeyShowsTheNewColoursAtOnce) {
  program.settings.MonochromeMode = true;
  console.Type("T");
  console.Type("B");
  console.Type("x");
  EXPECT_THROW(ConfigurationScreen(program), ScriptEnded);
  EXPECT_EQ(program.settings.BackgroundColor, 8);
  EXPECT_FALSE(program.settings.MonochromeMode);
  // Background 8 shows as 0; style 4 is the highlight again.
  EXPECT_EQ(Samples(),
            (std::vector<std::pair<int, int>>{{1, 0}, {8, 1}, {15, 0}, {15, 1}, {17, 0}}));
  // The frame drawn before the key keeps the colours it was drawn in.
  EXPECT_EQ(ColoursAt(console, 6, 5), (std::pair{1, 7}));

  // S alone changes no number but still ends monochrome.
  program.settings.MonochromeMode = true;
  console.Type("T");
  console.Type("F");
  console.Type("s");
  EXPECT_THROW(ConfigurationScreen(program), ScriptEnded);
  EXPECT_EQ(program.settings.ForegroundColor, 1);
  EXPECT_FALSE(program.settings.MonochromeMode);
  // Back on the colour menu, redrawn on a cleared screen in the new colours.
  EXPECT_EQ(ColoursAt(console, 6, 5), (std::pair{1, 0}));
}

TEST_F(ColourScreenTest, MonochromeThenExitStoresTheLiveColours) {
  console.Type("T");
  console.Type("M");
  EXPECT_THROW(ConfigurationScreen(program), ScriptEnded);
  const Settings& s = program.settings;
  EXPECT_EQ((std::tuple{s.BackgroundColor, s.ForegroundColor, s.HighlightColor}),
            (std::tuple{0, 7, 15}));
  EXPECT_TRUE(s.MonochromeMode);
  EXPECT_EQ(Samples()[3], (std::pair{0, 7}));  // bold reverse in its monochrome form

  console.Type("T");
  console.Type("M");
  console.Type("H");
  console.Type("S");  // touching H ends monochrome
  console.Type("E");
  console.Type("U");
  Run();
  EXPECT_FALSE(s.MonochromeMode);
  SetupRecord expected = DefaultRecord();
  expected.SetForegroundColor(7);
  expected.SetBackgroundColor(0);
  expected.SetHighlightColor(15);
  EXPECT_EQ(Stored(), expected.ToBytes());
}

TEST_F(ColourScreenTest, UpdateWithoutTheColourScreenSavesTheColoursAsRead) {
  program.settings.ForegroundColor = 14;
  console.Type("U");
  Run();
  EXPECT_EQ(Stored(), DefaultRecord().ToBytes());
  EXPECT_EQ(program.settings.ForegroundColor, 14);  // still live for the run
}

// ---- Leaving: Update and Enter

TEST_F(ConfigScreenTest, UpdateWritesEveryUntouchedByteAsRead) {
  // Odd bytes in every field the screen will not touch.
  SetupRecord r = DefaultRecord();
  r.SetSystemPath("\x01odd path\xFF");
  r.SetCompressedPitch('q');
  r.SetTableMaxBac("0400\x02");
  r.SetProseFileName("p\x03");
  r.SetForegroundColor(-2);
  r.SetHighlightColor(300);
  std::string bytes = r.ToBytes();
  Install(r);
  console.Type("W");  // P to K
  console.Type("N");
  Answer("45", 2);
  console.Type("S");
  console.Type("B");
  console.Type("U");
  Run();
  bytes[42] = 'K';
  bytes.replace(26, 3, "45 ");
  bytes[43] = 'B';
  EXPECT_EQ(Stored(), bytes);
}

TEST_F(ConfigScreenTest, EnterKeepsTheChangesForTheRunOnly) {
  const std::string before = Stored();
  console.Type("S");
  console.Type("B");
  console.Type("W");
  console.Type("E");
  Run();
  EXPECT_EQ(Stored(), before);
  const Settings& s = program.settings;
  EXPECT_EQ(s.DrinkUnitCode, 'B');
  EXPECT_EQ(s.WeightUnit, 'K');
  // Every screen reads these: a peak BAC now uses the British factor and
  // kilograms (the same 3 SDUs, 70 kg, male, at the start: 1.467 * 3 US drinks).
  EXPECT_EQ(program.units.DrinkUnitName, "British");
  EXPECT_EQ(program.units.DrinkUnitSize, "8 grams");
  const std::int16_t british = PeakBac(program.units, s.WeightUnit, 'M', 70, 3, 0);
  UnitDescriptions us;
  DescribeDrinkUnit('U', us);
  EXPECT_EQ(british, InitialBac('K', 'M', 70, UsDrinks(program.units, 3)));
  EXPECT_NE(british, PeakBac(us, 'P', 'M', 70, 3, 0));
}

// The names in the system directory.
std::vector<std::string> Listing(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST_F(ConfigScreenTest, UpdateNeverLeavesAPartRecord) {
  // The disk fills up after 10 bytes of the new record, which differs from
  // the old one before and after that point; the error is skipped.
  const std::string before = Stored();
  console.Type("D");
  Answer("/elsewhere/", 28);
  console.Type("W");
  console.Type("U");
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 10;
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ConfigurationScreen(program);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(t.recording.codes, std::vector<int>{kDiskFull});
  // SETUP.DAT holds its old record, whole, and nothing else is left behind.
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(Listing(t.dir.path()), std::vector<std::string>{"SETUP.DAT"});
}

TEST_F(ConfigScreenTest, UpdateAfterTheDirectoryChangedWritesWhereItRead) {
  TestProgram other;  // another directory, holding no SETUP.DAT
  console.Type("D");
  Answer(other.dir.prefix(), 28);
  console.Type("U");
  Run();
  EXPECT_EQ(program.settings.SystemPath, other.dir.prefix());
  SetupRecord expected = DefaultRecord();
  expected.SetSystemPath(other.dir.prefix());
  EXPECT_EQ(Stored(), expected.ToBytes());
  EXPECT_EQ(Listing(t.dir.path()), std::vector<std::string>{"SETUP.DAT"});
  EXPECT_TRUE(Listing(other.dir.path()).empty());
}

// Makes `path` refuse writing, for root as well (the immutable flag, where
// the file system has it); false when that cannot be done here.
bool WriteProtect(const std::filesystem::path& path, bool on) {
  if (geteuid() != 0) return chmod(path.c_str(), on ? 0444 : 0644) == 0;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

TEST_F(ConfigScreenTest, WriteProtectedSetupFileIsReported) {
  const std::string before = Stored();
  if (!WriteProtect(SetupPath(), true)) GTEST_SKIP() << "cannot write-protect a file here";
  console.Type("W");
  console.Type("U");
  ConfigurationScreen(program);
  WriteProtect(SetupPath(), false);
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(t.recording.codes, std::vector<int>{kPermissionDenied});
  EXPECT_EQ(Listing(t.dir.path()), std::vector<std::string>{"SETUP.DAT"});
}

TEST(WithDirectorySeparatorTest, AppendsOnlyWhenMissing) {
  EXPECT_EQ(WithDirectorySeparator("a"), "a/");
  EXPECT_EQ(WithDirectorySeparator("a/"), "a/");
  EXPECT_EQ(WithDirectorySeparator("a\\"), "a\\");
  EXPECT_EQ(WithDirectorySeparator(""), "");
}


// Pointed at a directory whose SETUP.DAT is missing or is no record of
// ours, the screen shows the settings in force, says what is missing, and
// Update writes nothing.
TEST_F(ConfigScreenTest, WithoutARecordToEditNothingIsWritten) {
  struct Case {
    const char* what;
    std::optional<std::string> file;  // SETUP.DAT's bytes, or none
    const char* message;
  };
  SetupRecord unsigned_record = DefaultRecord();
  unsigned_record.SetSignature("XX");
  const Case cases[] = {
      {"missing", std::nullopt, "There is no SETUP.DAT in "},
      {"empty", std::string(), "holds no Gavrol settings."},
      {"wrong signature", unsigned_record.ToBytes(), "holds no Gavrol settings."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram fresh;
    const auto setup = fresh.dir.path() / "SETUP.DAT";
    if (c.file) WriteFile(setup, *c.file);
    Settings& s = fresh.program.settings;
    s.TableDrinkCount = 30;
    s.TableMaxBac = 250;
    s.ProseFileName = "notes.txt ";
    s.DrinkUnitCode = 'B';
    fresh.console.Type("C");  // a change, in force at once
    fresh.console.Type("U");
    fresh.console.Type(" ");  // the key after the message
    ConfigurationScreen(fresh.program);
    EXPECT_TRUE(fresh.console.script_empty());
    EXPECT_THAT(Row(fresh.console, 20), HasSubstr(c.message));
    EXPECT_THAT(Row(fresh.console, 20), HasSubstr(fresh.dir.prefix()));
    EXPECT_THAT(Row(fresh.console, 23), HasSubstr("Nothing was saved"));
    EXPECT_EQ(fresh.console.beeps(), 1);
    // The values in force, not blanks, and they stay in force.
    EXPECT_EQ(Cells(fresh.console, 8, 50, 3), "30 ");
    EXPECT_EQ(Cells(fresh.console, 9, 50, 4), "250 ");
    EXPECT_EQ(Cells(fresh.console, 11, 50, 10), "notes.txt ");
    EXPECT_EQ(Cells(fresh.console, 14, 50, 7), "British");
    EXPECT_EQ(s.TableDrinkCount, 30.0f);
    EXPECT_EQ(s.CompressedPitch, 'Y');
    if (c.file) {
      EXPECT_EQ(ReadFile(setup), *c.file);
    } else {
      EXPECT_FALSE(std::filesystem::exists(setup));
    }
  }
}

TEST_F(ConfigScreenTest, ADirectoryLongerThanTheFieldIsShownWhole) {
  const std::string dir = t.dir.prefix() + "shared data/";  // 26 characters
  std::filesystem::create_directory(dir);
  WriteFile(dir + "SETUP.DAT", DefaultRecord().ToBytes());
  program.settings.SystemPath = dir;
  console.Type("E");
  Run();
  EXPECT_EQ(Cells(console, 6, 50, 31), dir + "     ");
  EXPECT_EQ(Row(console, 20), "");
}

}  // namespace
}  // namespace gavrol
