// gavrol-batch's analysis outputs: the table in every format holds the CSV
// table's values, the daily file, the codebook beside them, the pictures
// held against the numbers they draw, and the client reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "batch/analysis_outputs.h"
#include "batch_support.h"
#include "export/codebook.h"
#include "support/picture_checks.h"
#include "support/readstat_reader.h"

namespace gavrol {
namespace {

using testing::Column;
using testing::Fields;
using ::testing::HasSubstr;
using testing::Lines;
using ::testing::Not;
using testing::RunBatchHere;
using testing::Study;

// Three clients of 30 days from Wednesday 3 March 2021: a woman, a man, and
// one without sex. The man's day 4 (a Saturday) holds 8 SDUs (93 g, heavy
// for him); the third client's name needs quoting.
std::string Form90Study() {
  std::string text = "client_id,begin_date,final_date,date,sdus,peak_bac,sex\n";
  const struct {
    const char* id;
    const char* sex;
  } clients[] = {{"AB-1", "F"}, {"AB-2", "M"}, {"\"AB,3\"", ""}};
  for (const auto& c : clients) {
    for (int day = 0; day < 30; ++day) {
      const double sdus = day == 3 ? 8 : day % 5 == 0 ? 2.5 : day % 7 == 0 ? 5 : 0;
      char date[16];
      std::snprintf(date, sizeof date, "%02d-%02d-2021", day < 29 ? 3 : 4, day < 29 ? day + 3 : 1);
      text += std::string(c.id) + ",03-03-2021,04-02-2021," + date + "," +
              exporting::DecimalText(sdus) + "," + (day == 0 ? "120" : "") + "," + c.sex + "\n";
    }
  }
  return text;
}

std::string WeeklyStudy() {
  return "client_id,name,gender,weight,begin_day,weekday,time,sdus\n"
         "W1,Ann,F,140,Monday,Friday,9:00 pm,2\n"
         "W1,,,,,Friday,10:30 pm,1.5\n"
         "W1,,,,,Saturday,8:00 pm,3\n"
         "W2,Bob,M,180,Wednesday,Saturday,11:00 pm,4\n";
}

// The CSV table's fields of data row `row`, quoted fields read.
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

TEST(AnalysisBatchTest, EveryFormatHoldsTheCsvTablesValues) {
  Study study;
  const std::string input = study.Write("days.csv", Form90Study());
  const auto csv = RunBatchHere({"--setup", study.Setup(), "form90", input, "--missing-days-zero",
                                 "-o", study.File("table.csv")});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::vector<std::string> lines = Lines(study.Read("table.csv"));
  ASSERT_EQ(lines.size(), 4u);
  const std::vector<std::string> header = Fields(lines[0]);

  for (const std::string format : {"sav", "dta", "jsonl"}) {
    SCOPED_TRACE(format);
    const std::string file = study.File("table." + format);
    const auto run = RunBatchHere({"--setup", study.Setup(), "form90", input, "--missing-days-zero",
                                   "--format", format, "-o", file});
    ASSERT_EQ(run.status, 0) << run.err;
    for (std::size_t row = 1; row < lines.size(); ++row) {
      const std::vector<std::string> expected = CsvFields(lines[row]);
      ASSERT_EQ(expected.size(), header.size());
      if (format == "jsonl") {
        const nlohmann::json json =
            nlohmann::json::parse(Lines(study.Read("table.jsonl"))[row - 1]);
        ASSERT_EQ(json.size(), header.size());
        for (std::size_t c = 0; c < header.size(); ++c) {
          const nlohmann::json& v = json.at(header[c]);
          if (expected[c].empty()) {
            EXPECT_TRUE(v.is_null() || v == "") << header[c];
          } else if (v.is_number()) {
            EXPECT_EQ(v.get<double>(), std::stod(expected[c])) << header[c];
          } else {
            EXPECT_EQ(v, expected[c]) << header[c];
          }
        }
        continue;
      }
      const testing::StatFile read = testing::ReadStatisticsFile(file, format == "dta");
      ASSERT_EQ(read.error, READSTAT_OK);
      ASSERT_EQ(read.variables.size(), header.size());
      ASSERT_EQ(read.rows.size(), lines.size() - 1);
      for (std::size_t c = 0; c < header.size(); ++c) {
        EXPECT_EQ(read.variables[c].name, header[c]);
        const testing::ReadValue& v = read.rows[row - 1][c];
        if (read.variables[c].type == READSTAT_TYPE_STRING) {
          EXPECT_EQ(v.text, expected[c]) << header[c];
        } else if (expected[c].empty()) {
          EXPECT_TRUE(v.missing) << header[c];  // peak_bac not given: system-missing
        } else {
          EXPECT_EQ(v.number, std::stod(expected[c])) << header[c];
        }
      }
    }
  }
}

TEST(AnalysisBatchTest, TheWeeklyTableInSpssWithItsUnitsAndTheGenderLabelled) {
  Study study;
  const std::string input = study.Write("week.csv", WeeklyStudy());
  ASSERT_EQ(
      RunBatchHere({"--setup", study.Setup(), "weekly", input, "-o", study.File("w.csv")}).status,
      0);
  const auto run = RunBatchHere(
      {"--setup", study.Setup(), "weekly", input, "--format", "sav", "-o", study.File("w.sav")});
  ASSERT_EQ(run.status, 0) << run.err;
  const testing::StatFile read = testing::ReadStatisticsFile(study.File("w.sav"), false);
  ASSERT_EQ(read.error, READSTAT_OK);
  const std::string table = study.Read("w.csv");
  ASSERT_EQ(read.variables.size(), Fields(Lines(table)[0]).size());
  const auto variable = [&](const std::string& name) {
    const int i = read.Index(name);
    EXPECT_GE(i, 0) << name;
    return static_cast<std::size_t>(std::max(i, 0));
  };
  EXPECT_EQ(read.value_labels.at(read.variables[variable("gender")].label_set).at("M"), "male");
  EXPECT_EQ(read.variables[variable("week_max_bac")].label, "Weekly maximum BAC (mg%)");
  EXPECT_EQ(read.variables[variable("weight")].label, "Body weight (pounds)");
  EXPECT_EQ(read.rows.at(1)[variable("week_max_time")].text, Column(table, 2, "week_max_time"));
  EXPECT_EQ(read.rows.at(0)[variable("bac_hour_119")].number,
            std::stod(Column(table, 1, "bac_hour_119")));
}

TEST(AnalysisBatchTest, TheDailyFileInStataWithLabelsAndNa) {
  Study study;
  const std::string input = study.Write("days.csv", Form90Study());
  const auto run = RunBatchHere({"--setup", study.Setup(), "form90", input, "--format", "dta", "-o",
                                 study.File("t.dta"), "--daily", study.File("d.dta")});
  ASSERT_EQ(run.status, 0) << run.err;
  const testing::StatFile read = testing::ReadStatisticsFile(study.File("d.dta"), true);
  ASSERT_EQ(read.error, READSTAT_OK);
  ASSERT_EQ(read.rows.size(), 90u);  // 3 clients x 30 analysed days
  const int date = read.Index("date"), grams = read.Index("grams"), heavy = read.Index("heavy"),
            drinks = read.Index("drinks_legacy_U"), known = read.Index("known");
  ASSERT_GE(std::min({date, grams, heavy, drinks, known}), 0);
  const auto at = [&](std::size_t row, int column) {
    return read.rows[row][static_cast<std::size_t>(column)];
  };
  EXPECT_EQ(at(0, date).text, "2021-03-03");
  EXPECT_EQ(at(29, date).text, "2021-04-01");
  EXPECT_EQ(at(0, drinks).number, 2.5);
  // 8 of the screens' US drinks of half a fluid ounce of ethanol.
  EXPECT_NEAR(at(3, grams).number, 8 * 0.5 * 29.5735295625 * 0.789, 1e-5);
  EXPECT_EQ(at(3, heavy).number, 1);   // 93 g: heavy for a woman (56 g)
  EXPECT_EQ(at(33, heavy).number, 1);  // and for a man (70 g)
  EXPECT_EQ(at(30, heavy).number, 0);  // 2.5 drinks, 29 g
  EXPECT_TRUE(at(63, heavy).missing);  // no sex: no heavy day, NA and not 0
  EXPECT_EQ(read.value_labels.at(read.variables[static_cast<std::size_t>(known)].label_set).at("1"),
            "yes");
  EXPECT_THAT(read.variables[static_cast<std::size_t>(grams)].label, HasSubstr("(g)"));
}

TEST(AnalysisBatchTest, TheCodebookDescribesEveryColumnAndTheRun) {
  Study study;
  const std::string input = study.Write("days.csv", Form90Study());
  const auto run = RunBatchHere({"--setup", study.Setup(), "form90", input, "-o",
                                 study.File("table.csv"), "--daily", study.File("daily.csv")});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(study.Exists("table.csv.codebook.md"));
  const std::string codebook = study.Read("table.csv.codebook.md");
  for (const std::string file : {"table.csv", "daily.csv"}) {
    for (const std::string& name : Fields(Lines(study.Read(file))[0])) {
      EXPECT_THAT(codebook, HasSubstr("| " + name + " | ")) << file;
    }
  }
  EXPECT_THAT(codebook, HasSubstr("- input SHA-256: " + exporting::FileSha256(input) + "\n"));
  EXPECT_THAT(codebook, HasSubstr("- program: gavrol-batch 2.01"));
  EXPECT_THAT(codebook, HasSubstr("- drink definition: legacy_U"));
  EXPECT_THAT(codebook, HasSubstr("--daily"));
  EXPECT_THAT(codebook, HasSubstr("- time of the run (UTC): 20"));

  // --codebook puts it elsewhere; without -o and --codebook there is none.
  const auto elsewhere = RunBatchHere({"--setup", study.Setup(), "form90", input, "-o",
                                       study.File("t2.csv"), "--codebook", study.File("cb.md")});
  ASSERT_EQ(elsewhere.status, 0);
  EXPECT_TRUE(study.Exists("cb.md"));
  EXPECT_FALSE(study.Exists("t2.csv.codebook.md"));
  // The table on standard output: the codebook goes beside the daily file.
  const auto daily_only =
      RunBatchHere({"--setup", study.Setup(), "form90", input, "--daily", study.File("d2.csv")});
  ASSERT_EQ(daily_only.status, 0);
  EXPECT_THAT(study.Read("d2.csv.codebook.md"), HasSubstr("(standard output)"));
}

TEST(AnalysisBatchTest, AStoppedRunLeavesNoDailyFileNoPicturesOfItNoCodebook) {
  Study study;
  const std::string input =
      study.Write("days.csv", Form90Study() + "AB-9,03-03-2021,04-02-2021,03-03-2021,-1,,\n");
  const auto run =
      RunBatchHere({"--setup", study.Setup(), "form90", input, "-o", study.File("t.csv"), "--daily",
                    study.File("d.csv"), "--format", "sav"});
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(study.Exists("t.csv"));
  EXPECT_FALSE(study.Exists("d.csv"));
  EXPECT_FALSE(study.Exists("t.csv.codebook.md"));
  EXPECT_FALSE(study.Exists("d.csv.new"));
}

TEST(AnalysisBatchTest, NoAnalysisFileReplacesTheStudyFile) {
  for (const std::string option : {"--daily", "--codebook"}) {
    SCOPED_TRACE(option);
    Study study;
    const std::string text = Form90Study();
    const std::string input = study.Write("days.csv", text);
    const auto run = RunBatchHere({"--setup", study.Setup(), "form90", input, "-o",
                                   study.File("t.csv"), option, input});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr(option + " " + input + " names the study file"));
    EXPECT_EQ(study.Read("days.csv"), text);
    EXPECT_FALSE(study.Exists("t.csv"));
  }
}

TEST(AnalysisBatchTest, TheWeeklyPictureIsTheTablesProfile) {
  Study study;
  const std::string input = study.Write("week.csv", WeeklyStudy());
  const auto run =
      RunBatchHere({"--setup", study.Setup(), "weekly", input, "-o", study.File("t.csv"), "--plots",
                    study.File("plots"), "--daily", study.File("hours.csv")});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"W1.svg", "W1.png", "W2.svg", "W2.png", "study.svg", "study.png"}) {
    EXPECT_TRUE(study.Exists(std::string("plots/") + name)) << name;
  }
  const std::string table = study.Read("t.csv");
  const std::vector<std::string> hours = Lines(study.Read("hours.csv"));
  ASSERT_EQ(hours.size(), 1 + 2 * 168u);
  for (std::size_t client = 1; client <= 2; ++client) {
    charts::WeekProfile profile;
    for (int h = 0; h < 168; ++h) {
      const std::string value = Column(table, client, "bac_hour_" + std::to_string(h));
      profile.bac.push_back(std::stod(value));
      // The hourly file holds the same values.
      EXPECT_EQ(Fields(hours[(client - 1) * 168 + static_cast<std::size_t>(h) + 1]).back(), value);
    }
    const std::string id = client == 1 ? "W1" : "W2";
    const std::string svg = study.Read("plots/" + id + ".svg");
    std::vector<testing::Point> curve;
    for (const auto& path : testing::StrokedPaths(svg, charts::kCurveColour)) {
      if (path.size() > curve.size()) curve = path;
    }
    const batch::PictureSize size = batch::ProfilePictureSize();
    const charts::ProfileLayout layout = charts::LayOutProfile(
        profile, {0, 0, static_cast<double>(size.width), static_cast<double>(size.height)});
    EXPECT_TRUE(testing::CurveIsProfile(curve, layout, profile.bac)) << id;
    EXPECT_GT(*std::max_element(profile.bac.begin(), profile.bac.end()), 0);
  }
}

