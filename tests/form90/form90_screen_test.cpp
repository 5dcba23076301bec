#include "form90/form90_screen.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "form90/calendar.h"
#include "form90/form90_record.h"
#include "form90/summary_sheet.h"
#include "golden.h"
#include "screen_support.h"
#include "support/app_program.h"
#include "support/test_program.h"

namespace gavrol {
namespace {

using testing::AppProgram;
using testing::Cells;
using testing::From;
using testing::Joined;
using testing::ReadFile;
using testing::SameText;

float NoCalculator(Program&) { return 0; }

// The real error screen, so that a refused file name shows its box.
class Form90ScreenTest : public ::testing::Test {
 protected:
  void Run() { EXPECT_THROW(Form90Screen(app.program, data, NoCalculator), ScriptEnded); }
  std::filesystem::path SystemDir() const { return app.t.dir.path(); }
  void TypePeriod(const char* begin, const char* final) {
    app.console.Type(std::string("B") + begin + "\r");
    app.console.Type(std::string("F") + final + "\r");
  }

  AppProgram app;
  MemoryConsole& console = app.console;
  Form90Data data;
};

TEST_F(Form90ScreenTest, FirstVisit) {
  Run();
  EXPECT_EQ(data.begin_day, 1);
  EXPECT_EQ(data.final_day, 1);
  EXPECT_EQ(From(console, 3, 10), "│         Form 90        │");
  EXPECT_EQ(From(console, 5, 10), "│Name                   :│");
  EXPECT_EQ(From(console, 7, 10), "│Begin date (mm-dd-yyyy):│ Tuesday January 1, 1901");
  EXPECT_EQ(From(console, 8, 10), "│Final date (mm-dd-yyyy):│ Tuesday January 1, 1901");
  EXPECT_EQ(From(console, 12, 10), "│Exit                    │");
}

TEST_F(Form90ScreenTest, ThePeriodMustBeTenTo180Days) {
  struct Case {
    const char* begin;
    const char* final;
    bool accepted;
  };
  const Case cases[] = {
      {"01-01-1901", "01-01-1901", false}, {"01-01-1991", "01-10-1991", false},
      {"01-01-1991", "01-11-1991", true},  {"01-01-1991", "06-30-1991", true},
      {"01-01-1991", "07-01-1991", false}, {"02-01-1991", "01-01-1991", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.begin) + " " + c.final);
    AppProgram fresh;
    Form90Data d;
    fresh.console.Type(std::string("B") + c.begin + "\r");
    fresh.console.Type(std::string("F") + c.final + "\r");
    fresh.console.Type("I");
    EXPECT_THROW(Form90Screen(fresh.program, d, NoCalculator), ScriptEnded);
    if (c.accepted) {
      EXPECT_EQ(From(fresh.console, 3, 10), "│  Input Drink Info   │");
    } else {
      EXPECT_EQ(fresh.console.beeps(), 1);
      EXPECT_EQ(From(fresh.console, 23, 1),
                "Insufficient or incorrect data provided.  Press any key to continue.");
    }
  }
}

TEST_F(Form90ScreenTest, ClientAndDatesAreKeptForTheRun) {
  console.Type("NJane Roe\r");
  console.Type("C0123456789");  // the field ends itself at ten characters
  TypePeriod("01-01-1991", "04-01-1991");
  console.Type("E");
  Form90Screen(app.program, data, NoCalculator);
  EXPECT_EQ(data.client_name, "Jane Roe");
  EXPECT_EQ(data.client_id, "0123456789");
  EXPECT_EQ(data.begin_day, DayNumberOf(1, 1, 91));
  EXPECT_EQ(data.final_day, DayNumberOf(4, 1, 91));

  console.Type("N\r");  // empty: kept
  Run();
  EXPECT_EQ(data.client_name, "Jane Roe");
  EXPECT_EQ(From(console, 5, 37), "Jane Roe");
  EXPECT_EQ(From(console, 6, 37), "0123456789");
  EXPECT_EQ(From(console, 7, 37), "Tuesday January 1, 1991");
  EXPECT_EQ(From(console, 8, 37), "Monday April 1, 1991");
  // The light bar stays on the item last chosen while the screen is open.
  EXPECT_EQ(app.t.console.screen().At(5, 11).bg, app.program.settings.ForegroundColor);
}

// A text that is no date is said to be so and changes nothing; separators
// are never looked at.
TEST_F(Form90ScreenTest, ADateTheCalendarHasNotIsRefusedAndTheDateKept) {
  const char* refused[] = {"02-30-1991", "13-01-2024", "1-5-1991", "00-10-1991", "01-32-1991",
                           "01-15-1900", "01-15-2100", "ab-cd-efgh"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    AppProgram fresh;
    Form90Data d;
    fresh.console.Type("B01-01-1991\rF04-01-1991\r");
    fresh.console.Type(std::string("F") + text + "\r");
    EXPECT_THROW(Form90Screen(fresh.program, d, NoCalculator), ScriptEnded);
    EXPECT_EQ(fresh.console.beeps(), 1);
    EXPECT_EQ(testing::Row(fresh.console, 23),
              "Date not understood: type it as mm-dd-yyyy, e.g. 03-15-1992.  Press any key.");
    fresh.console.Type(" ");
    EXPECT_THROW(Form90Screen(fresh.program, d, NoCalculator), ScriptEnded);
    EXPECT_EQ(From(fresh.console, 8, 37), "Monday April 1, 1991");
    EXPECT_EQ(testing::Row(fresh.console, 23), "");
  }
  // Read by position: any separators, and the year from the last four.
  for (const char* text : {"01/15/2000", "01.15.2000", "01-15-2000"}) {
    SCOPED_TRACE(text);
    AppProgram fresh;
    Form90Data d;
    fresh.console.Type(std::string("F") + text + "\r");
    EXPECT_THROW(Form90Screen(fresh.program, d, NoCalculator), ScriptEnded);
    EXPECT_EQ(fresh.console.beeps(), 0);
    EXPECT_EQ(From(fresh.console, 8, 37), "Saturday January 15, 2000");
  }
}

// A short period typed as a user would, then the sheet to a file and two
// records to match.f90.
TEST_F(Form90ScreenTest, EntrySheetAndRecords) {
  console.Type("NA Client\r");
  console.Type("CZ-17\r");
  TypePeriod("03-01-1992", "03-15-1992");
  console.Type("I");
  console.Type("P85\r");
  console.Type("I");
  console.Type("1.5\r\r3\rx\rx\r6.25\r");  // 1.5, skip a day, 3, back to the skipped day
  console.Type("s\r-2\rq\r");              // a week ahead from the fourth day
  console.Type("E");
  console.Type("O");
  console.Type("D");
  console.Type("sheet.txt\r");
  console.Type("E");
  console.Type("A");
  console.Type("D");
  console.Type("A");
  console.Type("D");
  Run();

  EXPECT_EQ(data.daily_secs[1], 1.5f);
  EXPECT_EQ(data.daily_secs[2], 6.25f);
  EXPECT_EQ(data.daily_secs[3], 3);
  EXPECT_EQ(data.daily_secs[10], -2);
  EXPECT_EQ(data.peak_bac, 85);
  EXPECT_EQ(data.analysed_days, 14);
  EXPECT_EQ(data.window_offset, -1);
  EXPECT_EQ(data.summary[2], 8.75f);
  EXPECT_EQ(data.summary[4], 10);

  EXPECT_TRUE(SameText(ReadFile(SystemDir() / "sheet.txt"), Joined(SummarySheetLines(data))));
  const std::string record = Joined(Form90RecordLines(data));
  const std::string file = ReadFile(SystemDir() / "match.f90");
  EXPECT_TRUE(SameText(file, record + record));
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 36);
  EXPECT_EQ(file.substr(0, 48), "Z-17        03011992 03151992 00000000 00000000 ");
  EXPECT_FALSE(std::filesystem::exists(SystemDir() / "FORM90.OUT"));
  EXPECT_EQ(From(console, 3, 10), "│         Form 90        │");
}

