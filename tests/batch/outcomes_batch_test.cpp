// gavrol-batch outcomes: a study's measures per client and visit, in every
// drink definition, with missing days, blocks, change scores and shards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "batch_support.h"

namespace gavrol {
namespace {

using testing::Column;
using ::testing::HasSubstr;
using testing::Lines;
using testing::RunBatchHere;
using testing::Study;

// A small trial: client SITE01-0001 at baseline (two weeks from Monday
// 2026-01-05; Wednesday 7th has no row, the 13th is NA, the 14th -99) and at
// week 12 (two days), and a man with one day of 70 US drinks.
constexpr char kTrial[] =
    "client_id,visit,sex,date,drinks,site,notes\nSITE01-0001,baseline,F,2026-01-05,0,A,\nSITE01-"
    "0001,baseline,F,2026-01-06,2,A,\nSITE01-0001,baseline,F,2026-01-08,4,A,\nSITE01-0001,baseline,"
    "F,2026-01-09,5,A,\nSITE01-0001,baseline,F,2026-01-10,0,A,\nSITE01-0001,baseline,F,2026-01-11,"
    "0,A,\nSITE01-0001,baseline,F,2026-01-12,1,A,called "
    "back\nSITE01-0001,baseline,F,2026-01-13,NA,A,\nSITE01-0001,baseline,f,2026-01-14,-99,A,"
    "\nSITE01-0001,baseline,,2026-01-15,0,A,\nSITE01-0001,baseline,female,2026-01-16,6,A,\nSITE01-"
    "0001,baseline,F,2026-01-17,3,A,\nSITE01-0001,baseline,F,2026-01-18,0,A,\nSITE01-0001,week12,F,"
    "2026-04-01,0,A,\nSITE01-0001,week12,F,2026-04-02,1,A,\n\xC3\x89mile-02,,Male,2026-02-01,70,B,"
    "\n";

TEST(OutcomesBatchTest, ATrialByHand) {
  Study study;
  const std::string input = study.Write("days.csv", kTrial);
  const auto run =
      RunBatchHere({"outcomes", input, "-o", study.File("out.csv"), "--input-unit", "US14",
                    "--missing", "-99.0", "--keep", "site", "--change", study.File("change.csv")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The column it does not read is named, not refused.
  EXPECT_EQ(run.err, "gavrol-batch: " + input + ":1: the column \"notes\" is not read\n" +
                         "gavrol-batch: " + input +
                         ": 2 clients scored, 0 insufficient, 0 refused, 0 left to other shards; 3 "
                         "client-visits written; 1 plausibility warning\n");
  const std::string out = study.Read("out.csv");
  ASSERT_EQ(Lines(out).size(), 4u);
  EXPECT_EQ(
      Lines(out)[0],
      "client_id,visit,period_start,period_end,days,known_days,missing_days,pda,ddd,phdd,mean_"
      "drinks_day,mean_drinks_week,max_drinks_day,grams_total,grams_per_day,who_level,abstinent_"
      "run_max,days_to_first_drink,days_to_first_heavy,continuous_abstinence,weekday_drinks_per_"
      "day,weekend_drinks_per_day,no_heavy_days,insufficient,warnings,site");
  // Baseline: 11 known days, 5 abstinent; 21 drinks (294 g) on 6 days; heavy
  // (56 g for a woman) on 4, 5 and 6 drinks; Fri-Sat 5+0+6+3 over 4 days.
  EXPECT_EQ(Lines(out)[1],
            "SITE01-0001,baseline,2026-01-05,2026-01-18,14,11,3,45.454545,3.5,27.272727,1.909091,"
            "13.363636,6,294,26.727273,2,2,1,3,0,1,3.5,0,0,,A");
  // Week 12, Wednesday and Thursday: no weekend day, no heavy day.
  EXPECT_EQ(Lines(out)[2],
            "SITE01-0001,week12,2026-04-01,2026-04-02,2,2,0,50,1,0,0.5,3.5,1,14,7,1,1,1,NA,0,0.5,"
            "NA,1,0,,A");
  // 980 g in a day is beyond 840 g: warned about, and kept.
  EXPECT_EQ(Lines(out)[3],
            "\xC3\x89mile-02,,2026-02-01,2026-02-01,1,1,0,0,70,100,70,490,70,980,980,4,0,0,0,0,70,"
            "NA,0,0,over 840 g on 2026-02-01,B");

  const std::string change = study.Read("change.csv");
  ASSERT_EQ(Lines(change).size(), 2u);
  EXPECT_EQ(Lines(change)[0],
            "client_id,visit,who_level_change,two_level_reduction,pda_change,phdd_change,ddd_"
            "change,site");
  EXPECT_EQ(Lines(change)[1], "SITE01-0001,week12,-1,0,4.545455,-27.272727,-2.5,A");
}

TEST(OutcomesBatchTest, ReportUnitsSideBySide) {
  Study study;
  const std::string input = study.Write("days.csv", kTrial);
  const auto run = RunBatchHere({"outcomes", input, "-o", study.File("out.csv"), "--input-unit",
                                 "US14", "--missing", "-99", "--report-units", "US14,UK8,g",
                                 "--change", study.File("change.csv")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string out = study.Read("out.csv");
  EXPECT_THAT(Lines(out)[0], HasSubstr(",pda,ddd_US14,ddd_UK8,ddd_g,phdd,mean_drinks_day_US14,mean_"
                                       "drinks_day_UK8,mean_drinks_day_g,mean_drinks_week_US14,"));
  EXPECT_THAT(Lines(out)[0], HasSubstr(",weekend_drinks_per_day_g,no_heavy_days,"));
  EXPECT_EQ(Column(out, 1, "ddd_US14"), "3.5");
  EXPECT_EQ(Column(out, 1, "ddd_UK8"), "6.125");
  EXPECT_EQ(Column(out, 1, "ddd_g"), "49");
  EXPECT_EQ(Column(out, 1, "max_drinks_day_UK8"), "10.5");
  // Unit-free columns keep their names.
  EXPECT_EQ(Column(out, 1, "grams_total"), "294");
  // Names in another case name the same definitions, and the columns the
  // table's spelling.
  const auto lower = RunBatchHere(
      {"outcomes", input, "--input-unit", "us14", "--missing", "-99", "--report-units", "uk8,G"});
  ASSERT_EQ(lower.status, 0) << lower.err;
  EXPECT_EQ(Column(lower.out, 1, "ddd_UK8"), "6.125");
  EXPECT_EQ(Column(lower.out, 1, "ddd_g"), "49");
  const std::string change = study.Read("change.csv");
  EXPECT_EQ(Column(change, 1, "ddd_change"), "-2.5");  // the input unit
  EXPECT_EQ(Column(change, 1, "ddd_change_UK8"), "-4.375");
}

// One day of each definition: the grams the input unit means.
TEST(OutcomesBatchTest, EveryInputUnitInGrams) {
  struct Case {
    const char* unit;
    const char* drinks;
    const char* grams;
  };
  const Case cases[] = {
      {"US14", "2", "28"},
      {"UK8", "2", "16"},
      {"AU10", "1.5", "15"},
      {"NZ10", "3", "30"},
      {"CA", "2", "26.9"},
      {"WHO10", "4", "40"},
      {"g", "12.5", "12.5"},
      {"ml", "100", "78.9"},
      {"legacy_U", "1", "11.666757"},
      {"legacy_A", "1", "9.997221"},
      {"legacy_B", "1", "7.9528"},
      {"legacy_C", "1", "13.456468"},
      // The screens hold 14.787 as the single 14.7869997: 14.787 of them are
      // a hair over one US drink.
      {"legacy_I", "14.787", "11.666758"},
  };
  Study study;
  const std::string input = study.File("days.csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    study.Write("days.csv", std::string("client_id,date,drinks\nC1,2026-05-01,") + c.drinks + "\n");
    const auto run = RunBatchHere({"outcomes", input, "--input-unit", c.unit});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Column(run.out, 1, "grams_total"), c.grams);
    EXPECT_EQ(Column(run.out, 1, "ddd"), c.drinks);
  }
}

// The heavy cut-offs and the WHO levels at their edges, through the command:
// one client a case, a day each.
TEST(OutcomesBatchTest, HeavyCutOffsAndWhoLevelsAtTheirEdges) {
  struct Case {
    const char* sex;
    const char* grams;
    const char* phdd;
    const char* who;
  };
  const Case cases[] = {
      {"F", "20", "0", "1"},   {"F", "20.000001", "0", "2"}, {"F", "55.999999", "0", "3"},
      {"F", "56", "100", "3"}, {"F", "60", "100", "3"},      {"F", "60.000001", "100", "4"},
      {"M", "40", "0", "1"},   {"M", "40.000001", "0", "2"}, {"M", "69.999999", "0", "3"},
      {"M", "70", "100", "3"}, {"M", "100", "100", "3"},     {"M", "100.000001", "100", "4"},
      {"", "100", "NA", "NA"},
  };
  Study study;
  std::string rows = "client_id,sex,date,drinks\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    rows += "C" + std::to_string(i) + "," + cases[i].sex + ",2026-05-01," + cases[i].grams + "\n";
  }
  const std::string input = study.Write("days.csv", rows);
  const auto run = RunBatchHere({"outcomes", input, "--input-unit", "g"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(std::string(cases[i].sex) + " " + cases[i].grams);
    EXPECT_EQ(Column(run.out, i + 1, "phdd"), cases[i].phdd);
    EXPECT_EQ(Column(run.out, i + 1, "who_level"), cases[i].who);
  }
  // Raised cut-offs: 56 g is no longer heavy for a woman, nor 70 g for a man.
  const auto raised = RunBatchHere(
      {"outcomes", input, "--input-unit", "g", "--heavy-f-g", "57", "--heavy-m-g", "70.5"});
  ASSERT_EQ(raised.status, 0) << raised.err;
  EXPECT_EQ(Column(raised.out, 4, "phdd"), "0");
  EXPECT_EQ(Column(raised.out, 10, "phdd"), "0");
  EXPECT_EQ(Column(raised.out, 11, "phdd"), "100");
}

TEST(OutcomesBatchTest, MissingDaysZeroAndTheMissingLimit) {
  Study study;
  // Ten days from 2026-06-01 with rows on days 1, 2, 5 and 10; day 2 is NA.
  const std::string input = study.Write(
      "days.csv",
      "client_id,sex,date,drinks,period_start,period_end\nP1,M,2026-06-01,0,2026-06-01,2026-06-"
      "10\nP1,M,2026-06-02,NA,,\nP1,M,2026-06-05,5,,\nP1,M,2026-06-10,0,,\nP2,F,2026-06-01,1,2026-"
      "06-01,2026-06-03\nP2,F,2026-06-02,1,2026-06-01,2026-06-03\n");
  auto run = RunBatchHere({"outcomes", input, "--input-unit", "US14"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Column(run.out, 1, "days"), "10");
  EXPECT_EQ(Column(run.out, 1, "known_days"), "3");
  EXPECT_EQ(Column(run.out, 1, "missing_days"), "7");
  EXPECT_EQ(Column(run.out, 1, "pda"), "66.666667");
  EXPECT_EQ(Column(run.out, 1, "abstinent_run_max"), "1");
  EXPECT_EQ(Column(run.out, 2, "missing_days"),
            "1");  // the period's last day has no row
  EXPECT_EQ(Column(run.out, 2, "continuous_abstinence"), "0");

  // Days without a row become 0 drinks; a day written NA stays missing.
  run = RunBatchHere({"outcomes", input, "--input-unit", "US14", "--missing-days-zero"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Column(run.out, 1, "known_days"), "9");
  EXPECT_EQ(Column(run.out, 1, "pda"), "88.888889");
  EXPECT_EQ(Column(run.out, 1, "abstinent_run_max"), "5");

  struct Limit {
    const char* max_missing;
    const char* p1;
    const char* p2;
    const char* summary;
  };
  const Limit limits[] = {
      {"7", "0", "0", "2 clients scored, 0 insufficient"},
      {"6", "1", "0", "1 client scored, 1 insufficient"},
      {"0", "1", "1", "0 clients scored, 2 insufficient"},
      {"0.7", "0", "0", "2 clients scored, 0 insufficient"},  // 7 of 10, 1 of 3
      {"0.5", "1", "0", "1 client scored, 1 insufficient"},   // 1 of 3 is below half
      {"0.3", "1", "1", "0 clients scored, 2 insufficient"},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(l.max_missing);
    run = RunBatchHere({"outcomes", input, "--input-unit", "US14", "--max-missing", l.max_missing});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Column(run.out, 1, "insufficient"), l.p1);
    EXPECT_EQ(Column(run.out, 2, "insufficient"), l.p2);
    EXPECT_THAT(run.err, HasSubstr(l.summary));
    EXPECT_EQ(Column(run.out, 1, "pda"),
              "66.666667");  // still scored, and marked
  }
}

TEST(OutcomesBatchTest, ThirtyDayBlocks) {
  Study study;
  // 65 days from 2026-01-01 (a Thursday): 7 drinks on day 12 and day 40.
  std::string rows = "client_id,visit,sex,date,drinks\n";
  for (int d = 0; d < 65; ++d) {
    const int day = d + 1;
    const std::string date =
        day <= 31   ? "2026-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day)
        : day <= 59 ? "2026-02-" + std::string(day - 31 < 10 ? "0" : "") + std::to_string(day - 31)
                    : "2026-03-0" + std::to_string(day - 59);
    rows += "B1,v1,F," + date + "," + (d == 11 || d == 39 ? "7" : "0") + "\n";
  }
  const std::string input = study.Write("days.csv", rows);
  const auto run = RunBatchHere({"outcomes", input, "-o", study.File("out.csv"), "--input-unit",
                                 "UK8", "--blocks", study.File("blocks.csv")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string blocks = study.Read("blocks.csv");
  ASSERT_EQ(Lines(blocks).size(), 4u);
  EXPECT_THAT(Lines(blocks)[0], HasSubstr("client_id,visit,block,period_start,period_end,days,"));
  EXPECT_EQ(Column(blocks, 1, "block"), "1");
  EXPECT_EQ(Column(blocks, 1, "period_end"), "2026-01-30");
  EXPECT_EQ(Column(blocks, 1, "days_to_first_heavy"),
            "11");  // 7 UK units are 56 g
  EXPECT_EQ(Column(blocks, 2, "period_start"), "2026-01-31");
  EXPECT_EQ(Column(blocks, 2, "days_to_first_drink"), "9");
  EXPECT_EQ(Column(blocks, 2, "abstinent_run_max"), "20");
  EXPECT_EQ(Column(blocks, 3, "block"), "3");
  EXPECT_EQ(Column(blocks, 3, "days"), "5");
  EXPECT_EQ(Column(blocks, 3, "period_end"), "2026-03-06");
  EXPECT_EQ(Column(blocks, 3, "days_to_first_drink"), "NA");
  EXPECT_EQ(Column(blocks, 3, "continuous_abstinence"), "1");
  EXPECT_EQ(Column(study.Read("out.csv"), 1, "continuous_abstinence"), "0");
}

TEST(OutcomesBatchTest, ShardsShareTheClientsAndAddUp) {
  Study study;
  std::string rows = "client_id,date,drinks\n";
  for (int c = 0; c < 40; ++c) {
    rows += "S-" + std::to_string(c) + ",2026-01-01,1\nS-" + std::to_string(c) + ",2026-01-02,0\n";
  }
  const std::string input = study.Write("days.csv", rows);
  const auto whole = RunBatchHere({"outcomes", input, "--input-unit", "US14"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  std::multiset<std::string> together;
  long left_total = 0;
  for (int k = 1; k <= 3; ++k) {
    const auto part = RunBatchHere(
        {"outcomes", input, "--input-unit", "US14", "--shard", std::to_string(k) + "/3"});
    ASSERT_EQ(part.status, 0) << part.err;
    const auto lines = Lines(part.out);
    EXPECT_EQ(lines[0], Lines(whole.out)[0]);
    together.insert(lines.begin() + 1, lines.end());
    const auto left = part.err.find(" refused, ");
    ASSERT_NE(left, std::string::npos);
    const long scored = std::stol(part.err.substr(part.err.find(": ", 14) + 2));
    const long skipped = std::stol(part.err.substr(left + 10));
    EXPECT_EQ(scored + skipped, 40);
    EXPECT_EQ(static_cast<long>(lines.size()) - 1, scored);
    left_total += skipped;
  }
  const auto all = Lines(whole.out);
  EXPECT_EQ(together, std::multiset<std::string>(all.begin() + 1, all.end()));
  EXPECT_EQ(left_total, 80);  // each client left by two of the three shards
}

TEST(OutcomesBatchTest, DateFormatsAndInputConveniences) {
  Study study;
  const std::string mdy =
      study.Write("mdy.csv", "client_id,date,drinks,sex\nD1,03/04/2026,1,MALE\nD1,2026-03-05,0,\n");
  auto run = RunBatchHere({"outcomes", mdy, "--input-unit", "US14", "--date-format", "mdy"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Column(run.out, 1, "period_start"), "2026-03-04");
  EXPECT_EQ(Column(run.out, 1, "days"), "2");
  run = RunBatchHere({"outcomes", mdy, "--input-unit", "US14", "--date-format", "dmy"});
  ASSERT_EQ(run.status, 0) << run.err;  // 3 April, after 5 March
  EXPECT_EQ(Column(run.out, 1, "period_start"), "2026-03-05");
  EXPECT_EQ(Column(run.out, 1, "period_end"), "2026-04-03");
  EXPECT_EQ(Column(run.out, 1, "known_days"), "2");
  run = RunBatchHere({"outcomes", mdy, "--input-unit", "US14"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("\"03/04/2026\" is ambiguous (month/day or day/month) in the "
                                 "format assumed, iso (yyyy-mm-dd)"));
  const std::string dmy = study.Write("dmy.csv", "client_id,date,drinks\nD2,25/12/2026,1\n");
  run = RunBatchHere({"outcomes", dmy, "--input-unit", "US14", "--date-format", "mdy"});
  EXPECT_THAT(run.err, HasSubstr("\"25/12/2026\" is no date in the format given, mdy"));
  run = RunBatchHere({"outcomes", dmy, "--input-unit", "US14", "--date-format", "DMY"});
  EXPECT_EQ(Column(run.out, 1, "period_start"), "2026-12-25");
}

// Each bad input refuses its client with the reason; bad options stop the run
// before it reads anything.
TEST(OutcomesBatchTest, RefusalsAndBadOptions) {
  struct Case {
    const char* rows;
    const char* message;
  };
  const std::string id65(65, 'x');
  const std::string too_long = "client_id,date,drinks\n" + id65 + ",2026-01-01,1\n";
  const Case cases[] = {
      {"client_id,date,drinks\nR,2026-01-01,1\nR,2026-01-01,2\n",
       "date: 2026-01-01 is given twice (lines 2 and 3)"},
      {"client_id,date,drinks,period_start,period_end\nR,2026-01-05,1,2026-01-01,2026-01-04\n",
       "date: 2026-01-05 (line 2) lies outside the period from 2026-01-01 to 2026-01-04"},
      {"client_id,date,drinks\nR,2026-01-01,-1\n", "drinks: \"-1\" is negative"},
      {"client_id,date,drinks\nR,2026-01-01,two\n", "drinks: \"two\" is not a number"},
      {"client_id,date,drinks\nR,2024-01-01,1\nR,2026-01-01,1\n",
       "the period from 2024-01-01 to 2026-01-01 is 732 days; a period has at most 731"},
      {"client_id,date,drinks,sex\nR,2026-01-01,1,F\nR,2026-01-02,1,m\n",
       "sex: m differs from F on an earlier row of the client"},
      {"client_id,date,drinks,sex\nR,2026-01-01,1,x\n", "sex: \"x\" is not a sex"},
      {too_long.c_str(), "client_id: has 65 characters; an ID has at most 64"},
      {"client_id,date,drinks\nR,2026-02-30,1\n", "date: \"2026-02-30\" is no date"},
  };
  Study study;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string input = study.Write("days.csv", c.rows);
    const auto run =
        RunBatchHere({"outcomes", input, "-o", study.File("never.csv"), "--input-unit", "US14"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_FALSE(study.Exists("never.csv"));
  }
  // With --keep-going the valid clients are scored and the counts add up.
  const std::string mixed = study.Write(
      "mixed.csv", "client_id,date,drinks\nA,2026-01-01,1\nB,2026-01-01,-3\nC,2026-01-01,0\n");
  const auto going = RunBatchHere({"outcomes", mixed, "--input-unit", "US14", "--keep-going"});
  EXPECT_EQ(going.status, 1);
  EXPECT_EQ(Lines(going.out).size(), 3u);
  EXPECT_THAT(going.err, HasSubstr("2 clients scored, 0 insufficient, 1 refused (B), 0 left"));

  const std::string good = study.Write("good.csv", "client_id,date,drinks\nA,2026-01-01,1\n");
  const std::vector<std::vector<std::string>> bad_options = {
      {"outcomes", good},
      {"outcomes", good, "--input-unit", "US"},
      {"outcomes", good, "--input-unit", "US14", "--report-units", "US14,pints"},
      {"outcomes", good, "--input-unit", "US14", "--shard", "4/3"},
      {"outcomes", good, "--input-unit", "US14", "--shard", "0/3"},
      {"outcomes", good, "--input-unit", "US14", "--max-missing", "1.5"},
      {"outcomes", good, "--input-unit", "US14", "--heavy-f-g", "0"},
      {"outcomes", good, "--input-unit", "US14", "--date-format", "ymd"},
      {"outcomes", good, "--input-unit", "US14", "--keep", "date"},
      {"outcomes", good, "--input-unit", "US14", "-o", "t.csv", "--blocks", "t.csv"},
  };
  for (const auto& args : bad_options) {
    const auto run = RunBatchHere(args);
    EXPECT_EQ(run.status, 2) << args.back() << "\n" << run.err;
    EXPECT_EQ(run.out.find("client_id"), std::string::npos) << args.back();
  }
}

// Where both commands apply (a complete period in the screens' units), the
// outcome measures agree with the Form 90 summary of the same days.
TEST(OutcomesBatchTest, AgreesWithTheForm90Summary) {
  Study study;
  std::string form90 = "client_id,begin_date,final_date,date,sdus\n";
  std::string days = "client_id,date,drinks\n";
  const char* values[] = {"0", "2.5", "0", "7", "1", "0", "0", "3.2", "12", "0", "0.5", "4"};
  for (int client = 0; client < 3; ++client) {
    const std::string id = "F" + std::to_string(client);
    for (int d = 0; d < 40; ++d) {
      const std::string date = "2026-0" + std::to_string(3 + d / 20) + "-" +
                               (d % 20 + 1 < 10 ? "0" : "") + std::to_string(d % 20 + 1);
      const char* v = values[(d * (client + 2)) % std::size(values)];
      // The Form 90 period ends the day before its final date.
      form90 += id + ",2026-03-01,2026-04-21," + date + "," + v + "\n";
      days += id + "," + date + "," + v + "\n";
    }
    form90 += id + ",2026-03-01,2026-04-21,2026-04-21,0\n";
  }
  // 40 days are 2026-03-01..20 and 2026-04-01..20: give the rest as zero
  // days to both, through their own options.
  const auto f90 = RunBatchHere(
      {"--setup", study.Setup(), "form90", study.Write("f90.csv", form90), "--missing-days-zero"});
  ASSERT_EQ(f90.status, 0) << f90.err;
  std::string periods = "client_id,date,drinks,period_start,period_end\n";
  for (const std::string& line : Lines(days)) {
    if (line.rfind("client_id", 0) == 0) continue;
    periods += line + ",2026-03-01,2026-04-20\n";
  }
  const auto out = RunBatchHere({"outcomes", study.Write("periods.csv", periods), "--input-unit",
                                 "legacy_U", "--missing-days-zero"});
  ASSERT_EQ(out.status, 0) << out.err;
  for (std::size_t row = 1; row <= 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Column(out.out, row, "days"), Column(f90.out, row, "days_in_period"));
    EXPECT_NEAR(std::stod(Column(out.out, row, "pda")),
                std::stod(Column(f90.out, row, "pct_days_abstinent_period")), 1e-4);
    EXPECT_NEAR(std::stod(Column(out.out, row, "ddd")),
                std::stod(Column(f90.out, row, "avg_secs_per_drinking_day_period")), 1e-5);
    EXPECT_NEAR(std::stod(Column(out.out, row, "grams_total")) / 11.66675741,
                std::stod(Column(f90.out, row, "total_secs_period")), 1e-4);
  }
}

}  // namespace
}  // namespace gavrol

namespace gavrol {
namespace {

// The file is streamed: 50 times the clients, with visits, blocks and
// change scores, in the same memory.
TEST(OutcomesBatchTest, MemoryStaysFlatWithTheNumberOfClients) {
  Study study;
  // Written as a stream: a child's peak memory counts the pages it shares
  // with this process before it starts the program, so this process must
  // not grow with the study either.
  const auto write = [&](int clients) {
    const std::string name = "m" + std::to_string(clients) + ".csv";
    std::ofstream out(study.path() / name, std::ios::binary);
    out << "client_id,visit,sex,date,drinks\n";
    for (int c = 0; c < clients; ++c) {
      out << 'M' << c << ",v1,F,2026-01-01,1\nM" << c << ",v1,F,2026-01-03,NA\nM" << c
          << ",v2,F,2026-03-01,0\nM" << c << ",v2,F,2026-03-02," << c % 9 << '\n';
    }
    return study.File(name);
  };
  const auto score = [&](const std::string& input) {
    return testing::RunChild(
        GAVROL_BATCH_BINARY,
        {"outcomes", input, "--input-unit", "US14", "-o", "/dev/null", "--blocks", "/dev/null",
         "--change", "/dev/null"},
        study.path(), {"ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0"});
  };
  const auto small = score(write(1000));
  const auto large = score(write(50000));
  ASSERT_EQ(small.status, 0) << small.err;
  ASSERT_EQ(large.status, 0) << large.err;
  EXPECT_THAT(large.err, HasSubstr("50000 clients scored"));
  EXPECT_LT(large.max_rss_kb, small.max_rss_kb + 4096)
      << "1,000 clients: " << small.max_rss_kb << " kB; 50,000: " << large.max_rss_kb << " kB";
}


// What a client's first row gives (its ID, the period start, its sex, a
// kept column) is held while its later rows are read, over the study's read
// blocks (1 MiB) and other quoted lines: each must be the client's own.
TEST(OutcomesBatchTest, AClientsFirstValuesOutliveTheLinesTheyCameFrom) {
  Study study;
  const std::string name = "long.csv";
  {
    std::ofstream out(study.path() / name, std::ios::binary);
    out << "client_id,visit,sex,period_start,date,drinks,site\n";
    for (int c = 0; c < 320; ++c) {
      const std::string n = std::to_string(c);
      for (int month = 1; month <= 9; ++month) {
        for (int day = 1; day <= 28; ++day) {
          const bool first = month == 1 && day == 1;
          // The ID quoted on every third row, the site only on the first.
          out << (day % 3 == 0 ? "\"P-" + n + "\"" : "P-" + n) << ",base,"
              << (first ? (c % 2 == 0 ? "F" : "M") : "") << ","
              << (first ? "2025-01-01" : "") << ",2025-0" << month << "-" << (day < 10 ? "0" : "")
              << day << "," << (c + day) % 7 << "," << (first ? "\"S \"\"" + n + "\"\", x\"" : "")
              << "\n";
        }
      }
    }
  }
  const std::string input = study.File(name);
  ASSERT_GT(study.Read(name).size(), std::size_t{2} << 20);
  const auto run = RunBatchHere({"outcomes", input, "-o", study.File("out.csv"), "--input-unit",
                                 "US14", "--keep", "site"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(study.Read("out.csv"));
  ASSERT_EQ(lines.size(), 321u);
  for (int c = 0; c < 320; ++c) {
    const std::string n = std::to_string(c);
    const std::string& line = lines[static_cast<std::size_t>(c) + 1];
    EXPECT_TRUE(line.starts_with("P-" + n + ",base,2025-01-01,2025-09-28,")) << line;
    EXPECT_TRUE(line.ends_with(",\"S \"\"" + n + "\"\", x\"")) << line;
  }
}

}  // namespace
}  // namespace gavrol
