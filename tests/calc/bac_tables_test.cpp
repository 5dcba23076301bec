#include "calc/bac_tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include "calc/formulas.h"
#include "platform/printer.h"
#include "screen_text.h"
#include "support/app_program.h"
#include "support/test_program.h"

namespace gavrol {
namespace {

using testing::AppProgram;
using testing::Cells;
using testing::ColoursAt;
using testing::ReadFile;
using testing::Row;
using testing::TestProgram;
using testing::WriteFile;

std::string Golden(const std::string& name) {
  return ReadFile(std::string(GAVROL_TEST_DATA) + "/calc/golden/" + name);
}

// Byte for byte, naming the first line that differs.
void ExpectSameText(const std::string& actual, const std::string& expected) {
  if (actual == expected) return;
  std::istringstream a(actual), e(expected);
  std::string line_a, line_e;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, line_a));
    const bool more_e = static_cast<bool>(std::getline(e, line_e));
    if (!more_a && !more_e) break;
    if (more_a != more_e || line_a != line_e) {
      ADD_FAILURE() << "line " << line << "\n  actual:   \"" << (more_a ? line_a : "<end>")
                    << "\"\n  expected: \"" << (more_e ? line_e : "<end>") << "\"";
      return;
    }
  }
  ADD_FAILURE() << "same lines, different bytes";
}

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// The prose as a test writes it (mixed line ends, no end on the last line)
// and as it follows the tables.
constexpr char kProse[] = "How to read the tables\nThe figures are estimates.\r\n\nNo amount is safe";
constexpr char kProseCopied[] =
    "How to read the tables\r\nThe figures are estimates.\r\n\r\nNo amount is safe\r\n";

// The person of the golden tables: a man of 160 pounds.
constexpr char kMalePerson[] = "NTest Client\rIT-0001\rGW160\r";

void UseTableSettings(Program& program) {
  Settings& s = program.settings;
  s.ForegroundColor = 1;
  s.BackgroundColor = 7;
  s.HighlightColor = 15;
  s.CompressedPitch = 'N';
  s.TableDrinkCount = 10;
  s.TableMaxBac = 100;
  s.PrintProse = 'N';
  s.ProseFileName = "prose.txt ";
  s.WeightUnit = 'P';
  s.DrinkUnitCode = 'U';
  DescribeDrinkUnit(s.DrinkUnitCode, program.units);
}

class BacTablesTest : public ::testing::Test {
 protected:
  BacTablesTest() {
    UseTableSettings(program);
    WriteFile(t.dir.path() / "prose.txt", kProse);
  }
  void RunUntilScriptEnds() { EXPECT_THROW(CreateBacTables(program, person), ScriptEnded); }
  std::string Output(const char* name) { return ReadFile(t.dir.path() / name); }

  TestProgram t;
  MemoryConsole& console = t.console;
  Program& program = t.program;
  BacTablePerson person;
};

TEST_F(BacTablesTest, PersonScreen) {
  RunUntilScriptEnds();
  EXPECT_EQ(Row(console, 3), "         │   BAC Table  │");
  EXPECT_EQ(Row(console, 7), "         │Gender        │ F");
  EXPECT_EQ(Row(console, 8), "         │Weight      : │   0.00 pounds");
  EXPECT_EQ(Row(console, 10), "         │Exit          │");
  EXPECT_EQ(person.gender, "F");

  console.Type(kMalePerson);
  RunUntilScriptEnds();
  EXPECT_EQ(Row(console, 5), "         │Name        : │ Test Client");
  EXPECT_EQ(Row(console, 6), "         │ID          : │ T-0001");
  EXPECT_EQ(Row(console, 7), "         │Gender        │ M");
  EXPECT_EQ(Row(console, 8), "         │Weight      : │ 160.00 pounds");
  EXPECT_EQ(person.weight_text, "160");
  EXPECT_EQ(person.weight, 160);

  // Empty entries keep the values; G toggles back.
  console.Type("N\rI\rW\rG");
  RunUntilScriptEnds();
  EXPECT_EQ(Cells(console, 5, 27, 11), "Test Client");
  EXPECT_EQ(Cells(console, 6, 27, 6), "T-0001");
  EXPECT_EQ(Cells(console, 7, 27, 2), "F ");
  EXPECT_EQ(person.weight, 160);

  program.settings.WeightUnit = 'K';
  RunUntilScriptEnds();
  EXPECT_EQ(Cells(console, 8, 27, 16), "160.00 kilograms");
}