TEST_F(Form90ScreenTest, SummaryShowsItsMessagesAndItsMenu) {
  TypePeriod("01-01-1991", "02-01-1991");
  console.Type("O");
  Run();
  EXPECT_EQ(From(console, 4, 10), "│    Destination   │");
  EXPECT_EQ(From(console, 6, 10), "│Printer           │");
  EXPECT_EQ(From(console, 8, 10), "│Exit              │");
  EXPECT_EQ(data.analysed_days, 31);
  EXPECT_EQ(data.summary[1], 31);
}

TEST_F(Form90ScreenTest, ARefusedSheetNameWritesNothingAndThePrinterStillWorks) {
  TypePeriod("01-01-1991", "02-01-1991");
  console.Type("O");
  console.Type("D");
  console.Type("bad?name\r");
  console.Type(" ");  // the invalid-filename box waits for a key
  console.Type("P");
  Run();
  EXPECT_TRUE(std::filesystem::is_empty(SystemDir()));
  ASSERT_EQ(app.t.printer.jobs.size(), 1u);
  EXPECT_TRUE(SameText(app.t.printer.jobs[0], Joined(SummarySheetLines(data))));
  // The destination menu is back.
  EXPECT_EQ(From(console, 6, 10), "│Printer           │");
}

TEST_F(Form90ScreenTest, ARefusedRecordNameWritesNothing) {
  console.Type("A");
  console.Type("O");
  console.Type("bad?name\r");
  Run();
  EXPECT_EQ(Cells(console, 7, 7, 52), "Invalid filename.  Filenames must be accepatable DOS");
  console.Type(" ");
  EXPECT_THROW(Form90Screen(app.program, data, NoCalculator), ScriptEnded);
  EXPECT_EQ(app.program.bad_file_name_marker, "X");
  EXPECT_TRUE(std::filesystem::is_empty(SystemDir()));
  EXPECT_EQ(From(console, 3, 10), "│         Form 90        │");
}

