// gavrol-batch form90: the table, the records, and the refusal of bad input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "batch_support.h"
#include "form90/calendar.h"
#include "form90/form90_record.h"
#include "form90/summary_stats.h"

namespace gavrol {
namespace {

using testing::Column;
using ::testing::HasSubstr;
using testing::Lines;
using ::testing::Not;
using testing::RunBatchHere;
using testing::Study;

constexpr char kHeader[] = "client_id,begin_date,final_date,date,sdus,peak_bac\n";

std::string UsDate(std::int32_t day) { return FormatFileDate(day).insert(4, "-").insert(2, "-"); }

// One row a day from `begin` for each of `values`; the peak BAC on the
// first row only.
std::string ClientRows(const std::string& id, std::int32_t begin, std::int32_t final_day,
                       const std::vector<std::string>& values, const std::string& peak = "") {
  std::string rows;
  for (std::size_t k = 0; k < values.size(); ++k) {
    rows += id + "," + UsDate(begin) + "," + UsDate(final_day) + "," +
            UsDate(begin + static_cast<std::int32_t>(k)) + "," + values[k] + "," +
            (k == 0 ? peak : "") + "\n";
  }
  return rows;
}

std::vector<std::string> Values(int n, const std::string& value = "0") {
  return std::vector<std::string>(static_cast<std::size_t>(n), value);
}

const std::int32_t kJan1 = DayNumberOf(1, 1, 91);

TEST(Form90BatchTest, TheWindowTheEntriesAndTheRecord) {
  Study study;
  // 100 analysed days, all 0 but the 95th (5): the first of the six windows
  // holding it starts 5 days in. The final date's own day (7) is written to
  // the record but counted nowhere.
  std::vector<std::string> values = Values(101);
  values[94] = "5";
  values[100] = "7";
  values[3] = "2.5";
  const std::string input =
      study.Write("days.csv", kHeader + ClientRows("AB-1", kJan1, kJan1 + 100, values, "712"));
  const auto run = RunBatchHere({"--setup", study.Setup(), "form90", input, "-o",
                                 study.File("table.csv"), "--records", study.File("rec.f90")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "gavrol-batch: " + input + ": 1 client scored\n");

  const std::string table = study.Read("table.csv");
  ASSERT_EQ(Lines(table).size(), 2u);
  EXPECT_THAT(table, Not(HasSubstr("\n\n")));
  EXPECT_EQ(Column(table, 1, "client_id"), "AB-1");
  EXPECT_EQ(Column(table, 1, "begin_date"), "1991-01-01");
  EXPECT_EQ(Column(table, 1, "final_date"), "1991-04-11");
  EXPECT_EQ(Column(table, 1, "peak_bac"), "712");
  EXPECT_EQ(Column(table, 1, "days_in_period"), "100");
  EXPECT_EQ(Column(table, 1, "window_first_date"), "1991-01-06");
  EXPECT_EQ(Column(table, 1, "window_last_date"), "1991-04-05");
  EXPECT_EQ(Column(table, 1, "total_secs_period"), "7.5");
  EXPECT_EQ(Column(table, 1, "total_secs_window"), "5");
  EXPECT_EQ(Column(table, 1, "abstinent_days_period"), "98");
  EXPECT_EQ(Column(table, 1, "abstinent_days_window"), "89");
  EXPECT_EQ(Column(table, 1, "avg_secs_per_drinking_day_period"), "3.75");
  EXPECT_EQ(Column(table, 1, "days_over2_to4_secs_period"), "1");
  EXPECT_EQ(Column(table, 1, "days_over4_to6_secs_window"), "1");
  EXPECT_EQ(Column(table, 1, "pct_days_abstinent_period"), "98");
  EXPECT_EQ(Column(table, 1, "drink_unit"), "United States");
  EXPECT_EQ(Column(table, 1, "program_version"), "2.01");

  // The record is the one "ASCII file out" writes after "Output summary".
  Form90Data data;
  data.client_id = "AB-1";
  data.begin_day = kJan1;
  data.final_day = kJan1 + 100;
  data.peak_bac = 712;
  data.daily_secs[4] = 2.5f;
  data.daily_secs[95] = 5;
  data.daily_secs[101] = 7;
  SummarizePeriod(data);
  std::string record;
  for (const std::string& line : Form90RecordLines(data)) record += line + "\r\n";
  EXPECT_EQ(study.Read("rec.f90"), record);
}

TEST(Form90BatchTest, ClientsWithoutAWindowAndOnStandardOutput) {
  Study study;
  const std::string input =
      study.Write("days.csv", kHeader + ClientRows("S", kJan1, kJan1 + 89, Values(89, "1")) +
                                  ClientRows("T", kJan1 + 5, kJan1 + 15, Values(11, "6.5")));
  const auto run = RunBatchHere({"--setup", study.Setup(), "form90", input});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(Lines(run.out).size(), 3u);
  EXPECT_EQ(Column(run.out, 1, "window_first_date"), "");
  EXPECT_EQ(Column(run.out, 1, "total_secs_window"), "0");
  EXPECT_EQ(Column(run.out, 1, "peak_bac"), "");
  EXPECT_EQ(Column(run.out, 2, "client_id"), "T");
  EXPECT_EQ(Column(run.out, 2, "days_over6_secs_period"), "10");
  EXPECT_EQ(Column(run.out, 2, "pct_days_over6_secs_period"), "100");
}

TEST(Form90BatchTest, LaterRowsMayLeaveTheClientsValuesEmpty) {
  Study study;
  std::string rows = "A,01-01-1991,1991-01-11,01-01-1991,1,\n";
  for (int d = 2; d <= 10; ++d) {
    rows += "A,,," + UsDate(kJan1 + d - 1) + ",1," + (d == 5 ? "80" : "") + "\n";
  }
  const std::string input = study.Write("days.csv", kHeader + rows);
  const auto run = RunBatchHere({"--setup", study.Setup(), "form90", input});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Column(run.out, 1, "peak_bac"), "80");
  EXPECT_EQ(Column(run.out, 1, "total_secs_period"), "10");
}

TEST(Form90BatchTest, MissingDaysCountAsZeroOnlyWhenAsked) {
  Study study;
  const std::string input =
      study.Write("days.csv", std::string(kHeader) + "Z,01-01-1991,01-21-1991,01-03-1991,4,\n" +
                                  "Z,01-01-1991,01-21-1991,01-07-1991,8,\n");
  const auto refused = RunBatchHere({"--setup", study.Setup(), "form90", input});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr(input + ":2: client Z (lines 2-3): no row for 01-01-1991 "
                                             "and 17 more days of the period"));
  const auto run = RunBatchHere({"--setup", study.Setup(), "form90", input, "--missing-days-zero"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Column(run.out, 1, "abstinent_days_period"), "18");
  EXPECT_EQ(Column(run.out, 1, "total_secs_period"), "12");
}

TEST(Form90BatchTest, BadInputNamesTheFileTheLineAndTheReason) {
  const std::string a10 = ClientRows("A", kJan1, kJan1 + 10, Values(10));
  struct Case {
    std::string body;  // after the header
    std::string message;
  };
  const Case cases[] = {
      {"A,01-01-1991,01-11-1991,01-01-1991,x,\n", ":2: client A: sdus: \"x\" is not a number"},
      {"A,01-01-1991,01-11-1991,01-12-1991,1,\n",
       ":2: client A: date: 01-12-1991 lies outside the period from 01-01-1991 to 01-11-1991"},
      {a10 + "A,01-01-1991,01-11-1991,1991-01-03,1,\n",
       ":12: client A: date: 1991-01-03 has a row already (line 4)"},
      {"A,01-01-1991,01-10-1991,01-01-1991,1,\n",
       ":2: client A: the period from 01-01-1991 to 01-10-1991 is 9 days (final date less begin "
       "date); it must be 10 to 180"},
      {"A,01-01-1991,07-01-1991,01-01-1991,1,\n", "is 181 days"},
      {"A,01-11-1991,01-01-1991,01-01-1991,1,\n", "is -10 days"},
      {"A,01-01-1991,01-11-1991,01-01-1991,-1,\n", ":2: client A: sdus: a negative value (-1)"},
      {"A,01-01-1991,01-11-1991,01-01-1991,1,-5\n", "peak_bac: a negative value"},
      {"A,02-30-1991,03-11-1991,02-28-1991,1,\n",
       "begin_date: 02-30-1991 is no date of the calendar"},
      {"A,01-01-1991,01-11-1991,01-01-1991,,\n", ":2: client A: sdus: is empty: a missing day"},
      {"A,01-01-1991,01-11-1991,01-01-1991,NA,\n",
       ":2: client A: sdus: NA: a missing day, which the Form 90 summary and record cannot show"},
      {"A,,01-11-1991,01-01-1991,1,\n", "begin_date: is empty on the client's first row"},
      {"A,01-01-1991,01-11-1991,01-01-1991,1,\nA,01-02-1991,01-11-1991,01-02-1991,1,\n",
       ":3: client A: begin_date: 01-02-1991 differs from the client's 01-01-1991 on its first "
       "row"},
      {"A,01-01-1991,01-11-1991,01-01-1991,1\n", ":2: has 5 fields where the header names 6"},
      {"A,01-01-1991,01-11-1991,01-01-1991,\"1,\n", ":2: cannot be read as CSV"},
      {"ABCDEFGHIJK,01-01-1991,01-11-1991,01-01-1991,1,\n",
       "client_id: \"ABCDEFGHIJK\" is longer than 10 characters"},
      {",01-01-1991,01-11-1991,01-01-1991,1,\n", ":2: client \"\": client_id: is empty"},
      {a10 + ClientRows("B", kJan1, kJan1 + 10, Values(10)) + a10,
       ":22: client A appears again after other clients' rows (its rows begin at line 2); the "
       "rows of a client must stand together"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Study study;
    const std::string input = study.Write("days.csv", kHeader + c.body);
    const auto run = RunBatchHere({"--setup", study.Setup(), "form90", input});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("gavrol-batch: " + input));
    EXPECT_THAT(run.err, HasSubstr(c.message[0] == ':' ? input + c.message : c.message));
    EXPECT_THAT(run.err, HasSubstr("stopped at bad input"));
  }
}

TEST(Form90BatchTest, TheHeaderMustNameTheColumns) {
  const std::pair<std::string, std::string> cases[] = {
      {"client_id,begin_date,final_date,date,sdu\n",
       ":1: the header names the column \"sdu\", which is none of: client_id, begin_date, "
       "final_date, date, sdus, peak_bac (optional)"},
      {"client_id,begin_date,final_date,date\n", ":1: the header has no column \"sdus\""},
      {"client_id,begin_date,final_date,date,sdus,SDUS\n", "names the column \"sdus\" twice"},
      {"", ": the file is empty; its first line must name the columns"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    Study study;
    const std::string input = study.Write("days.csv", text);
    const auto run = RunBatchHere({"--setup", study.Setup(), "form90", input});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(message[0] == ':' ? input + message : message));
    // Going on would not help: nothing can be read without the columns.
    EXPECT_THAT(run.err, Not(HasSubstr("--keep-going")));
  }
  // Columns may stand in any order, in any case.
  Study study;
  std::string text = "SDUS,Date,client_id,final_date,begin_date\n";
  for (int d = 0; d < 10; ++d) text += "1," + UsDate(kJan1 + d) + ",Q,01-11-1991,01-01-1991\n";
  const auto run = RunBatchHere({"--setup", study.Setup(), "form90", study.Write("d.csv", text)});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Column(run.out, 1, "total_secs_period"), "10");
}

TEST(Form90BatchTest, KeepGoingScoresTheOthersAndListsTheRefused) {
  Study study;
  std::vector<std::string> bad = Values(10);
  bad[4] = "two";
  const std::string input =
      study.Write("days.csv", kHeader + ClientRows("A", kJan1, kJan1 + 10, Values(10, "1")) +
                                  ClientRows("B", kJan1, kJan1 + 10, bad) +
                                  ClientRows("C", kJan1, kJan1 + 10, Values(10, "3")) +
                                  // A line that is no row between D and E: both may miss it.
                                  ClientRows("D", kJan1, kJan1 + 10, Values(10)) + "\"broken\n" +
                                  ClientRows("E", kJan1, kJan1 + 10, Values(10)) +
                                  ClientRows("F", kJan1, kJan1 + 12, Values(12, "1")));
  const auto run = RunBatchHere({"--setup", study.Setup(), "form90", input, "--keep-going",
                                 "--records", study.File("rec.f90")});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(Column(run.out, 1, "client_id"), "A");
  EXPECT_EQ(Column(run.out, 2, "client_id"), "C");
  EXPECT_EQ(Column(run.out, 3, "client_id"), "F");
  EXPECT_THAT(run.err, HasSubstr(input + ":16: client B: sdus: \"two\" is not a number"));
  EXPECT_THAT(run.err, HasSubstr(input + ":42: cannot be read as CSV (a quoted field is not "
                                         "closed on its line); client D is refused"));
  EXPECT_THAT(run.err, HasSubstr(input + ":43: client E: line 42 before its first row cannot be "
                                         "read and may be one of its rows"));
  EXPECT_THAT(run.err, HasSubstr(input + ": 3 clients scored, 3 refused: B, D, E\n"));
  EXPECT_EQ(Lines(study.Read("rec.f90")).size(), 3u * 18u);
}

TEST(Form90BatchTest, AStoppedRunLeavesTheOutputsAsTheyWere) {
  Study study;
  study.Write("table.csv", "old table\n");
  study.Write("rec.f90", "old record\r\n");
  const std::string input =
      study.Write("days.csv", kHeader + ClientRows("A", kJan1, kJan1 + 10, Values(10, "1")) +
                                  ClientRows("B", kJan1, kJan1 + 8, Values(8, "1")));
  const auto run = RunBatchHere({"--setup", study.Setup(), "form90", input, "-o",
                                 study.File("table.csv"), "--records", study.File("rec.f90")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("no table was written, and nothing was added to the records "
                                 "file (--keep-going scores the other clients)"));
  EXPECT_EQ(study.Read("table.csv"), "old table\n");
  EXPECT_EQ(study.Read("rec.f90"), "old record\r\n");
  EXPECT_FALSE(study.Exists("table.csv.new"));
}

}  // namespace
}  // namespace gavrol
