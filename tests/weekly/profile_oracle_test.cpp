// HourlyProfile walks the drinks once, bucketed by hour. Its results must be
// the very bits of the earlier hour-by-hour rescan of the whole list, which is
// kept here, frozen, as the oracle: same values, same errors in the same
// order, same number of steps between hours; and from the rises found once
// (RisesOf), the same values again, for the weekly and daily maxima too.
//
// GAVROL_PROFILE_ORACLE_CASES=N runs N random weeks instead of the default
// (a large run is worth doing in an optimised build after touching the
// profile).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "calc/formulas.h"
#include "core/numbers.h"
#include "support/test_program.h"
#include "weekly/drink_list.h"
#include "weekly/profile.h"

namespace gavrol {
namespace {

using testing::RecordingHandler;

// The earlier HourlyProfile, unchanged: for each hour, a scan of the whole
// list for the drinks whose INT(time) is that hour.
HourlyBac OracleHourlyProfile(const DrinkList& list, const BacModel& model,
                              const StepHook& between_steps) {
  auto store = [](long double value) { return static_cast<float>(value); };
  HourlyBac hourly{};
  auto decay = [&](float bac, long double hours) {
    const float dt = store(hours);
    const float e = store(static_cast<long double>(EliminationRate) * dt);
    const float v = store(static_cast<long double>(bac) - e);
    return v < 0 ? 0.0f : v;
  };
  for (int h = 0; h < kWeekHours; ++h) {
    if (h > 0 && between_steps) between_steps();
    float c = hourly[static_cast<std::size_t>(h)];
    float last = store(h);
    for (int j = 1; j <= list.n; ++j) {
      const float t = list.time[static_cast<std::size_t>(j - 1)];
      if (IntFloor(t) != h) continue;
      const float v = decay(c, static_cast<long double>(t) - last);
      last = t;
      c = store(static_cast<long double>(v) +
                DrinkRise(model, list.sdus[static_cast<std::size_t>(j - 1)]));
    }
    hourly[static_cast<std::size_t>(h + 1)] = decay(c, static_cast<long double>(h + 1) - last);
  }
  return hourly;
}

struct Person {
  char unit = 'U';
  float weight = 150;
  float gender_constant = 7.5f;
  char weight_unit = 'P';
};

// Runs both on `list`; fails on the first hour (or error, or step count)
// where they part, naming the case.
void ExpectSameAsOracle(const DrinkList& list, const Person& person, const std::string& name) {
  UnitDescriptions units;
  if (person.unit != 0) DescribeDrinkUnit(person.unit, units);  // 0: every factor 0
  RecordingHandler new_errors;
  RecordingHandler old_errors;
  const BacModel new_model{units, WeightFactor(person.weight_unit), person.weight,
                           person.gender_constant, new_errors};
  const BacModel old_model{units, WeightFactor(person.weight_unit), person.weight,
                           person.gender_constant, old_errors};
  int new_steps = 0;
  int old_steps = 0;
  const HourlyBac got = HourlyProfile(list, new_model, [&] { ++new_steps; });
  const HourlyBac want = OracleHourlyProfile(list, old_model, [&] { ++old_steps; });
  for (std::size_t h = 0; h < got.size(); ++h) {
    // Bit patterns, so that -0 against 0 or a NaN would show too.
    if (std::bit_cast<std::uint32_t>(got[h]) != std::bit_cast<std::uint32_t>(want[h])) {
      ADD_FAILURE() << name << ": hour " << h << " is " << got[h] << ", was " << want[h];
      return;
    }
  }
  EXPECT_EQ(new_errors.codes, old_errors.codes) << name;
  EXPECT_EQ(new_steps, old_steps) << name;

  // From the rises found once, the same three results.
  RecordingHandler once_errors;
  const BacModel once_model{units, WeightFactor(person.weight_unit), person.weight,
                            person.gender_constant, once_errors};
  const DrinkRises rises = RisesOf(list, once_model);
  const HourlyBac from_rises = HourlyProfile(list, rises);
  for (std::size_t h = 0; h < got.size(); ++h) {
    if (std::bit_cast<std::uint32_t>(from_rises[h]) != std::bit_cast<std::uint32_t>(want[h])) {
      ADD_FAILURE() << name << ": from the rises, hour " << h << " is " << from_rises[h]
                    << ", was " << want[h];
      return;
    }
  }
  // The maxima take only times a week can hold (the day of a time far
  // before the week, or of no number, is no day position).
  for (int j = 0; j < list.n; ++j) {
    const float t = list.time[static_cast<std::size_t>(j)];
    if (!std::isfinite(t) || t < -24) return;
  }
  EXPECT_EQ(WeeklyMaximum(list, rises), WeeklyMaximum(list, old_model)) << name;
  EXPECT_EQ(DailyMaxima(list, rises), DailyMaxima(list, old_model)) << name;
}

DrinkList ListOf(const std::vector<std::pair<float, float>>& drinks) {
  DrinkList list;
  for (const auto& [time, sdus] : drinks) {
    list.time[static_cast<std::size_t>(list.n)] = time;
    list.sdus[static_cast<std::size_t>(list.n)] = sdus;
    ++list.n;
  }
  return list;
}

TEST(ProfileOracle, EdgeCasesGiveTheOldValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float below_one = std::nextafter(1.0f, 0.0f);
  const float below_end = std::nextafter(168.0f, 0.0f);
  const struct {
    const char* name;
    std::vector<std::pair<float, float>> drinks;
  } cases[] = {
      {"empty week", {}},
      {"one drink at 0", {{0.0f, 1}}},
      {"a drink at -0 counts in hour 0", {{-0.0f, 2}}},
      {"on the stroke of each hour and just before", {{1, 1}, {below_one, 1}, {2, 1}, {3, 3}}},
      {"last moment of the week", {{below_end, 5}}},
      {"at and after the week's end", {{167.5f, 1}, {168, 4}, {200.25f, 2}}},
      {"before the week", {{-0.5f, 3}, {-24, 1}, {0.25f, 1}}},
      {"not a number and infinities", {{nan, 1}, {inf, 1}, {-inf, 1}, {5.5f, 1}}},
      {"many in one hour", {{20.01f, 1}, {20.2f, 2}, {20.4f, 1}, {20.6f, 3}, {20.99f, 1}}},
      {"unsorted: list order within an hour", {{20.9f, 1}, {20.1f, 2}, {3.5f, 1}, {20.5f, 1}}},
      {"equal times", {{7.25f, 1}, {7.25f, 2}, {7.25f, 1}}},
      {"a heavy week that never falls to 0", {{0.33f, 30}, {40, 30}, {90, 30}, {150, 30}}},
      {"tiny and huge amounts", {{1.5f, 1e-7f}, {2.5f, 3e38f}, {4.5f, 1}}},
  };
  for (const auto& c : cases) ExpectSameAsOracle(ListOf(c.drinks), {}, c.name);
  ExpectSameAsOracle(ListOf({{1.5f, 1}, {2.5f, 2}, {170, 1}}), {.unit = 0},
                     "a drink-unit factor of 0 on every drink");
  ExpectSameAsOracle(ListOf({{10.5f, 2}, {11.5f, 1}}), {'B', 60, 9, 'K'}, "kilograms, women");
}

TEST(ProfileOracle, RandomWeeksGiveTheOldValues) {
  int cases = 3000;
  if (const char* n = std::getenv("GAVROL_PROFILE_ORACLE_CASES")) cases = std::atoi(n);
  std::mt19937 random(20261225);
  auto uniform = [&](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
  };
  auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  const char units[] = {'A', 'B', 'U', 'C', 'I'};
  for (int i = 0; i < cases; ++i) {
    const int n = static_cast<int>(random() % (kMaxDrinks + 1));
    DrinkList list;
    list.n = n;
    for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
      // Times as the screens make them (minutes plus the offset), on the
      // hour, anywhere, or outside the week.
      float t = 0;
      const int kind = static_cast<int>(random() % 10);
      if (kind < 5) {
        t = static_cast<float>(static_cast<long double>(random() % (7 * 24 * 60)) / 60.0L +
                               DrinkTimeOffset);
      } else if (kind < 7) {
        t = static_cast<float>(random() % 169);
      } else if (kind < 9) {
        t = uniform(0, 168);
      } else {
        t = uniform(-30, 200);
      }
      list.time[j] = t;
      list.sdus[j] = chance(80) ? static_cast<float>(1 + random() % 16) / 4 : uniform(0, 40);
    }
    // Mostly sorted, as the week's lists are; sometimes in entry order.
    if (chance(85)) SortDrinkList(list);
    const Person person{units[random() % 5], uniform(60, 400), chance(50) ? 7.5f : 9.0f,
                        chance(50) ? 'P' : 'K'};
    ExpectSameAsOracle(list, person, "random week " + std::to_string(i));
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace gavrol
