#include "calc/info_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calc/info_file.h"
#include "platform/cp437.h"
#include "support/file_size_limit.h"
#include "support/test_program.h"
#include "ui/primitives.h"

namespace gavrol {
namespace {

using testing::ReadFile;
using testing::TestProgram;
using testing::WriteFile;

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::vector<std::string> StandardEntries() {
  std::vector<std::string> entries;
  for (int i = 1; i <= kInfoEntryCount; ++i) entries.push_back("Entry " + std::to_string(i));
  return entries;
}

// A row inside the frame: `left` from column 3 and `right` from column 43.
std::string FrameRow(const std::string& left, const std::string& right) {
  std::string row(80, ' ');
  row.front() = '\xB3';
  row.back() = '\xB3';
  row.replace(2, left.size(), left);
  row.replace(42, right.size(), right);
  return Cp437ToUtf8(row);
}

class InfoTablesTest : public ::testing::Test {
 protected:
  InfoTablesTest() { t.console.ArmF1Trap(true); }

  std::string Path() const { return t.program.SystemFile(kInfoFileName); }
  void Install(const std::vector<std::string>& lines) { WriteFile(Path(), Lines(lines)); }
  std::string Bytes() const { return ReadFile(Path()); }
  void Type(std::string_view keys) { t.console.Type(keys); }
  void TypeLine(std::string_view text) {
    t.console.Type(text);
    t.console.Type(Key::Char(kEnter));
  }
  // Runs the screen until it waits for a key the script does not have.
  void Run() { EXPECT_THROW(InformationTables(t.program), ScriptEnded); }
  std::string Row(int row) const { return testing::Row(t.console, row); }

