// The BAC equations: hand-computed occasions for each, the zero floor, the
// NA rules, the band's edges, and the legacy equation against the screens'.
#include "outcomes/bac_models.h"

#include <gtest/gtest.h>

#include "calc/formulas.h"

namespace gavrol::outcomes {
namespace {

constexpr float kHandTolerance = 1e-3f;  // the hand figures have 4-5 decimals

Drinker Man70() { return {'M', 70, 40, 175}; }
Drinker Body(char sex, float kg) { return {sex, kg, std::nullopt, std::nullopt}; }
Drinker Woman60() { return {'F', 60, 30, 165}; }

struct HandCase {
  const char* what;
  BacEquation equation;
  Drinker drinker;
  float grams;
  float hours;
  float peak, low, high;  // mg%, worked by hand (docs/batch.md shows the working)
};

// Widmark: 100 x g / (r x kg x 1000) x 1000 mg%, less 15 an hour.
//   40 g, 70 kg man: 4000 / (0.68 x 70) = 84.03361; band 84.03361 / 1.2 = 70.02801 less 25 an
//   hour, 84.03361 / 0.8 = 105.04202 less 10 an hour.
//   42 g, 60 kg woman: 4200 / (0.55 x 60) = 127.27273.
// Watson: TBW man 2.447 - 0.09516 x 40 + 0.1074 x 175 + 0.3362 x 70 = 40.9696, r = 40.9696 / 56
//   = 0.7316, rise 4000 / (0.7316 x 70) = 78.10669; woman -2.097 + 0.1069 x 165 + 0.2466 x 60 =
//   30.3375, r = 30.3375 / 48 = 0.63203125, rise 4200 / (0.63203125 x 60) = 110.75402.
const HandCase kHandCases[] = {
    {"widmark man at once", BacEquation::kWidmark, Man70(), 40, 0, 84.03361f, 70.02801f, 105.04202f},
    {"widmark man 2 h", BacEquation::kWidmark, Man70(), 40, 2, 54.03361f, 20.02801f, 85.04202f},
    {"widmark woman 3 x 14 g over 2 h", BacEquation::kWidmark, Woman60(), 42, 2, 97.27273f,
     56.06061f, 139.09091f},
    {"watson man at once", BacEquation::kWatson, Man70(), 40, 0, 78.10669f, 65.08891f, 97.63337f},
    {"watson woman 3 x 14 g over 2 h", BacEquation::kWatson, Woman60(), 42, 2, 80.75402f,
     42.29501f, 118.44252f},
    // The floor: 84.03 less 90 is 0, while the slow, small-r end still holds 105.04 - 60.
    {"widmark man 6 h", BacEquation::kWidmark, Man70(), 40, 6, 0, 0, 45.04202f},
    {"widmark nothing left", BacEquation::kWidmark, Man70(), 10, 5, 0, 0, 0},
    {"widmark no drinks", BacEquation::kWidmark, Woman60(), 0, 0, 0, 0, 0},
};

TEST(BacModelsTest, HandComputedOccasions) {
  const WidmarkParameters parameters;
  for (const HandCase& c : kHandCases) {
    SCOPED_TRACE(c.what);
    const BacEstimate e = c.equation == BacEquation::kWidmark
                              ? WidmarkPeak(c.drinker, c.grams, c.hours, parameters)
                              : WatsonPeak(c.drinker, c.grams, c.hours, parameters);
    ASSERT_TRUE(e.bac.has_value()) << e.na_reason;
    EXPECT_NEAR(e.bac->peak, c.peak, kHandTolerance);
    EXPECT_NEAR(e.bac->low, c.low, kHandTolerance);
    EXPECT_NEAR(e.bac->high, c.high, kHandTolerance);
    EXPECT_EQ(e.beta, 15);
  }
}

TEST(BacModelsTest, DistributionFactorsUsed) {
  const WidmarkParameters parameters;
  EXPECT_EQ(WidmarkPeak(Man70(), 40, 0, parameters).r, 0.68f);
  EXPECT_EQ(WidmarkPeak(Woman60(), 40, 0, parameters).r, 0.55f);
  EXPECT_NEAR(*WatsonPeak(Man70(), 40, 0, parameters).r, 0.7316f, 1e-6f);
  EXPECT_NEAR(*WatsonPeak(Woman60(), 40, 0, parameters).r, 0.63203125f, 1e-6f);
}

TEST(BacModelsTest, WatsonIsNaWithoutAgeOrHeight) {
  const WidmarkParameters parameters;
  struct Case {
    const char* what;
    Drinker drinker;
  };
  const Case cases[] = {
      {"man, no age", {'M', 70, std::nullopt, 175}},
      {"man, no height", {'M', 70, 40, std::nullopt}},
      {"woman, no height", {'F', 60, 30, std::nullopt}},
      // Her equation has no age term, but it describes adults of known age.
      {"woman, no age", {'F', 60, std::nullopt, 165}},
      {"neither", {'F', 60, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BacEstimate e = WatsonPeak(c.drinker, 40, 1, parameters);
    EXPECT_FALSE(e.bac.has_value());
    EXPECT_FALSE(e.r.has_value());
    EXPECT_EQ(e.na_reason, "watson needs age and height_cm");
    // Widmark needs neither.
    EXPECT_TRUE(WidmarkPeak(c.drinker, 40, 1, parameters).bac.has_value());
  }
  // Measures for which Watson's water is not positive have no r either.
  const BacEstimate none = WatsonPeak({'F', 5, 30, 1}, 40, 0, parameters);
  EXPECT_FALSE(none.bac.has_value());
  EXPECT_NE(none.na_reason.find("total body water"), std::string::npos);
}

TEST(BacModelsTest, BandEdgesFollowTheirDefinition) {
  // The band's elimination range always holds the equation's own rate.
  struct Case {
    float beta, fast, slow;
  };
  for (const Case& c : {Case{15, 25, 10}, Case{30, 30, 10}, Case{8, 25, 8}, Case{10, 25, 10}}) {
    SCOPED_TRACE(c.beta);
    WidmarkParameters parameters;
    parameters.beta = c.beta;
    const BacEstimate e = WidmarkPeak(Man70(), 40, 1, parameters);
    const double rise = 4000.0 / (0.68 * 70.0);
    EXPECT_NEAR(e.bac->peak, rise - c.beta, kHandTolerance);
    EXPECT_NEAR(e.bac->low, rise / 1.2 - c.fast, kHandTolerance);
    EXPECT_NEAR(e.bac->high, rise / 0.8 - c.slow, kHandTolerance);
    EXPECT_LE(e.bac->low, e.bac->peak);
    EXPECT_LE(e.bac->peak, e.bac->high);
  }
  // A study's own r moves the band with it.
  WidmarkParameters own;
  own.r_men = 0.8f;
  const BacEstimate e = WidmarkPeak(Man70(), 56, 0, own);
  EXPECT_NEAR(e.bac->peak, 100, kHandTolerance);
  EXPECT_NEAR(e.bac->low, 100 / 1.2, kHandTolerance);
  EXPECT_NEAR(e.bac->high, 125, kHandTolerance);
}

TEST(BacModelsTest, LegacyIsThePeakBacScreen) {
  struct Case {
    Drinker drinker;
    LegacyDrinks drinks;
    float hours;
    float peak;
  };
  const Case cases[] = {
      // 187.5 in exact arithmetic, but the screens' 2.2 is the single 2.20000005.
      {Body('F', 60), {'U', 5.5f}, 0, 187},
      {Body('F', 60), {'A', 3}, 1.5f, 64},
      {Body('M', 70), {'I', 40}, 1, 50},
      {Body('F', 60), {'U', 1}, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peak);
    const BacEstimate e = LegacyPeak(c.drinker, c.drinks, c.hours);
    ASSERT_TRUE(e.bac.has_value()) << e.na_reason;
    EXPECT_EQ(e.bac->peak, c.peak);
    UnitDescriptions units;
    DescribeDrinkUnit(c.drinks.unit_code, units);
    EXPECT_EQ(e.bac->peak, PeakBac(units, 'K', c.drinker.sex, c.drinker.weight_kg,
                                   c.drinks.sdus, c.hours));
    EXPECT_EQ(e.beta, 16);
    EXPECT_FALSE(e.r.has_value());
  }
  // The band works on the unrounded rise, 187.4999957 for the first case.
  const BacBand band = *LegacyPeak(Body('F', 60), {'U', 5.5f}, 2).bac;
  EXPECT_EQ(band.peak, 155);  // 187 - 32
  EXPECT_NEAR(band.low, 187.5 / 1.2 - 50, kHandTolerance);
  EXPECT_NEAR(band.high, 187.5 / 0.8 - 20, kHandTolerance);
}

TEST(BacModelsTest, LegacyBeyondSixteenBitsIsNa) {
  const BacEstimate e = LegacyPeak(Body('M', 0.01f), {'U', 100}, 0);
  EXPECT_FALSE(e.bac.has_value());
  EXPECT_NE(e.na_reason.find("16-bit"), std::string::npos);
}

TEST(BacModelsTest, BeyondTheSinglesRangeIsNa) {
  const BacEstimate e = WidmarkPeak(Body('M', 1e-37f), 40, 0, WidmarkParameters{});
  EXPECT_FALSE(e.bac.has_value());
  EXPECT_NE(e.na_reason.find("beyond the range"), std::string::npos);
}

TEST(BacModelsTest, EquationLists) {
  const auto all = ParseEquationList("legacy,widmark,watson");
  ASSERT_TRUE(std::holds_alternative<std::vector<BacEquation>>(all));
  EXPECT_EQ(std::get<std::vector<BacEquation>>(all),
            (std::vector<BacEquation>{BacEquation::kLegacy, BacEquation::kWidmark,
                                      BacEquation::kWatson}));
  const auto two = ParseEquationList("Watson, legacy");
  EXPECT_EQ(std::get<std::vector<BacEquation>>(two),
            (std::vector<BacEquation>{BacEquation::kWatson, BacEquation::kLegacy}));
  for (const char* bad : {"", "widmark,", "forrest", "widmark,WIDMARK", "wid mark"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseEquationList(bad)));
  }
}

TEST(BacModelsTest, RunningCurveFallsAndFloors) {
  // 30 mg% at 1:30 and 20 more at 2:30, falling 15 an hour: 30 - 7.5 at hour 2, then
  // 22.5 - 7.5 + 20 = 35 at 2:30 and 27.5 at hour 3; zero from hour 5 (27.5 - 30).
  const TimedRise drinks[] = {{1.5f, 30}, {2.5f, 20}};
  const HourlyCurve curve = RunningCurve(drinks, 15);
  EXPECT_EQ(curve[0], 0);
  EXPECT_EQ(curve[1], 0);
  EXPECT_EQ(curve[2], 22.5f);
  EXPECT_EQ(curve[3], 27.5f);
  EXPECT_EQ(curve[4], 12.5f);
  EXPECT_EQ(curve[5], 0);
  EXPECT_EQ(curve[168], 0);

  const BandedCurve band = BandedRunningCurve(drinks, 15);
  EXPECT_EQ(band.bac, curve);
  EXPECT_EQ(band.low[2], 25 - 12.5f);           // 30 / 1.2 less 25 for half an hour
  EXPECT_EQ(band.high[2], 37.5f - 5);           // 30 / 0.8 less 10 for half an hour
  // A drink at the week's last hour counts at its end; one after it never.
  const TimedRise late[] = {{167.5f, 30}, {168, 50}};
  EXPECT_EQ(RunningCurve(late, 15)[168], 22.5f);
}

}  // namespace
}  // namespace gavrol::outcomes