TEST(AnalysisBatchTest, TheCalendarMarksTheHeavyDayWhereTheDailyFileHasIt) {
  Study study;
  const std::string input = study.Write("days.csv", Form90Study());
  const auto run =
      RunBatchHere({"--setup", study.Setup(), "form90", input, "--plots", study.File("plots")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The man's calendar: 30 days from a Wednesday.
  charts::Calendar calendar;
  calendar.first_weekday = 2;
  calendar.days.resize(30);
  const batch::PictureSize size = batch::CalendarPictureSize(calendar);
  const testing::Pixels png(study.Read("plots/AB-2.png"));
  ASSERT_TRUE(png.ok());
  ASSERT_EQ(png.height(), size.height);
  const charts::CalendarLayout layout = charts::LayOutCalendar(
      calendar, {0, 0, static_cast<double>(size.width), static_cast<double>(size.height)});
  const auto centre = [&](int day) {
    const charts::Box b = layout.Cell(day);
    return png.At(b.x + b.width / 2, b.y + b.height / 2);
  };
  EXPECT_EQ(centre(3), charts::kHeavyMarkColour);  // 8 SDUs, 93 g
  EXPECT_NE(centre(0), charts::kHeavyMarkColour);  // 2.5 SDUs, 29 g
  // The client without sex has no heavy day marked.
  const testing::Pixels unsexed(study.Read("plots/AB,3.png"));
  ASSERT_TRUE(unsexed.ok());
  const charts::Box b = layout.Cell(3);
  EXPECT_NE(unsexed.At(b.x + b.width / 2, b.y + b.height / 2), charts::kHeavyMarkColour);
}

TEST(AnalysisBatchTest, AnIdThatCannotNameAPictureIsRefused) {
  Study study;
  const std::string input = study.Write(
      "week.csv", "client_id,gender,weight,begin_day,weekday,time,sdus\na/b,F,140,1,1,9pm,1\n");
  const auto run =
      RunBatchHere({"--setup", study.Setup(), "weekly", input, "--plots", study.File("plots")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("cannot name the client's picture or report file"));
}

TEST(AnalysisBatchTest, TheProgramDrawsAndLeavesNothingBehind) {
  // As its own process: a sanitised build fails the run when the font
  // caches or a surface are left at exit.
  Study study;
  study.Write("week.csv", WeeklyStudy());
  const auto plots = testing::RunChild(
      GAVROL_BATCH_BINARY, {"--setup", "SETUP.DAT", "weekly", "week.csv", "--plots", "plots"},
      study.path());
  EXPECT_EQ(plots.status, 0) << plots.err;
  EXPECT_TRUE(study.Exists("plots/W1.png"));
  const auto report = testing::RunChild(
      GAVROL_BATCH_BINARY,
      {"--setup", "SETUP.DAT", "report", "weekly", "week.csv", "--out", "rep", "--one-file"},
      study.path());
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_TRUE(study.Exists("rep/report.pdf"));
}

TEST(AnalysisBatchTest, ReportsOnePdfPerClientOrOneForAll) {
  if (!testing::HaveProgram("pdfinfo") || !testing::HaveProgram("pdftotext")) {
    GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext) is not installed";
  }
  Study study;
  const std::string days = study.Write("days.csv", Form90Study());
  const auto one = RunBatchHere({"--setup", study.Setup(), "report", "form90", days, "--out",
                                 study.File("rep"), "--one-file"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(testing::PdfPages(study.File("rep/report.pdf")), 3);
  const std::string text = testing::PdfText(study.File("rep/report.pdf"));
  for (const char* id : {"AB-1", "AB-2", "AB,3"}) {
    EXPECT_THAT(text, HasSubstr(std::string("Client report: ") + id));
  }
  EXPECT_THAT(text, ::testing::ContainsRegex("Highest peak BAC \\(hand calculated\\) +120 mg%"));
  EXPECT_THAT(text, HasSubstr("Percent days abstinent"));
  EXPECT_FALSE(study.Exists("rep/AB-1.pdf"));
  // A study without a client: no blank report.
  const std::string none = study.Write("none.csv", "client_id,begin_date,final_date,date,sdus\n");
  ASSERT_EQ(RunBatchHere({"--setup", study.Setup(), "report", "form90", none, "--out",
                          study.File("empty"), "--one-file"})
                .status,
            0);
  EXPECT_FALSE(study.Exists("empty/report.pdf"));

  const std::string week = study.Write("week.csv", WeeklyStudy());
  const auto each = RunBatchHere({"--setup", study.Setup(), "report", "weekly", week, "--out",
                                  study.File("wrep"), "--paper", "letter"});
  ASSERT_EQ(each.status, 0) << each.err;
  for (const char* id : {"W1", "W2"}) {
    const std::string pdf = study.File(std::string("wrep/") + id + ".pdf");
    EXPECT_EQ(testing::PdfPages(pdf), 1);
    EXPECT_THAT(testing::CommandOutput("pdfinfo '" + pdf + "'").value_or(""),
                HasSubstr("(letter)"));
    EXPECT_THAT(testing::PdfText(pdf), HasSubstr(std::string("Client report: ") + id));
  }
  // The page's figures are the table's.
  ASSERT_EQ(
      RunBatchHere({"--setup", study.Setup(), "weekly", week, "-o", study.File("w.csv")}).status,
      0);
  const std::string table = study.Read("w.csv");
  EXPECT_THAT(testing::PdfText(study.File("wrep/W1.pdf")),
              ::testing::ContainsRegex("Weekly maximum \\(" + Column(table, 1, "week_max_day") +
                                       "\\) +" + Column(table, 1, "week_max_bac") + " +" +
                                       Column(table, 1, "week_max_time")));
}

}  // namespace
}  // namespace gavrol
