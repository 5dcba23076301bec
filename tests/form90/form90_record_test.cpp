#include "form90/form90_record.h"

#include <gtest/gtest.h>

#include "form90/summary_stats.h"
#include "golden.h"

namespace gavrol {
namespace {

using testing::Golden;
using testing::Joined;
using testing::SameText;
using testing::Summarised;

TEST(Form90RecordTest, PeriodWithWindow) {
  const std::vector<std::string> lines = Form90RecordLines(Summarised(testing::WindowPeriod()));
  EXPECT_EQ(lines.size(), 18u);
  EXPECT_TRUE(SameText(Joined(lines), Golden("window_record.txt")));
}

TEST(Form90RecordTest, PeriodWithoutWindowHasNoWindowDates) {
  EXPECT_TRUE(SameText(Joined(Form90RecordLines(Summarised(testing::ShortPeriod()))),
                       Golden("short_record.txt")));
}

TEST(Form90RecordTest, WindowOfTheWholeNinetyDays) {
  Form90Data data;
  data.client_id = "AB";
  data.begin_day = DayNumberOf(1, 1, 91);
  data.final_day = DayNumberOf(4, 1, 91);
  const std::vector<std::string> lines = Form90RecordLines(Summarised(data));
  EXPECT_EQ(lines[0].substr(0, 48), "AB          01011991 04011991 01011991 04011991 ");
  EXPECT_EQ(lines[0].size(), 75u);
  EXPECT_EQ(lines[1].size(), 76u);
  EXPECT_EQ(lines[2].size(), 60u);
  for (std::size_t i = 3; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 76u) << i;
}

TEST(Form90RecordTest, BeforeAnySummaryEverythingIsZero) {
  Form90Data data;
  data.client_id = "A";
  data.begin_day = DayNumberOf(3, 15, 91);
  data.final_day = DayNumberOf(4, 15, 91);
  data.daily_secs[1] = 2.5f;
  const std::vector<std::string> lines = Form90RecordLines(data);
  EXPECT_EQ(lines[0],
            "A           03151991 04151991 03151991 06131991   0    0.00    0.00   0   0");
  EXPECT_EQ(lines[1],
            "     0.00   0   0   0   0   0.00   0.00   0.00   0.00   0.00    0.00   0   0");
  EXPECT_EQ(lines[2], "     0.00   0   0   0   0   0.00   0.00   0.00   0.00   0.00");
  EXPECT_EQ(lines[3].substr(0, 15), "    2.50  0.00 ");
}

TEST(Form90RecordTest, DailyValues) {
  const std::pair<float, const char*> cases[] = {
      {2.5f, " 2.50 "},     {12, "12.00 "},           {0, " 0.00 "},
      {-1.25f, "-1.25 "},   {0.125f, " 0.13 "},       {99.99f, "99.99 "},
      {99.996f, "100.00 "}, {123.456f, "123.46 "},    {-10, "-10.00 "},
      {-9.999f, "-10.00 "}, {1234567, "1234567.00 "},
  };
  for (auto [value, text] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(DailyValueText(value), text);
  }
}

// A record an append left cut is recognised at the file's end, whatever byte
// the cut fell on, and nothing else is taken for one.
TEST(Form90RecordTest, TornRecordTailRecognisesOnlyACutRecord) {
  const std::string record = Joined(Form90RecordLines(Summarised(testing::WindowPeriod())));
  const std::string blank_id = Joined(Form90RecordLines(Form90Data{}));
  const std::size_t line1 = record.find("\r\n") + 2;
  const std::size_t line2 = record.find("\r\n", line1) + 2;
  const std::string two = record + blank_id;
  struct Case {
    const char* what;
    std::string file;
    std::size_t torn;
  };
  const Case cases[] = {
      {"whole records", two, 0},
      {"empty", "", 0},
      {"cut in the ID", two + record.substr(0, 5), 5},
      {"cut right after the first line", two + record.substr(0, line1), line1},
      {"cut between CR and LF", two + record.substr(0, line2 - 1), line2 - 1},
      {"cut at a page boundary", two + record.substr(0, 1127), 1127},
      {"all but the last LF", two + record.substr(0, record.size() - 1), record.size() - 1},
      {"a blank ID, cut", record + blank_id.substr(0, 600), 600},
      {"the file's first record, cut after its ID", record.substr(0, 30), 30},
      {"the file's first record, a few bytes only", record.substr(0, 6), 0},
      {"a user's line after the records", two + "checked by A.B.\r\n", 0},
      {"a user's heading before a cut record", "Study 4\r\n" + record.substr(0, 300), 0},
      {"number lines without a first line", two + record.substr(line1, 400), 0},
      {"a line that only starts like a record", two + "AB          0101x991 ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TornRecordTail(c.file, true), c.torn);
  }
  // Seen through a window that does not reach the record's start: not taken.
  const std::string end = (two + record.substr(0, 1000)).substr(two.size() + 200);
  EXPECT_EQ(TornRecordTail(end, false), 0u);
  // Every cut of the third record is found, and exactly it.
  for (std::size_t cut = 1; cut < record.size(); ++cut) {
    ASSERT_EQ(TornRecordTail(two + record.substr(0, cut), true), cut) << cut;
  }
}

}  // namespace
}  // namespace gavrol