TEST_F(BacTablesTest, NoWeightNoTables) {
  console.Type("NSomeone\rC");
  RunUntilScriptEnds();
  EXPECT_EQ(Row(console, 23), "Insufficient or incorrect data provided.  Press any key to continue.");
  console.Type("Wabc\rC ");
  RunUntilScriptEnds();
  EXPECT_EQ(console.beeps(), 2);
  EXPECT_EQ(Row(console, 3), "         │   BAC Table  │");
  EXPECT_TRUE(t.printer.jobs.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.dir.path()), {}), 1);  // prose
}

TEST_F(BacTablesTest, DiskFilesMatchTheGoldenTables) {
  struct Case {
    const char* golden;
    char pitch;
    char prose;
    const char* person;
    char weight_unit, drink_unit;
    float count, max_bac;
  };
  const Case cases[] = {
      {"male160_standard.txt", 'N', 'N', kMalePerson, 'P', 'U', 10, 100},
      {"male160_standard.txt", 'N', 'Y', kMalePerson, 'P', 'U', 10, 100},
      {"male160_compressed.txt", 'Y', 'N', kMalePerson, 'P', 'U', 10, 100},
      {"male160_compressed.txt", 'Y', 'Y', kMalePerson, 'P', 'U', 10, 100},
      {"female_kg_british.txt", 'N', 'N', "NSecond Client\rIK-42\rW60.5\r", 'K', 'B', 12, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.golden) + " prose " + c.prose);
    TestProgram run;
    UseTableSettings(run.program);
    Settings& s = run.program.settings;
    s.CompressedPitch = c.pitch;
    s.PrintProse = c.prose;
    s.WeightUnit = c.weight_unit;
    s.DrinkUnitCode = c.drink_unit;
    DescribeDrinkUnit(c.drink_unit, run.program.units);
    s.TableDrinkCount = c.count;
    s.TableMaxBac = c.max_bac;
    WriteFile(run.dir.path() / "prose.txt", kProse);
    BacTablePerson p;
    run.console.Type(std::string(c.person) + "CDtables.txt\r");
    EXPECT_THROW(CreateBacTables(run.program, p), ScriptEnded);

    ExpectSameText(ReadFile(run.dir.path() / "tables.txt"),
                   Golden(c.golden) + (c.prose == 'Y' ? kProseCopied : ""));
    EXPECT_TRUE(run.printer.jobs.empty());
    EXPECT_TRUE(run.recording.codes.empty());
    // Back on the person screen, the bar on Name, the person kept.
    EXPECT_EQ(Row(run.console, 3), "         │   BAC Table  │");
    EXPECT_EQ(ColoursAt(run.console, 5, 12), (std::pair{7, 1}));
    EXPECT_EQ(Cells(run.console, 6, 27, 2), c.person[1] == 'T' ? "T-" : "K-");
  }
}

TEST_F(BacTablesTest, AnExistingFileIsReplaced) {
  WriteFile(t.dir.path() / "tables.txt", std::string(5000, 'x'));
  console.Type(std::string(kMalePerson) + "CDtables.txt\r");
  RunUntilScriptEnds();
  ExpectSameText(Output("tables.txt"), Golden("male160_standard.txt"));
}

