// gavrol-batch outcomes --bac-models: the peak BAC of every drinking day by
// each equation, in a table of its own; the outcome measures stay as they are.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "batch_support.h"

namespace gavrol {
namespace {

using testing::Column;
using ::testing::HasSubstr;
using testing::Lines;
using testing::RunBatchHere;
using testing::Study;

constexpr char kHeader[] = "client_id,date,drinks,sex,weight_kg,hours,age,height_cm\n";

TEST(OutcomesBacModelsTest, APeakPerDrinkingDay) {
  Study study;
  // The woman of the worked example: three US drinks over 2 hours on 3 January, 5.5 at once on
  // 1 January (rows out of date order), an abstinent and a missing day in between.
  const std::string input = study.Write(
      "days.csv", std::string(kHeader) + "W,2024-01-03,3,F,60,2,30,165\n" +
                      "W,2024-01-02,0,,,,,\n" + "W,2024-01-04,NA,,,,,\n" +
                      "W,2024-01-01,5.5,,,0,,\n");
  const auto plain =
      RunBatchHere({"outcomes", input, "--input-unit", "US14", "-o", study.File("plain.csv")});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const auto run = RunBatchHere({"outcomes", input, "--input-unit", "US14", "-o",
                                 study.File("with.csv"), "--bac-days", study.File("peaks.csv"),
                                 "--bac-models", "widmark,watson,legacy"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(study.Read("with.csv"), study.Read("plain.csv"));

  const std::string peaks = study.Read("peaks.csv");
  ASSERT_EQ(Lines(peaks).size(), 1u + 2 * 3);
  struct Row {
    const char* occasion;
    const char* model;
    float peak;
  };
  // 5.5 x 14 = 77 g at once: 7700 / (0.55 x 60) = 233.333; Watson 7700 / (0.63203125 x 60)
  // = 203.049; legacy 77 g = 6.59995 US drinks, 9 / 132 x 3.299975 x 1000 = 224.998, 225.
  const Row rows[] = {
      {"2024-01-01", "widmark", 233.3333f}, {"2024-01-01", "watson", 203.0490f},
      {"2024-01-01", "legacy", 225},        {"2024-01-03", "widmark", 97.2727f},
      {"2024-01-03", "watson", 80.7540f},   {"2024-01-03", "legacy", 91},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(std::string(rows[i].occasion) + " " + rows[i].model);
    EXPECT_EQ(Column(peaks, i + 1, "client_id"), "W");
    EXPECT_EQ(Column(peaks, i + 1, "occasion"), rows[i].occasion);
    EXPECT_EQ(Column(peaks, i + 1, "model"), rows[i].model);
    EXPECT_NEAR(std::stof(Column(peaks, i + 1, "peak_bac")), rows[i].peak, 1e-3f);
  }
  EXPECT_EQ(Column(peaks, 1, "line"), "5");
  EXPECT_EQ(Column(peaks, 4, "hours"), "2");
  EXPECT_EQ(Column(peaks, 4, "grams"), "42");
  EXPECT_THAT(study.Read("with.csv.codebook.md"), HasSubstr("peaks.csv"));
}

TEST(OutcomesBacModelsTest, WithoutSexOrWeightTheDaysAreNa) {
  Study study;
  const std::string input = study.Write(
      "days.csv", std::string(kHeader) + "S,2024-01-01,2,,70,,,\n" + "K,2024-01-01,2,M,,,,\n" +
                      "V,2024-01-01,2,visit,,,,\n");
  const auto run = RunBatchHere({"outcomes", input, "--input-unit", "US14", "-o",
                                 study.File("out.csv"), "--bac-days", study.File("peaks.csv"),
                                 "--bac-models", "widmark", "--keep-going"});
  // V's sex is no sex: the outcomes command refuses the client, as without the option.
  EXPECT_EQ(run.status, 1);
  const std::string peaks = study.Read("peaks.csv");
  ASSERT_EQ(Lines(peaks).size(), 3u);
  EXPECT_EQ(Column(peaks, 1, "peak_bac"), "NA");
  EXPECT_EQ(Column(peaks, 1, "na_reason"), "the equations need the client's sex");
  EXPECT_EQ(Column(peaks, 2, "peak_bac"), "NA");
  EXPECT_EQ(Column(peaks, 2, "na_reason"), "the equations need the client's weight_kg");
}

TEST(OutcomesBacModelsTest, BadMeasuresAndOptions) {
  Study study;
  const std::string input = study.Write(
      "days.csv", std::string(kHeader) + "A,2024-01-01,2,F,60,,,\n" + "A,2024-01-02,1,F,61,,,\n" +
                      "B,2024-01-01,2,F,60,-1,,\n" + "C,2024-01-01,2,F,0,,,\n");
  const auto run =
      RunBatchHere({"outcomes", input, "--input-unit", "US14", "-o", study.File("out.csv"),
                    "--bac-days", study.File("peaks.csv"), "--keep-going"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("weight_kg: 61 differs from 60"));
  EXPECT_THAT(run.err, HasSubstr("hours: must be 0 or more"));
  EXPECT_THAT(run.err, HasSubstr("weight_kg: must be greater than 0"));
  // --bac-days alone takes all three equations; no client was scored.
  EXPECT_EQ(Lines(study.Read("peaks.csv")).size(), 1u);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--bac-models", "widmark"},
        std::vector<std::string>{"--bac-days", study.File("p.csv"), "--bac-models", "seidl"},
        std::vector<std::string>{"-o", study.File("p.csv"), "--bac-days", study.File("p.csv")}}) {
    std::vector<std::string> full = {"outcomes", input, "--input-unit", "US14"};
    full.insert(full.end(), args.begin(), args.end());
    const auto bad = RunBatchHere(full);
    EXPECT_EQ(bad.status, 2) << bad.err;
  }
}

}  // namespace
}  // namespace gavrol
