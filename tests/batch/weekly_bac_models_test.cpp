// gavrol-batch weekly --bac-models: each equation's hourly curve and band
// beside the table's own columns; the legacy curve is the screens' profile.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "batch_support.h"
#include "calc/formulas.h"
#include "outcomes/bac_models.h"
#include "weekly/drink_list.h"
#include "weekly/profile.h"
#include "weekly/weekly_fixture.h"

namespace gavrol {
namespace {

using testing::Column;
using ::testing::HasSubstr;
using testing::Lines;
using testing::RunBatchHere;
using testing::Study;

class NoErrors : public ErrorHandler {
 public:
  Recovery Handle(const RuntimeError&) override {
    ADD_FAILURE() << "no step of these weeks fails";
    return Recovery::kSkip;
  }
};

// The band's curves are the equation's own steps run with other rises and
// rates, so the running curve must be the screens' profile step for step.
TEST(WeeklyBacModelsTest, RunningCurveIsTheScreensProfile) {
  struct Week {
    const char* what;
    WeeklyDrinks drinks;
    int begin_day;
    char drink_unit, weight_unit, gender;
    float weight;
  };
  const Week weeks[] = {
      {"Thursday week", testing::ThursdayWeek(), 4, 'U', 'P', 'M', 150},
      {"kilogram week", testing::KilogramWeek(), 1, 'B', 'K', 'F', 68.5f},
  };
  NoErrors errors;
  for (const Week& w : weeks) {
    SCOPED_TRACE(w.what);
    DrinkList list = BuildDrinkList(w.drinks, w.begin_day);
    SortDrinkList(list);
    UnitDescriptions units;
    DescribeDrinkUnit(w.drink_unit, units);
    const BacModel model{units, WeightFactor(w.weight_unit), w.weight, GenderConstant(w.gender),
                         errors};
    std::vector<outcomes::TimedRise> rises;
    for (int i = 0; i < list.n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      rises.push_back({list.time[k], DrinkRise(model, list.sdus[k])});
    }
    const HourlyBac screen = HourlyProfile(list, model);
    const outcomes::HourlyCurve curve = outcomes::RunningCurve(rises, 16);
    for (std::size_t h = 0; h < screen.size(); ++h) EXPECT_EQ(curve[h], screen[h]) << "hour " << h;
  }
}

constexpr char kHeader[] = "client_id,name,gender,weight,begin_day,weekday,time,sdus,age,height_cm\n";

TEST(WeeklyBacModelsTest, CurvesBesideTheTable) {
  Study study;
  // One US drink for a man of 150 pounds at 8:00 pm of the first day, counted from 8:19.8
  // pm: 11.66676 g in 68.03886 kg, Widmark's rise 100 x 11.66676 / (0.68 x 68.03886) =
  // 25.21647, 15.16647 at 9:00 pm (0.67 hours at 15); legacy's rise is 25, 14.28 then.
  const std::string input = study.Write(
      "week.csv", std::string(kHeader) + "P1,,M,150,Mon,Monday,8:00 pm,1,40,175\n" +
                      "P2,,F,130,Mon,Monday,8:00 pm,1,,\n");
  const auto plain = RunBatchHere({"--setup", study.Setup(), "weekly", input});
  const auto run = RunBatchHere({"--setup", study.Setup(), "weekly", input, "--bac-models",
                                 "widmark,legacy,watson"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The table's own columns stand first, as they are without the option.
  const std::vector<std::string> with = Lines(run.out);
  const std::vector<std::string> without = Lines(plain.out);
  ASSERT_EQ(with.size(), 3u);
  for (std::size_t i = 0; i < with.size(); ++i) {
    EXPECT_EQ(with[i].substr(0, without[i].size()), without[i]);
  }
  EXPECT_NEAR(std::stof(Column(run.out, 1, "widmark_bac_hour_21")), 15.16647f, 1e-4f);
  EXPECT_NEAR(std::stof(Column(run.out, 1, "widmark_bac_hour_21_low")),
              25.21647f / 1.2f - 25 * 0.67f, 1e-4f);
  EXPECT_NEAR(std::stof(Column(run.out, 1, "widmark_bac_hour_21_high")),
              25.21647f / 0.8f - 10 * 0.67f, 1e-4f);
  EXPECT_EQ(Column(run.out, 1, "widmark_bac_hour_20"), "0");
  EXPECT_EQ(Column(run.out, 1, "widmark_bac_hour_23"), "0");  // 25.2 - 15 x 2.67 < 0
  EXPECT_EQ(Column(run.out, 1, "legacy_bac_hour_21"), Column(run.out, 1, "bac_hour_21"));
  EXPECT_EQ(Column(run.out, 1, "legacy_bac_hour_21"), "14.279999");
  EXPECT_EQ(Column(run.out, 1, "bac_weight_kg"), "68.03886");
  EXPECT_EQ(Column(run.out, 1, "widmark_r"), "0.68");
  EXPECT_NE(Column(run.out, 1, "watson_bac_hour_21"), "NA");
  // Without age and height, no Watson curve.
  EXPECT_EQ(Column(run.out, 2, "watson_bac_hour_21"), "NA");
  EXPECT_EQ(Column(run.out, 2, "watson_na_reason"), "watson needs age and height_cm");
  EXPECT_EQ(Column(run.out, 2, "widmark_r"), "0.55");
}

TEST(WeeklyBacModelsTest, TheThursdayWeekLegacyCurveIsTheTables) {
  Study study;
  std::string rows = "client_id,gender,weight,begin_day,weekday,time,sdus\n";
  for (const auto& [day, time, sdus] :
       std::vector<std::tuple<const char*, const char*, const char*>>{
           {"4", "08:30P", "1"}, {"4", "08:00P", "1"}, {"5", "10:45P", "0.5"},
           {"5", "07:00P", "1.5"}, {"5", "07:30P", "1"}, {"5", "08:15P", "2"},
           {"5", "09:00P", "1"}, {"5", "11:00P", "1"}, {"6", "12:00A", "1"},
           {"6", "11:45P", "3"}, {"2", "08:01P", "1"}, {"3", "11:50P", "6"}}) {
    rows += std::string("WK,M,150,Thursday,") + day + "," + time + "," + sdus + "\n";
  }
  const auto run = RunBatchHere(
      {"--setup", study.Setup(), "weekly", study.Write("week.csv", rows), "--bac-models", "legacy"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> header = testing::Fields(Lines(run.out).at(0));
  const std::vector<std::string> values = testing::Fields(Lines(run.out).at(1));
  std::map<std::string, std::string> row;
  for (std::size_t i = 0; i < header.size() && i < values.size(); ++i) row[header[i]] = values[i];
  for (int h = 0; h < 168; ++h) {
    const std::string hour = "_hour_" + std::to_string(h);
    SCOPED_TRACE(hour);
    const std::string& legacy = row.at("legacy_bac" + hour);
    EXPECT_EQ(legacy, row.at("bac" + hour));
    EXPECT_LE(std::stof(row.at("legacy_bac" + hour + "_low")), std::stof(legacy));
    EXPECT_GE(std::stof(row.at("legacy_bac" + hour + "_high")), std::stof(legacy));
  }
}

TEST(WeeklyBacModelsTest, ThePictureDrawsTheLegacyBand) {
  Study study;
  const std::string input =
      study.Write("week.csv", std::string(kHeader) + "P1,,M,150,Mon,Monday,8:00 pm,3,,\n");
  for (const char* dir : {"with", "widmark", "without"}) {
    std::filesystem::create_directory(study.path() / dir);
  }
  const auto with = RunBatchHere({"--setup", study.Setup(), "weekly", input, "-o",
                                  study.File("a.csv"), "--plots", study.File("with"),
                                  "--bac-models", "widmark,legacy"});
  ASSERT_EQ(with.status, 0) << with.err;
  const auto widmark = RunBatchHere({"--setup", study.Setup(), "weekly", input, "-o",
                                     study.File("b.csv"), "--plots", study.File("widmark"),
                                     "--bac-models", "widmark"});
  ASSERT_EQ(widmark.status, 0) << widmark.err;
  const auto without = RunBatchHere({"--setup", study.Setup(), "weekly", input, "-o",
                                     study.File("c.csv"), "--plots", study.File("without")});
  ASSERT_EQ(without.status, 0) << without.err;
  // The curve drawn is the screens' profile: only legacy's band belongs round it.
  EXPECT_NE(study.Read("with/P1.svg"), study.Read("without/P1.svg"));
  EXPECT_EQ(study.Read("widmark/P1.svg"), study.Read("without/P1.svg"));
  // The codebook names every equation's column and the band.
  const std::string codebook = study.Read("a.csv.codebook.md");
  EXPECT_THAT(codebook, HasSubstr("widmark_bac_hour_0_low"));
  EXPECT_THAT(codebook, HasSubstr("band_definition"));
}

TEST(WeeklyBacModelsTest, BadMeasuresAndLists) {
  Study study;
  const auto bad_age = RunBatchHere(
      {"--setup", study.Setup(), "weekly",
       study.Write("age.csv", std::string(kHeader) + "P1,,M,150,Mon,Monday,8:00 pm,1,old,175\n"),
       "--bac-models", "watson"});
  EXPECT_EQ(bad_age.status, 1);
  EXPECT_THAT(bad_age.err, HasSubstr("age: \"old\" is not a number"));
  const auto other_height = RunBatchHere(
      {"--setup", study.Setup(), "weekly",
       study.Write("height.csv", std::string(kHeader) + "P1,,M,150,Mon,Monday,8:00 pm,1,40,175\n" +
                                     "P1,,,,,Monday,9:00 pm,1,,180\n"),
       "--bac-models", "watson"});
  EXPECT_EQ(other_height.status, 1);
  EXPECT_THAT(other_height.err, HasSubstr("height_cm: 180 differs"));
  const auto bad_list = RunBatchHere({"--setup", study.Setup(), "weekly", study.File("age.csv"),
                                      "--bac-models", "legacy,seidl"});
  EXPECT_EQ(bad_list.status, 2);
  EXPECT_THAT(bad_list.err, HasSubstr("seidl"));
}

}  // namespace
}  // namespace gavrol
