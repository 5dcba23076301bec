// gavrol-batch outcomes' analysis outputs: the table in SPSS holds the CSV
// table's values with its labels, the daily file keeps missing days
// missing, each client-visit gets its calendar and its report page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "batch/analysis_outputs.h"
#include "batch_support.h"
#include "support/picture_checks.h"
#include "support/readstat_reader.h"

namespace gavrol {
namespace {

using testing::Column;
using testing::Fields;
using ::testing::HasSubstr;
using testing::Lines;
using testing::RunBatchHere;
using testing::Study;

// Ten days a visit from Monday 3 January 2022. F-1 (a woman) at two visits,
// 4.5 US drinks (63 g, heavy) on the third day, the fifth day missing; U-2
// without sex, one visit, 2 drinks on the first day.
std::string Trial() {
  std::string text = "client_id,visit,date,drinks,sex,site\n";
  for (const std::string visit : {"base", "m3"}) {
    for (int day = 3; day <= 12; ++day) {
      const std::string drinks = day == 5 ? "4.5" : day == 7 ? "" : "0";
      text += "F-1," + visit + "," + (visit == "base" ? "2022-01-" : "2022-04-") +
              (day < 10 ? "0" : "") + std::to_string(day) + "," + drinks + ",F,A\n";
    }
  }
  for (int day = 3; day <= 12; ++day) {
    text += "U-2,base,2022-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "," +
            (day == 3 ? "2" : "0") + ",,B\n";
  }
  return text;
}

TEST(OutcomesAnalysisTest, TheSpssTableHoldsTheCsvTablesValuesAndLabels) {
  Study study;
  const std::string input = study.Write("trial.csv", Trial());
  const std::vector<std::string> common = {"outcomes",       input,      "--input-unit", "US14",
                                           "--report-units", "US14,UK8", "--keep",       "site"};
  std::vector<std::string> csv_args = common, sav_args = common;
  csv_args.insert(csv_args.end(), {"-o", study.File("o.csv")});
  sav_args.insert(sav_args.end(), {"-o", study.File("o.sav"), "--format", "sav"});
  ASSERT_EQ(RunBatchHere(csv_args).status, 0);
  const auto run = RunBatchHere(sav_args);
  ASSERT_EQ(run.status, 0) << run.err;

  const std::vector<std::string> lines = Lines(study.Read("o.csv"));
  ASSERT_EQ(lines.size(), 4u);  // three client-visits
  const std::vector<std::string> header = Fields(lines[0]);
  const testing::StatFile read = testing::ReadStatisticsFile(study.File("o.sav"), false);
  ASSERT_EQ(read.error, READSTAT_OK);
  ASSERT_EQ(read.variables.size(), header.size());
  ASSERT_EQ(read.rows.size(), 3u);
  for (std::size_t row = 0; row < 3; ++row) {
    const std::vector<std::string> expected = Fields(lines[row + 1]);
    for (std::size_t c = 0; c < header.size(); ++c) {
      SCOPED_TRACE(header[c]);
      EXPECT_EQ(read.variables[c].name, header[c]);
      const testing::ReadValue& v = read.rows[row][c];
      if (read.variables[c].type == READSTAT_TYPE_STRING) {
        EXPECT_EQ(v.text, expected[c]);
      } else if (expected[c] == "NA") {
        EXPECT_TRUE(v.missing);
      } else {
        EXPECT_FALSE(v.missing);
        EXPECT_EQ(v.number, std::stod(expected[c]));
      }
    }
  }
  // U-2 has no sex: its WHO level is NA, system-missing, not 0.
  EXPECT_EQ(Column(study.Read("o.csv"), 3, "who_level"), "NA");
  const int who = read.Index("who_level");
  ASSERT_GE(who, 0);
  EXPECT_TRUE(read.rows[2][static_cast<std::size_t>(who)].missing);
  EXPECT_EQ(read.value_labels.at(read.variables[static_cast<std::size_t>(who)].label_set).at("4"),
            "very high");
  EXPECT_THAT(read.variables[static_cast<std::size_t>(read.Index("ddd_UK8"))].label,
              HasSubstr("drinks of UK8"));

  // The codebook beside the table names every column.
  const std::string codebook = study.Read("o.sav.codebook.md");
  for (const std::string& name : header) EXPECT_THAT(codebook, HasSubstr("| " + name + " | "));
  EXPECT_THAT(codebook, HasSubstr("- input unit: US14"));
  // Its rows are client-visits, as the table's are (F-1 has two).
  EXPECT_THAT(codebook, HasSubstr("The results: one row per client and visit."));
}

TEST(OutcomesAnalysisTest, BlocksAndChangeFollowTheFormat) {
  Study study;
  const std::string input = study.Write("trial.csv", Trial());
  const auto csv =
      RunBatchHere({"outcomes", input, "--input-unit", "US14", "-o", study.File("o.csv"),
                    "--blocks", study.File("b.csv"), "--change", study.File("c.csv")});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const auto dta = RunBatchHere({"outcomes", input, "--input-unit", "US14", "--format", "dta", "-o",
                                 study.File("o.dta"), "--blocks", study.File("b.dta"), "--change",
                                 study.File("c.dta")});
  ASSERT_EQ(dta.status, 0) << dta.err;
  for (const std::string name : {"b", "c"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> lines = Lines(study.Read(name + ".csv"));
    const testing::StatFile read = testing::ReadStatisticsFile(study.File(name + ".dta"), true);
    ASSERT_EQ(read.error, READSTAT_OK);
    ASSERT_EQ(read.rows.size(), lines.size() - 1);
    const std::vector<std::string> header = Fields(lines[0]);
    ASSERT_EQ(read.variables.size(), header.size());
    const std::vector<std::string> first = Fields(lines[1]);
    for (std::size_t c = 0; c < header.size(); ++c) {
      const testing::ReadValue& v = read.rows[0][c];
      if (read.variables[c].type == READSTAT_TYPE_STRING) {
        EXPECT_EQ(v.text, first[c]) << header[c];
      } else if (first[c] == "NA") {
        EXPECT_TRUE(v.missing) << header[c];
      } else {
        EXPECT_EQ(v.number, std::stod(first[c])) << header[c];
      }
    }
  }
  // The codebook describes the two tables as well.
  const std::string codebook = study.Read("o.dta.codebook.md");
  EXPECT_THAT(codebook, HasSubstr("## " + study.File("b.dta")));
  EXPECT_THAT(codebook, HasSubstr("| two_level_reduction | integer |"));
  // The change columns are described as the measures are: their units (the
  // drink change in the input unit), what they are, and the flag's labels.
  EXPECT_THAT(codebook, HasSubstr("| pda_change | number | percentage points | The later "
                                  "visit's pda minus the first visit's."));
  EXPECT_THAT(codebook, HasSubstr("| ddd_change | number | drinks of US14 |"));
  const testing::StatFile change = testing::ReadStatisticsFile(study.File("c.dta"), true);
  ASSERT_EQ(change.error, READSTAT_OK);
  const int flag = change.Index("two_level_reduction");
  ASSERT_GE(flag, 0);
  const testing::ReadVariable& reduction = change.variables[static_cast<std::size_t>(flag)];
  EXPECT_EQ(reduction.label, "WHO risk level fell by 2 or more");
  ASSERT_EQ(change.value_labels.count(reduction.label_set), 1u);
  EXPECT_EQ(change.value_labels.at(reduction.label_set).at("1"), "yes");
}

TEST(OutcomesAnalysisTest, TheDailyFileKeepsMissingDaysMissing) {
  Study study;
  const std::string input = study.Write("trial.csv", Trial());
  const auto run =
      RunBatchHere({"outcomes", input, "--input-unit", "US14", "--report-units", "US14,g", "-o",
                    study.File("o.csv"), "--daily", study.File("d.csv")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string daily = study.Read("d.csv");
  const std::vector<std::string> lines = Lines(daily);
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0], "client_id,visit,date,day,known,drinks_US14,drinks_g,grams,heavy");
  EXPECT_EQ(lines[3], "F-1,base,2022-01-05,3,1,4.5,63,63,1");
  EXPECT_EQ(lines[5], "F-1,base,2022-01-07,5,0,NA,NA,NA,NA");
  EXPECT_EQ(lines[11], "F-1,m3,2022-04-03,1,1,0,0,0,0");
  EXPECT_EQ(lines[21], "U-2,base,2022-01-03,1,1,2,28,28,NA");
}

// A "/" in a visit or in an ID refuses the client when its picture is to
// be drawn, and the message names the column that holds it.
TEST(OutcomesAnalysisTest, TheRefusalOfAPictureNameBlamesItsColumn) {
  Study study;
  const std::string input = study.Write(
      "trial.csv",
      "client_id,visit,date,drinks\nA,wk/12,2026-01-01,1\nB/2,1,2026-01-01,1\nC,1,2026-01-01,0\n");
  const auto run =
      RunBatchHere({"outcomes", input, "--input-unit", "US14", "-o", study.File("o.csv"), "--plots",
                    study.File("plots"), "--keep-going"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("client A (line 2): visit: wk/12 cannot name the client's "
                                 "picture or report file (A_wk/12)"));
  EXPECT_THAT(run.err, HasSubstr("client B/2 (line 3): client_id: B/2 cannot name"));
  EXPECT_TRUE(study.Exists("plots/C_1.png"));
}

TEST(OutcomesAnalysisTest, EachClientVisitHasItsCalendarAndItsPage) {
  Study study;
  const std::string input = study.Write("trial.csv", Trial());
  const auto run = RunBatchHere({"outcomes", input, "--input-unit", "US14", "-o",
                                 study.File("o.csv"), "--plots", study.File("plots")});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"F-1_base", "F-1_m3", "U-2_base", "study"}) {
    EXPECT_TRUE(study.Exists(std::string("plots/") + name + ".svg")) << name;
    EXPECT_TRUE(study.Exists(std::string("plots/") + name + ".png")) << name;
  }
  // The heavy day (the third, a Wednesday) marked; the missing day (the
  // fifth) hatched, with no mark.
  charts::Calendar calendar;
  calendar.days.resize(10);
  const batch::PictureSize size = batch::CalendarPictureSize(calendar);
  const charts::CalendarLayout layout = charts::LayOutCalendar(
      calendar, {0, 0, static_cast<double>(size.width), static_cast<double>(size.height)});
  const testing::Pixels png(study.Read("plots/F-1_base.png"));
  ASSERT_TRUE(png.ok());
  const auto centre = [&](int day) {
    const charts::Box b = layout.Cell(day);
    return png.At(b.x + b.width / 2, b.y + b.height / 2);
  };
  EXPECT_EQ(centre(2), charts::kHeavyMarkColour);
  EXPECT_NE(centre(4), charts::kHeavyMarkColour);
  EXPECT_EQ(centre(0), (charts::Rgb{255, 255, 255}));  // a known day of no drink

  if (!testing::HaveProgram("pdfinfo") || !testing::HaveProgram("pdftotext")) {
    GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext) is not installed";
  }
  const auto report = RunBatchHere({"report", "outcomes", input, "--input-unit", "US14", "--out",
                                    study.File("rep"), "--one-file"});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(testing::PdfPages(study.File("rep/report.pdf")), 3);
  const std::string text = testing::PdfText(study.File("rep/report.pdf"));
  EXPECT_THAT(text, HasSubstr("Client report: F-1_m3"));
  EXPECT_THAT(text, ::testing::ContainsRegex("Percent days abstinent +" +
                                             Column(study.Read("o.csv"), 1, "pda") + " %"));
  EXPECT_THAT(text, ::testing::ContainsRegex("WHO risk drinking level +NA"));  // U-2, no sex
  EXPECT_FALSE(study.Exists("rep/o.csv"));
}

}  // namespace
}  // namespace gavrol