TEST_F(BacTablesTest, PrinterPromptsForThePitch) {
  program.settings.PrintProse = 'Y';
  console.Type(std::string(kMalePerson) + "CP");
  RunUntilScriptEnds();
  EXPECT_EQ(Row(console, 1), "Please set printer to print Standart Pitch - 10 cpi (12 cpi)");
  EXPECT_EQ(Row(console, 17), "Press any key to begin printing tables.");
  // The exit hint went with the clearing that followed it.
  EXPECT_EQ(Row(console, 25), "");

  console.Type(std::string(kMalePerson) + "CP ");
  RunUntilScriptEnds();
  EXPECT_EQ(Row(console, 18), "BAC tables are printing: Please Wait");
  EXPECT_EQ(ColoursAt(console, 18, 26), (std::pair{17, 7}));  // flashing
  EXPECT_EQ(ColoursAt(console, 18, 24), (std::pair{1, 7}));
  EXPECT_EQ(Row(console, 19), "");
  EXPECT_EQ(Row(console, 20),
            "Please set printer to desired pitch for prose to accompany table and press");
  EXPECT_EQ(Row(console, 21), "any key when ready");
  // Both runs were abandoned at a prompt: no job reached the printer.
  EXPECT_TRUE(t.printer.jobs.empty());

  program.settings.CompressedPitch = 'Y';
  console.Type(std::string(kMalePerson) + "CP");
  RunUntilScriptEnds();
  EXPECT_EQ(Row(console, 1), "Please set printer to print Compressed Pitch (17 cpi)");
}

TEST_F(BacTablesTest, PrinterGetsOneJobOfWholeLines) {
  struct Case {
    char pitch;
    char prose;
    const char* keys;  // after the destination
    const char* golden;
  };
  const Case cases[] = {
      {'N', 'N', " ", "male160_standard.txt"},
      {'Y', 'Y', "  ", "male160_compressed.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    TestProgram run;
    UseTableSettings(run.program);
    run.program.settings.CompressedPitch = c.pitch;
    run.program.settings.PrintProse = c.prose;
    WriteFile(run.dir.path() / "prose.txt", kProse);
    BacTablePerson p;
    run.console.Type(std::string(kMalePerson) + "CP" + c.keys);
    EXPECT_THROW(CreateBacTables(run.program, p), ScriptEnded);
    ASSERT_EQ(run.printer.jobs.size(), 1u);
    ExpectSameText(run.printer.jobs[0], Golden(c.golden) + (c.prose == 'Y' ? kProseCopied : ""));
    EXPECT_EQ(Row(run.console, 3), "         │   BAC Table  │");
  }
}

TEST_F(BacTablesTest, ThePrinterDeviceOfTheSettingReceivesTheTables) {
  const std::filesystem::path spool = t.dir.path() / "printer.out";
  std::unique_ptr<PrinterDevice> device = MakePrinterDevice("file:" + spool.string());
  Program with_device{t.console, t.files, *device, t.shell, t.recording, program.settings,
                      program.units, {}};
  with_device.settings.CompressedPitch = 'Y';
  console.Type(std::string(kMalePerson) + "CP ");
  EXPECT_THROW(CreateBacTables(with_device, person), ScriptEnded);
  ExpectSameText(ReadFile(spool), Golden("male160_compressed.txt"));
}

TEST_F(BacTablesTest, MissingProseIsReportedAfterTheTables) {
  std::filesystem::remove(t.dir.path() / "prose.txt");
  program.settings.PrintProse = 'Y';
  console.Type(std::string(kMalePerson) + "CDtables.txt\r");
  RunUntilScriptEnds();
  // (The error screen offers only Continue or Abort here; this handler skips.)
  ASSERT_FALSE(t.recording.codes.empty());
  EXPECT_EQ(t.recording.codes.front(), kFileNotFound);
  ExpectSameText(Output("tables.txt"), Golden("male160_standard.txt"));
}

TEST_F(BacTablesTest, F1StopsThePrintingAndClosesTheFile) {
  console.ArmF1Trap(true);
  const int open_before = OpenDescriptors();
  console.Type(std::string(kMalePerson) + "CDt.txt");
  console.TypeBurst({Key::Char(kEnter), Key::Extended(scan::kF1)});
  EXPECT_THROW(CreateBacTables(program, person), ReturnToMainMenu);
  EXPECT_EQ(Row(console, 12), "         Filename:   t.txt");
  EXPECT_EQ(Row(console, 13), "BAC tables are printing: Please Wait");
  EXPECT_EQ(Row(console, 1), "");  // no printer prompt for a file
  EXPECT_EQ(Output("t.txt"), "");
  EXPECT_EQ(OpenDescriptors(), open_before);
}

// The refused name: the error screen's box, a key, the person screen again.
TEST(BacTablesRefusedNameTest, NothingIsWritten) {
  for (const char* name : {"bad*name", "what?", ""}) {
    SCOPED_TRACE(name);
    const std::string keys = std::string(kMalePerson) + "CD" + name + "\r";
    {
      AppProgram app;
      UseTableSettings(app.program);
      BacTablePerson p;
      app.console.Type(keys);
      EXPECT_THROW(CreateBacTables(app.program, p), ScriptEnded);
      EXPECT_EQ(Cells(app.console, 7, 7, 52),
                "Invalid filename.  Filenames must be accepatable DOS");
    }
    AppProgram app;
    UseTableSettings(app.program);
    BacTablePerson p;
    app.console.Type(keys + " ");
    EXPECT_THROW(CreateBacTables(app.program, p), ScriptEnded);
    EXPECT_EQ(Row(app.console, 3), "         │   BAC Table  │");
    EXPECT_EQ(Cells(app.console, 5, 27, 11), "Test Client");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(app.t.dir.path()), {}), 0);
  }
}

