#include "outcomes/measures.h"

#include <gtest/gtest.h>

#include <optional>

namespace gavrol::outcomes {
namespace {

constexpr double NA = kMissingDay;

// Two weeks from Monday 2026-01-05, three days not recalled:
//   Mon 0, Tue 28, Wed -, Thu 56, Fri 70, Sat 0, Sun 0,
//   Mon 14, Tue -, Wed -, Thu 0, Fri 84, Sat 42, Sun 0.
DaySeries TwoWeeks(Sex sex) {
  DaySeries s;
  s.client_id = "SITE01-0001";
  s.sex = sex;
  s.start = DaysFromCivil({2026, 1, 5});
  s.grams = {0, 28, NA, 56, 70, 0, 0, 14, NA, NA, 0, 84, 42, 0};
  return s;
}

TEST(Measures, TwoWeeksWithMissingDaysByHand) {
  const DaySeries s = TwoWeeks(Sex::kFemale);
  const OutcomeMeasures m = ComputeMeasures(WholePeriod(s), {});
  EXPECT_EQ(FormatIsoDate(m.period_start), "2026-01-05");
  EXPECT_EQ(FormatIsoDate(m.period_end), "2026-01-18");
  EXPECT_EQ(m.days, 14u);
  EXPECT_EQ(m.known_days, 11u);
  EXPECT_EQ(m.missing_days, 3u);
  // 5 abstinent of 11 known; 294 g on 6 drinking days.
  EXPECT_DOUBLE_EQ(*m.pda, 500.0 / 11.0);
  EXPECT_DOUBLE_EQ(*m.ddd_g, 49.0);
  EXPECT_DOUBLE_EQ(m.grams_total, 294.0);
  EXPECT_DOUBLE_EQ(*m.grams_per_day, 294.0 / 11.0);
  EXPECT_DOUBLE_EQ(*m.max_g_day, 84.0);
  // Heavy for a woman: 56, 70 and 84 g.
  EXPECT_DOUBLE_EQ(*m.phdd, 300.0 / 11.0);
  EXPECT_EQ(m.no_heavy_days, 0);
  EXPECT_EQ(m.days_to_first_drink, 1u);
  EXPECT_EQ(m.days_to_first_heavy, 3u);
  EXPECT_EQ(m.who_level, 2);  // 26.7 g a day
  // Sat-Sun of the first week; a missing day ends a run.
  EXPECT_EQ(m.abstinent_run_max, 2u);
  EXPECT_EQ(m.continuous_abstinence, 0);
  // Friday and Saturday: 70 + 0 + 84 + 42 over 4 days; the other 7 known days
  // 98 g.
  EXPECT_DOUBLE_EQ(*m.weekend_g_per_day, 49.0);
  EXPECT_DOUBLE_EQ(*m.weekday_g_per_day, 14.0);
  EXPECT_FALSE(m.insufficient);
  EXPECT_TRUE(m.implausible_days.empty());
}

TEST(Measures, SexSpecificMeasuresFollowTheSex) {
  const OutcomeMeasures man = ComputeMeasures(WholePeriod(TwoWeeks(Sex::kMale)), {});
  EXPECT_DOUBLE_EQ(*man.phdd, 200.0 / 11.0);  // 70 and 84 g
  EXPECT_EQ(man.days_to_first_heavy, 4u);
  EXPECT_EQ(man.who_level, 1);

  const OutcomeMeasures unknown = ComputeMeasures(WholePeriod(TwoWeeks(Sex::kUnknown)), {});
  EXPECT_FALSE(unknown.phdd);
  EXPECT_FALSE(unknown.no_heavy_days);
  EXPECT_FALSE(unknown.days_to_first_heavy);
  EXPECT_FALSE(unknown.who_level);
  EXPECT_DOUBLE_EQ(*unknown.pda, 500.0 / 11.0);  // the rest does not need it

  MeasureOptions higher;
  higher.heavy = {84.0, 100.0};
  const OutcomeMeasures raised = ComputeMeasures(WholePeriod(TwoWeeks(Sex::kFemale)), higher);
  EXPECT_DOUBLE_EQ(*raised.phdd, 100.0 / 11.0);
  EXPECT_EQ(raised.days_to_first_heavy, 11u);
  const OutcomeMeasures none = ComputeMeasures(WholePeriod(TwoWeeks(Sex::kMale)), higher);
  EXPECT_DOUBLE_EQ(*none.phdd, 0.0);
  EXPECT_EQ(none.no_heavy_days, 1);
  EXPECT_FALSE(none.days_to_first_heavy);
}

TEST(Measures, NoKnownDayLeavesOnlyTheCounts) {
  DaySeries s;
  s.sex = Sex::kMale;
  s.grams.assign(10, NA);
  MeasureOptions options;
  options.max_missing = {MissingLimit::Kind::kCount, 3};
  const OutcomeMeasures m = ComputeMeasures(WholePeriod(s), options);
  EXPECT_EQ(m.days, 10u);
  EXPECT_EQ(m.known_days, 0u);
  EXPECT_EQ(m.missing_days, 10u);
  EXPECT_EQ(m.grams_total, 0.0);
  EXPECT_EQ(m.abstinent_run_max, 0u);
  EXPECT_TRUE(m.insufficient);
  EXPECT_FALSE(m.pda || m.ddd_g || m.phdd || m.grams_per_day || m.max_g_day || m.who_level ||
               m.days_to_first_drink || m.days_to_first_heavy || m.continuous_abstinence ||
               m.weekday_g_per_day || m.weekend_g_per_day || m.no_heavy_days);
}

TEST(Measures, AbstinenceWholeAndBrokenByAMissingDay) {
  DaySeries s;
  s.sex = Sex::kFemale;
  s.start = DaysFromCivil({2026, 3, 2});  // a Monday
  s.grams.assign(5, 0.0);                 // Monday to Friday
  OutcomeMeasures m = ComputeMeasures(WholePeriod(s), {});
  EXPECT_EQ(m.continuous_abstinence, 1);
  EXPECT_DOUBLE_EQ(*m.pda, 100.0);
  EXPECT_FALSE(m.ddd_g);
  EXPECT_FALSE(m.days_to_first_drink);
  EXPECT_FALSE(m.days_to_first_heavy);
  EXPECT_EQ(m.max_g_day, 0.0);
  EXPECT_EQ(m.who_level, 1);  // abstinence is the low level
  EXPECT_EQ(m.abstinent_run_max, 5u);
  EXPECT_DOUBLE_EQ(*m.weekend_g_per_day, 0.0);

  s.grams[2] = NA;
  s.grams.resize(4);  // Monday to Thursday, Wednesday not recalled
  m = ComputeMeasures(WholePeriod(s), {});
  EXPECT_EQ(m.continuous_abstinence, 0);  // missing data counts against it
  EXPECT_DOUBLE_EQ(*m.pda, 100.0);
  EXPECT_EQ(m.abstinent_run_max, 2u);
  EXPECT_FALSE(m.weekend_g_per_day);  // no Friday or Saturday
}

TEST(Measures, ImplausibleDaysAreListedNotChanged) {
  DaySeries s;
  s.start = DaysFromCivil({2026, 1, 1});
  s.grams = {840.0, 840.5, 10.0, 2000.0};
  const OutcomeMeasures m = ComputeMeasures(WholePeriod(s), {});
  ASSERT_EQ(m.implausible_days.size(), 2u);
  EXPECT_EQ(FormatIsoDate(m.implausible_days[0]), "2026-01-02");
  EXPECT_EQ(FormatIsoDate(m.implausible_days[1]), "2026-01-04");
  EXPECT_DOUBLE_EQ(*m.max_g_day, 2000.0);
}

struct WhoCase {
  double grams_per_day;
  Sex sex;
  std::optional<int> level;
};

TEST(WhoRiskLevel, BandEdgesBySex) {
  const WhoCase cases[] = {
      {0.0, Sex::kMale, 1},
      {40.0, Sex::kMale, 1},
      {40.001, Sex::kMale, 2},
      {60.0, Sex::kMale, 2},
      {60.001, Sex::kMale, 3},
      {100.0, Sex::kMale, 3},
      {100.001, Sex::kMale, 4},
      {0.0, Sex::kFemale, 1},
      {20.0, Sex::kFemale, 1},
      {20.001, Sex::kFemale, 2},
      {40.0, Sex::kFemale, 2},
      {40.001, Sex::kFemale, 3},
      {60.0, Sex::kFemale, 3},
      {60.001, Sex::kFemale, 4},
      {500.0, Sex::kFemale, 4},
      {30.0, Sex::kUnknown, std::nullopt},
      // 20 g a day reached through a sum of tenths still counts as 20.
      {0.1 + 0.2 + 19.7, Sex::kFemale, 1},
  };
  for (const WhoCase& c : cases) {
    EXPECT_EQ(WhoRiskLevel(c.grams_per_day, c.sex), c.level)
        << c.grams_per_day << " g, sex " << static_cast<int>(c.sex);
  }
}

struct HeavyCase {
  double grams;
  Sex sex;
  bool heavy;
};

TEST(HeavyDay, CutOffsAtTheirEdges) {
  const HeavyCase cases[] = {
      {55.99, Sex::kFemale, false},
      {56.0, Sex::kFemale, true},
      {4 * 14.0, Sex::kFemale, true},
      {7 * 8.0, Sex::kFemale, true},
      {69.99, Sex::kMale, false},
      {70.0, Sex::kMale, true},
      {56.0, Sex::kMale, false},
      {5 * 14.0, Sex::kMale, true},
      {500.0, Sex::kUnknown, false},
      // A last-place rounding below the edge is the edge; a ten-thousandth is
      // not.
      {56.0 * (1 - 1e-13), Sex::kFemale, true},
      {55.9999, Sex::kFemale, false},
  };
  for (const HeavyCase& c : cases) {
    EXPECT_EQ(IsHeavyDay(c.grams, c.sex, {}), c.heavy)
        << c.grams << " g, sex " << static_cast<int>(c.sex);
  }
}

TEST(MissingLimit, CountsAndFractions) {
  using K = MissingLimit::Kind;
  EXPECT_FALSE((MissingLimit{K::kNone, 0}.Exceeded(100, 100)));
  EXPECT_FALSE((MissingLimit{K::kCount, 0}.Exceeded(0, 30)));
  EXPECT_TRUE((MissingLimit{K::kCount, 0}.Exceeded(1, 30)));
  EXPECT_FALSE((MissingLimit{K::kCount, 6}.Exceeded(6, 90)));
  EXPECT_TRUE((MissingLimit{K::kCount, 6}.Exceeded(7, 90)));
  EXPECT_FALSE((MissingLimit{K::kFraction, 0.2}.Exceeded(18, 90)));
  EXPECT_TRUE((MissingLimit{K::kFraction, 0.2}.Exceeded(19, 90)));
  EXPECT_TRUE((MissingLimit{K::kFraction, 0.2}.Exceeded(2, 5)));  // 20 % of 5 is 1
}

TEST(Blocks, ThirtyDayBlocksCountFromTheirOwnFirstDay) {
  DaySeries s;
  s.sex = Sex::kMale;
  s.start = DaysFromCivil({2026, 1, 1});
  s.grams.assign(65, 0.0);
  s.grams[10] = 20;  // block 1, day 11
  s.grams[45] = 80;  // block 2, day 16: heavy
  s.grams[61] = NA;  // block 3
  ASSERT_EQ(BlockCount(s), 3u);
  const OutcomeMeasures b1 = ComputeMeasures(Stretch(s, 0, kBlockDays), {});
  const OutcomeMeasures b2 = ComputeMeasures(Stretch(s, 30, kBlockDays), {});
  const OutcomeMeasures b3 = ComputeMeasures(Stretch(s, 60, kBlockDays), {});
  EXPECT_EQ(b1.days_to_first_drink, 10u);
  EXPECT_FALSE(b1.days_to_first_heavy);
  EXPECT_EQ(FormatIsoDate(b2.period_start), "2026-01-31");
  EXPECT_EQ(FormatIsoDate(b2.period_end), "2026-03-01");
  EXPECT_EQ(b2.days_to_first_drink, 15u);
  EXPECT_EQ(b2.days_to_first_heavy, 15u);
  EXPECT_EQ(b2.abstinent_run_max, 15u);
  EXPECT_EQ(b3.days, 5u);
  EXPECT_EQ(b3.missing_days, 1u);
  EXPECT_EQ(b3.continuous_abstinence, 0);
  EXPECT_EQ(FormatIsoDate(b3.period_end), "2026-03-06");
  EXPECT_EQ(BlockCount(DaySeries{}), 0u);
  s.grams.resize(60);
  EXPECT_EQ(BlockCount(s), 2u);
}

TEST(ChangeScores, LaterVisitMinusFirst) {
  OutcomeMeasures first, later;
  first.who_level = 4;
  first.pda = 20.0;
  first.phdd = 50.0;
  first.ddd_g = 90.0;
  later.who_level = 2;
  later.pda = 65.5;
  later.ddd_g = 40.0;
  ChangeScores c = CompareVisits(first, later);
  EXPECT_EQ(c.who_level_change, -2);
  EXPECT_EQ(c.two_level_reduction, 1);
  EXPECT_DOUBLE_EQ(*c.pda_change, 45.5);
  EXPECT_FALSE(c.phdd_change);
  EXPECT_DOUBLE_EQ(*c.ddd_g_change, -50.0);

  later.who_level = 3;
  EXPECT_EQ(CompareVisits(first, later).two_level_reduction, 0);
  later.who_level = 4;
  first.who_level = 1;  // a rise is no reduction
  EXPECT_EQ(CompareVisits(first, later).two_level_reduction, 0);
  later.who_level.reset();
  c = CompareVisits(first, later);
  EXPECT_FALSE(c.who_level_change);
  EXPECT_FALSE(c.two_level_reduction);
}

}  // namespace
}  // namespace gavrol::outcomes