TEST_F(Form90ScreenTest, RecordsToANamedFileAppend) {
  testing::WriteFile(SystemDir() / "clients.f90", "earlier\r\n");
  console.Type("A");
  console.Type("O");
  console.Type("clients.f90\r");
  Run();
  const std::string file = ReadFile(SystemDir() / "clients.f90");
  EXPECT_TRUE(SameText(file, "earlier\r\n" + Joined(Form90RecordLines(data))));
  // Written before any summary: zeros, the window dates from offset 0.
  EXPECT_EQ(file.substr(9, 48), "            01011901 01011901 01011901 04011901 ");
}

TEST_F(Form90ScreenTest, ExitFromTheRecordMenuWritesNothing) {
  console.Type("A");
  console.Type("E");
  Run();
  EXPECT_TRUE(std::filesystem::is_empty(SystemDir()));
}

// A record written after the client's data changed since the last summary
// would carry the statistics of other data: the screen says what changed and
// writes only when told to.
TEST(Form90RecordAfterChangesTest, AskedBeforeCarryingEarlierStatistics) {
  struct Case {
    const char* what;
    std::string change;  // typed on the Form 90 menu after the summary
    const char* named;
  };
  const Case cases[] = {
      {"another client", "CB-2\r", "the ID"},
      {"other dates", "B03-02-1992\r", "the dates"},
      {"another day", "II\r7\rq\rE", "the days"},
      {"all three", "CB-2\rF03-30-1992\rII\r7\rq\rE", "the ID, the dates, the days"},
  };
  for (const Case& c : cases) {
    for (const char* answer : {"n", "y"}) {
      SCOPED_TRACE(std::string(c.what) + ", answered " + answer);
      AppProgram app;
      Form90Data data;
      app.console.Type("CA-1\rB03-01-1992\rF03-20-1992\r");
      app.console.Type("II2\r3\rq\rE");  // two days of drinks
      app.console.Type("OE");              // the summary, to no destination
      app.console.Type(c.change);
      app.console.Type("A");
      EXPECT_THROW(Form90Screen(app.program, data, NoCalculator), ScriptEnded);
      EXPECT_EQ(testing::Row(app.console, 15),
                std::string("         Changed since the last Output summary: ") + c.named + ".");
      EXPECT_EQ(testing::Row(app.console, 17), "         Write it anyway (Y/N)?  ♦");
      const SummaryStats earlier = data.summary;
      app.console.Type("A");
      app.console.Type(answer);
      app.console.Type("D");
      EXPECT_THROW(Form90Screen(app.program, data, NoCalculator), ScriptEnded);
      const auto records = app.t.dir.path() / "match.f90";
      if (std::string(answer) == "n") {
        EXPECT_FALSE(std::filesystem::exists(records));
      } else {
        EXPECT_TRUE(SameText(ReadFile(records), Joined(Form90RecordLines(data))));
        EXPECT_EQ(data.summary, earlier);
      }
    }
  }
}

TEST(Form90RecordAfterChangesTest, NoQuestionWhenNothingChanged) {
  AppProgram app;
  Form90Data data;
  app.console.Type("CA-1\rB03-01-1992\rF03-20-1992\rOE");
  app.console.Type("CA-1\r");  // the same ID typed again
  app.console.Type("AD");
  EXPECT_THROW(Form90Screen(app.program, data, NoCalculator), ScriptEnded);
  EXPECT_TRUE(std::filesystem::exists(app.t.dir.path() / "match.f90"));
  EXPECT_EQ(app.console.beeps(), 0);
}

}  // namespace
}  // namespace gavrol