TEST(BacTablesRefusedNameTest, AnEarlierRefusalDoesNotStopTheNextFile) {
  AppProgram app;
  UseTableSettings(app.program);
  app.program.bad_file_name_marker = "X";
  BacTablePerson p;
  app.console.Type(std::string(kMalePerson) + "CDtables.txt\r");
  EXPECT_THROW(CreateBacTables(app.program, p), ScriptEnded);
  ExpectSameText(ReadFile(app.t.dir.path() / "tables.txt"), Golden("male160_standard.txt"));
}

}  // namespace
}  // namespace gavrol

namespace gavrol {
namespace {

// The tables are done before the prose: leaving at the prose (F1 at its
// pitch prompt, Abort or F1 on its box when the file is missing) keeps them,
// in the file or as a print job, and the box names the prose file.
TEST(BacTablesProseTest, TablesAreKeptWhateverEndsTheProse) {
  struct Case {
    const char* what;
    const char* destination;  // after Create Table
    std::vector<Key> ending;  // at the prose
    bool prose_there;
  };
  const Key f1 = Key::Extended(scan::kF1);
  const Case cases[] = {
      {"F1 at the printer's prose prompt", "P ", {f1}, true},
      {"Abort on the missing prose, printer", "P  ", {Key::Char('A')}, false},
      {"Abort on the missing prose, file", "Dt.txt\r", {Key::Char('A')}, false},
      {"F1 on the missing prose's box, file", "Dt.txt\r", {f1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppProgram app;
    UseTableSettings(app.program);
    app.program.settings.PrintProse = 'Y';
    if (c.prose_there) WriteFile(app.t.dir.path() / "prose.txt", kProse);
    app.console.ArmF1Trap(true);
    BacTablePerson p;
    app.console.Type(std::string(kMalePerson) + "C" + c.destination);
    for (Key k : c.ending) app.console.Type(k);
    try {
      CreateBacTables(app.program, p);
      ADD_FAILURE() << "the screen returned";
    } catch (const ReturnToMainMenu&) {
    } catch (const ProgramEnd&) {
    }
    const std::string tables = c.destination[0] == 'P'
                                   ? (app.t.printer.jobs.size() == 1 ? app.t.printer.jobs[0] : "")
                                   : ReadFile(app.t.dir.path() / "t.txt");
    ExpectSameText(tables, Golden("male160_standard.txt"));
    if (!c.prose_there) {
      EXPECT_THAT(Row(app.console, 7),
                  ::testing::HasSubstr("│ Path for Gavrol configuration files cannot be found."));
      EXPECT_THAT(Row(app.console, 12),
                  ::testing::HasSubstr("File: " + app.t.dir.prefix() + "prose.txt"));
    }
  }
}

}  // namespace
}  // namespace gavrol
