// gavrol-batch bac: occasions in, one row per occasion and equation out, the
// input's drink definition applied once, NA where an equation lacks its
// inputs, and the refusal of bad input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "batch_support.h"
#include "calc/peak_bac_calculator.h"
#include "core/settings.h"

namespace gavrol {
namespace {

using testing::Column;
using ::testing::HasSubstr;
using testing::Lines;
using testing::RunBatchHere;
using testing::Study;

constexpr char kHeader[] = "client_id,sex,weight_kg,drinks,hours,age,height_cm\n";

TEST(BacBatchTest, HandComputedOccasionsSideBySide) {
  Study study;
  // The two occasions: 40 g for a 70 kg man (40 years, 175 cm) at once, and
  // three 14 g drinks over 2 hours for a 60 kg woman of 30 years, 165 cm.
  const std::string input =
      study.Write("occasions.csv", std::string(kHeader) + "P1,male,70,40,0,40,175\n" +
                                       "P2,f,60,42,2,30,165\n");
  const auto run = RunBatchHere({"bac", input, "--input-unit", "g"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(Lines(run.out).size(), 7u);
  struct Row {
    const char* id;
    const char* model;
    float peak, low, high;
  };
  // docs/batch.md works the second occasion by hand.
  const Row rows[] = {
      {"P1", "legacy", 83, 69.5727f, 104.3591f},  // 40 g = 3.42854 US drinks
      {"P1", "widmark", 84.0336f, 70.0280f, 105.0420f},
      {"P1", "watson", 78.1067f, 65.0889f, 97.6334f},
      {"P2", "legacy", 91, 52.2719f, 133.4079f},  // rise 122.726 rounds to 123, less 32
      {"P2", "widmark", 97.2727f, 56.0606f, 139.0909f},
      {"P2", "watson", 80.7540f, 42.2950f, 118.4425f},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(std::string(rows[i].id) + " " + rows[i].model);
    EXPECT_EQ(Column(run.out, i + 1, "client_id"), rows[i].id);
    EXPECT_EQ(Column(run.out, i + 1, "model"), rows[i].model);
    EXPECT_NEAR(std::stof(Column(run.out, i + 1, "peak_bac")), rows[i].peak, 1e-3f);
    EXPECT_NEAR(std::stof(Column(run.out, i + 1, "peak_bac_low")), rows[i].low, 1e-3f);
    EXPECT_NEAR(std::stof(Column(run.out, i + 1, "peak_bac_high")), rows[i].high, 1e-3f);
    EXPECT_EQ(Column(run.out, i + 1, "input_unit"), "g");
    EXPECT_EQ(Column(run.out, i + 1, "band"), "r-20%+20%_beta10-25");
  }
  EXPECT_EQ(Column(run.out, 2, "r"), "0.68");
  EXPECT_EQ(Column(run.out, 2, "beta"), "15");
  EXPECT_EQ(Column(run.out, 1, "beta"), "16");
  EXPECT_EQ(Column(run.out, 1, "r"), "NA");
  EXPECT_THAT(run.err, HasSubstr("2 occasions scored"));
}

TEST(BacBatchTest, TheDrinkDefinitionIsAppliedOnce) {
  Study study;
  const std::string input = study.Write(
      "occasions.csv", std::string(kHeader) + "W,F,60,5.5,0,,\nA,F,60,3,1.5,,\nI,M,70,40,1,,\n");
  // Three of today's US drinks are 42 g, whatever equation reads them.
  const auto us14 = RunBatchHere({"bac", input, "--input-unit", "US14", "--bac-models", "widmark"});
  ASSERT_EQ(us14.status, 0) << us14.err;
  const auto grams = RunBatchHere({"bac", input, "--input-unit", "g", "--bac-models", "widmark"});
  EXPECT_EQ(Column(us14.out, 1, "grams"), "77");
  EXPECT_EQ(Column(grams.out, 1, "grams"), "5.5");

  // The screens' units go into the screens' equation as they stand, as the peak-BAC
  // calculator takes them with the weight in kilograms: 187 (not 188, the screens' 2.2 being
  // a single), 64 for 3 Australian SDUs over 1.5 hours, 50 for 40 International SDUs.
  struct Case {
    const char* unit;
    std::size_t row;
    const char* peak;
  };
  for (const Case& c : {Case{"legacy_U", 1, "187"}, Case{"legacy_A", 2, "64"},
                        Case{"legacy_I", 3, "50"}}) {
    SCOPED_TRACE(c.unit);
    const auto run = RunBatchHere({"bac", input, "--input-unit", c.unit, "--bac-models", "legacy"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Column(run.out, c.row, "peak_bac"), c.peak);
  }
  // The same SDUs as grams reach the same figure through US standard drinks.
  const auto legacy_grams =
      RunBatchHere({"bac", input, "--input-unit", "legacy_A", "--bac-models", "widmark"});
  EXPECT_NEAR(std::stof(Column(legacy_grams.out, 2, "grams")), 3 * 9.997f, 1e-2f);
}

// The peak-BAC screen itself, with the weight unit K and the drink unit of
// `code`, typed the occasion; its result.
int ScreenPeak(char sex, const std::string& kg, char code, const std::string& sdus,
               const std::string& hours) {
  testing::TestProgram t;
  t.program.settings.WeightUnit = 'K';
  t.program.settings.DrinkUnitCode = code;
  t.console.Type(std::string(sex == 'M' ? "G" : "") + "W" + kg + "\rS" + sdus + "\rH" + hours +
                 "\rP");
  PeakBacValues values;
  DrinkCalculatorValues drinks;
  EXPECT_THROW(PeakBacCalculator(t.program, values, drinks), ScriptEnded);
  return values.peak_bac;
}

TEST(BacBatchTest, LegacyAgreesWithThePeakBacScreen) {
  struct Occasion {
    char sex;
    const char *kg, *sdus, *hours;
    char code;
  };
  const Occasion occasions[] = {
      {'F', "60", "5.5", "0", 'U'},    {'F', "60", "3", "1.5", 'A'},   {'M', "70", "40", "1", 'I'},
      {'M', "82.5", "6", "3", 'B'},    {'F', "55.3", "4.25", "2.5", 'C'}, {'M', "100", "12", ".75", 'U'},
      {'F', "47.9", "1", "0.1", 'B'},  {'M', "63", "9.5", "11", 'A'},  {'F', "71", "2", "7", 'U'},
  };
  Study study;
  for (const Occasion& o : occasions) {
    SCOPED_TRACE(std::string(1, o.sex) + " " + o.kg + " kg, " + o.sdus + " " + o.code + " SDUs, " +
                 o.hours + " h");
    const std::string input = study.Write(
        "occasion.csv", std::string(kHeader) + "S," + o.sex + "," + o.kg + "," + o.sdus + "," +
                            o.hours + ",,\n");
    const auto run = RunBatchHere({"bac", input, "--input-unit", std::string("legacy_") + o.code,
                                   "--bac-models", "legacy"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Column(run.out, 1, "peak_bac"),
              std::to_string(ScreenPeak(o.sex, o.kg, o.code, o.sdus, o.hours)));
  }
}

TEST(BacBatchTest, WatsonIsNaWithoutAgeOrHeight) {
  Study study;
  // Without the optional columns at all, and with them left empty on a row.
  const std::string bare = study.Write("bare.csv", "client_id,sex,weight_kg,drinks,hours\n"
                                                   "X,M,70,40,0\n");
  const auto without = RunBatchHere({"bac", bare, "--input-unit", "g", "--bac-models",
                                     "watson,widmark"});
  ASSERT_EQ(without.status, 0) << without.err;
  EXPECT_EQ(Column(without.out, 1, "peak_bac"), "NA");
  EXPECT_EQ(Column(without.out, 1, "peak_bac_low"), "NA");
  EXPECT_EQ(Column(without.out, 1, "peak_bac_high"), "NA");
  EXPECT_EQ(Column(without.out, 1, "na_reason"), "watson needs age and height_cm");
  EXPECT_EQ(Column(without.out, 2, "na_reason"), "");
  EXPECT_NE(Column(without.out, 2, "peak_bac"), "NA");

  const std::string gaps = study.Write(
      "gaps.csv", std::string(kHeader) + "Y,M,70,40,0,,175\nZ,F,60,42,2,30,\nV,F,60,42,2,30,165\n");
  const auto partial = RunBatchHere({"bac", gaps, "--input-unit", "g", "--bac-models", "watson"});
  ASSERT_EQ(partial.status, 0) << partial.err;
  EXPECT_EQ(Column(partial.out, 1, "peak_bac"), "NA");
  EXPECT_EQ(Column(partial.out, 2, "peak_bac"), "NA");
  EXPECT_NE(Column(partial.out, 3, "peak_bac"), "NA");
}

TEST(BacBatchTest, BadOccasionsAreRefusedWithTheirLine) {
  Study study;
  const std::string input = study.Write(
      "occasions.csv", std::string(kHeader) + "A,M,70,40,0,,\n" + "B,X,70,40,0,,\n" +
                           "C,M,0,40,0,,\n" + "D,M,70,-1,0,,\n" + "E,M,70,1,-2,,\n" +
                           "F,M,70,1,1,-3,\n" + "G,M,70,1,1,,\n");
  const std::string table = study.File("out.csv");
  const auto stopped = RunBatchHere({"bac", input, "--input-unit", "g", "-o", table});
  EXPECT_EQ(stopped.status, 1);
  EXPECT_THAT(stopped.err, HasSubstr("occasions.csv:3: client B: sex:"));
  EXPECT_THAT(stopped.err, HasSubstr("no table was written"));
  EXPECT_FALSE(study.Exists("out.csv"));

  const auto going =
      RunBatchHere({"bac", input, "--input-unit", "g", "-o", table, "--keep-going"});
  EXPECT_EQ(going.status, 1);
  EXPECT_THAT(going.err, HasSubstr(":4: client C: weight_kg: must be greater than 0"));
  EXPECT_THAT(going.err, HasSubstr(":5: client D: drinks: must be 0 or more"));
  EXPECT_THAT(going.err, HasSubstr(":6: client E: hours: must be 0 or more"));
  EXPECT_THAT(going.err, HasSubstr(":7: client F: age: must be greater than 0"));
  EXPECT_THAT(going.err, HasSubstr("2 occasions scored, 5 refused (lines 3, 4, 5, 6, 7)"));
  const std::string written = study.Read("out.csv");
  EXPECT_EQ(Lines(written).size(), 1u + 2 * 3);
  EXPECT_EQ(Column(written, 4, "client_id"), "G");
}

TEST(BacBatchTest, BadOptionsAndHeaders) {
  Study study;
  const std::string input = study.Write("occasions.csv", std::string(kHeader) + "A,M,70,4,0,,\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"bac", input}, 2, "--input-unit is required"},
      {{"bac", input, "--input-unit", "US"}, 2, "--input-unit"},
      {{"bac", input, "--input-unit", "g", "--bac-models", "widmark,forrest"}, 2, "forrest"},
      {{"bac", input, "--input-unit", "g", "--beta", "-1"}, 2, "--beta"},
      {{"bac", study.File("none.csv"), "--input-unit", "g"}, 2, "none.csv"},
      {{"bac", input, "--input-unit", "g", "-o", input}, 2, "-o"},
      {{"bac", study.Write("short.csv", "client_id,sex,weight_kg,drinks\nA,M,70,4\n"),
        "--input-unit", "g"},
       1,
       "no column \"hours\""},
      {{"bac", study.Write("empty.csv", ""), "--input-unit", "g"}, 1, "the file is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto run = RunBatchHere(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_THAT(run.err, HasSubstr(c.message));
  }
}

TEST(BacBatchTest, TheProgramWritesItsTable) {
  Study study;
  study.Write("occasions.csv", std::string(kHeader) + "A,F,60,5.5,0,,\n");
  const auto run = testing::RunChild(GAVROL_BATCH_BINARY,
                                     {"bac", "occasions.csv", "--input-unit", "legacy_U", "-o",
                                      "out.csv", "--bac-models", "legacy,widmark"},
                                     study.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const std::string table = study.Read("out.csv");
  EXPECT_EQ(Lines(table).size(), 3u);
  EXPECT_EQ(Column(table, 1, "peak_bac"), "187");
  EXPECT_EQ(Column(table, 2, "model"), "widmark");
  EXPECT_NE(table.find("\r\n"), std::string::npos);
  // Its codebook beside it names every column, the input's unit and the band.
  const std::string codebook = study.Read("out.csv.codebook.md");
  EXPECT_THAT(codebook, HasSubstr("peak_bac_low"));
  EXPECT_THAT(codebook, HasSubstr("legacy_U"));
  EXPECT_THAT(codebook, HasSubstr("r-20%+20%_beta10-25"));
  EXPECT_THAT(codebook, HasSubstr("r x 1.2 and elimination"));
}

TEST(BacBatchTest, StudyParametersReachTheEquations) {
  Study study;
  const std::string input = study.Write("occasions.csv", std::string(kHeader) + "A,M,70,56,2,,\n");
  const auto run = RunBatchHere({"bac", input, "--input-unit", "g", "--bac-models", "widmark",
                                 "--r-men", "0.8", "--beta", "0.02"});
  ASSERT_EQ(run.status, 0) << run.err;
  // 5600 / (0.8 x 70) = 100, less 20 an hour; the band's slow end keeps 10.
  EXPECT_EQ(Column(run.out, 1, "peak_bac"), "60");
  EXPECT_EQ(Column(run.out, 1, "beta"), "20");
  EXPECT_EQ(Column(run.out, 1, "r"), "0.8");
  EXPECT_EQ(Column(run.out, 1, "peak_bac_high"), "105");
}

}  // namespace
}  // namespace gavrol