  TestProgram t;
};

TEST_F(InfoTablesTest, ShowsTheThirtySixEntriesInTwoColumns) {
  Install(StandardEntries());
  Run();
  std::string top = "┌", bottom = "└";
  for (int i = 0; i < 78; ++i) {
    top += "─";
    bottom += "─";
  }
  EXPECT_EQ(Row(1), top + "┐");
  EXPECT_EQ(Row(2), FrameRow(std::string(27, ' ') + "Information Tables", ""));
  EXPECT_EQ(Row(3), FrameRow("", ""));
  EXPECT_EQ(Row(4), FrameRow(" 1. Entry 1", "19. Entry 19"));
  EXPECT_EQ(Row(12), FrameRow(" 9. Entry 9", "27. Entry 27"));
  EXPECT_EQ(Row(21), FrameRow("18. Entry 18", "36. Entry 36"));
  EXPECT_EQ(Row(22), bottom + "┘");
  EXPECT_EQ(Row(23), "    Press E to edit, any other key to exit.");
  EXPECT_TRUE(t.recording.codes.empty());
}

// Lines of a file edited elsewhere that are longer than their column are
// shown cut at it, never over the frame or the row below, and saved whole.
TEST_F(InfoTablesTest, LongLinesAreCutAtTheirColumnAndKeptWhole) {
  std::vector<std::string> entries = StandardEntries();
  const std::string long_left(60, 'L');
  const std::string long_right(60, 'R');
  entries[0] = long_left;
  entries[18] = long_right;
  entries[17] = long_left;  // the last row of the left column
  entries[35] = long_right;
  Install(entries);
  Run();
  EXPECT_EQ(Row(4), FrameRow(" 1. " + long_left.substr(0, 35), "19. " + long_right.substr(0, 33)));
  EXPECT_EQ(Row(5), FrameRow(" 2. Entry 2", "20. Entry 20"));
  EXPECT_EQ(Row(21), FrameRow("18. " + long_left.substr(0, 35), "36. " + long_right.substr(0, 33)));
  EXPECT_EQ(Row(22).substr(0, 3), "└");

  // Another entry edited: the long ones go back to the file as they were.
  Type("E2");
  t.console.Type(Key::Char(kEnter));
  TypeLine("Second");
  TypeLine("E");
  Run();
  entries[1] = "Second";
  EXPECT_EQ(Bytes(), Lines(entries));
}

// Opened over another screen (the calculator's box ends on row 23), the
// frame covers rows 1-22 and the rest of the screen is not cleared.
TEST_F(InfoTablesTest, OpensOverTheCallersScreenWithoutClearingIt) {
  Install(StandardEntries());
  WriteAt(t.program, 1, 1, "Caller's first row");
  WriteAt(t.program, 23, 2, "\xC0\xC4\xC4\xC4\xC4");
  WriteAt(t.program, 24, 1, "row 24");
  Run();
  EXPECT_EQ(Row(1).rfind("┌─", 0), 0u);  // the frame, over the caller's row
  EXPECT_EQ(Row(23), " └──Press E to edit, any other key to exit.");
  EXPECT_EQ(Row(24), "row 24");
}

TEST_F(InfoTablesTest, AnyKeyButELeavesWithAClearScreen) {
  Install(StandardEntries());
  Type("x");
  InformationTables(t.program);
  EXPECT_EQ(t.console.Dump(), std::string(25, '\n'));
  EXPECT_EQ(Bytes(), Lines(StandardEntries()));
}

TEST_F(InfoTablesTest, TheEditFieldLiesOverTheEntry) {
  struct Case {
    const char* typed;
    int row;
    int col;
  };
  const Case cases[] = {
      {"1", 4, 5},    {"18", 21, 5}, {"19", 4, 45},
      {"36", 21, 45}, {"2.5", 5, 5},  // a fraction: the nearest entry, ties to even
      {"3.5", 7, 5}};
  Install(StandardEntries());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Type("e");
    if (std::string_view(c.typed).size() < 3) {
      TypeLine(c.typed);
    } else {
      Type(c.typed);
    }
    Run();
    EXPECT_EQ(Row(23).substr(0, 48), "    Edit which entry (1 - 36; enter E to exit)? ");
    const Settings& s = t.program.settings;
    EXPECT_EQ(testing::ColoursAt(t.console, c.row, c.col),
              (std::pair<int, int>{s.BackgroundColor, s.ForegroundColor}));  // the field bar
    EXPECT_EQ(t.console.screen().At(c.row, c.col + 1).ch, 4);                // its cursor
  }
}

TEST_F(InfoTablesTest, EditsGoToTheFileOnlyWhenTheEditorIsLeftWithE) {
  Install(StandardEntries());
  Type("E");
  TypeLine("0");  // out of range or no number: asked again
  TypeLine("37");
  TypeLine("x");
  TypeLine("5");
  TypeLine("Light beer: 2.5 to 3.5 %");
  TypeLine("36");
  TypeLine("Last line");
  TypeLine("7");
  TypeLine("");  // an empty edit keeps the entry
  TypeLine("e");
  Type("q");
  InformationTables(t.program);

  std::vector<std::string> expected = StandardEntries();
  expected[4] = "Light beer: 2.5 to 3.5 %";
  expected[35] = "Last line";
  EXPECT_EQ(Bytes(), Lines(expected));

  // The next visit reads the file again.
  Run();
  EXPECT_EQ(Row(8), FrameRow(" 5. Light beer: 2.5 to 3.5 %", "23. Entry 23"));
  EXPECT_EQ(Row(21), FrameRow("18. Entry 18", "36. Last line"));
  EXPECT_TRUE(t.recording.codes.empty());
}

TEST_F(InfoTablesTest, F1WhileEditingKeepsTheFile) {
  Install(StandardEntries());
  Type("E");
  TypeLine("5");
  TypeLine("Changed");
  t.console.Type(Key::Extended(scan::kF1));
  EXPECT_THROW(InformationTables(t.program), ReturnToMainMenu);
  EXPECT_EQ(Bytes(), Lines(StandardEntries()));
}

TEST_F(InfoTablesTest, AShortFileShowsItsEntriesAndIsWrittenWholeAgain) {
  Install({"First", "Second", "Third"});
  Run();
  EXPECT_EQ(Row(6), FrameRow(" 3. Third", "21. "));
  EXPECT_EQ(Row(7), FrameRow(" 4. ", "22. "));
  EXPECT_TRUE(t.recording.codes.empty());

  Type("E");
  TypeLine("E");
  Type("q");
  InformationTables(t.program);
  std::vector<std::string> whole(kInfoEntryCount);
  whole[0] = "First";
  whole[1] = "Second";
  whole[2] = "Third";
  EXPECT_EQ(Bytes(), Lines(whole));
}

TEST_F(InfoTablesTest, EntriesWithACommaOrALeadingBlankReadBackAsTyped) {
  Install(StandardEntries());
  Type("E");
  TypeLine("2");
  TypeLine("Beer, wine and spirits");
  TypeLine("3");
  TypeLine("  indented");
  TypeLine("E");
  Type("q");
  InformationTables(t.program);
  std::vector<std::string> written = StandardEntries();
  written[1] = "\"Beer, wine and spirits\"";
  written[2] = "\"  indented\"";
  EXPECT_EQ(Bytes(), Lines(written));

  Run();
  EXPECT_EQ(Row(5), FrameRow(" 2. Beer, wine and spirits", "20. Entry 20"));
  EXPECT_EQ(Row(6), FrameRow(" 3.   indented", "21. Entry 21"));
  EXPECT_EQ(Row(7), FrameRow(" 4. Entry 4", "22. Entry 22"));  // nothing shifted
}

TEST_F(InfoTablesTest, AFileIsReadItemByItem) {
  // Commas split a plain line; quotes keep one whole.
  Install({"\"Wine, red\"", "one,two", "  blanks first"});
  Run();
  EXPECT_EQ(Row(4), FrameRow(" 1. Wine, red", "19. "));
  EXPECT_EQ(Row(5), FrameRow(" 2. one", "20. "));
  EXPECT_EQ(Row(6), FrameRow(" 3. two", "21. "));
  EXPECT_EQ(Row(7), FrameRow(" 4. blanks first", "22. "));
}

TEST_F(InfoTablesTest, TextThatCannotBeKeptWholeIsRefused) {
  Install(StandardEntries());
  Type("E");
  TypeLine("4");
  TypeLine("say \"hi\", then go");
  Run();
  EXPECT_EQ(Row(24), "    Entry not changed: text holding a double quote cannot also hold a comma");
  EXPECT_EQ(Row(25), "    or begin with a blank or a double quote.  Press any key to continue.");
  EXPECT_EQ(t.console.beeps(), 1);

  Type("E");
  TypeLine("4");
  TypeLine("say \"hi\", then go");
  Type("x");  // the message goes
  TypeLine("4");
  TypeLine("\"quoted\"");
  Type("x");
  TypeLine("E");
  Type("q");
  InformationTables(t.program);
  EXPECT_EQ(Bytes(), Lines(StandardEntries()));
}

TEST_F(InfoTablesTest, AMissingFileIsReportedAndTheEntriesAreEmpty) {
  Run();
  EXPECT_EQ(t.recording.codes, std::vector<int>{kFileNotFound});
  EXPECT_EQ(Row(4), FrameRow(" 1. ", "19. "));
}

TEST_F(InfoTablesTest, ASaveThatFailsPartWayLeavesTheOldFile) {
  Install(StandardEntries());
  Type("E");
  TypeLine("1");
  TypeLine("Changed");
  TypeLine("E");
  Type("q");
  {
    testing::FileSizeLimit full(100);
    InformationTables(t.program);
  }
  EXPECT_EQ(t.recording.codes, std::vector<int>{kDiskFull});
  EXPECT_EQ(Bytes(), Lines(StandardEntries()));
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(t.dir.path()))
    ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace gavrol
