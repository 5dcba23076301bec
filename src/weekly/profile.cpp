#include "weekly/profile.h"

#include <algorithm>
#include <cstdint>

#include "calc/formulas.h"
#include "core/numbers.h"

namespace gavrol {
namespace {

// Holds an extended result as a single: the one rounding of a stored value.
float Store(long double value) { return static_cast<float>(value); }

float Time(const DrinkList& list, int i) { return list.time[static_cast<std::size_t>(i - 1)]; }
float Sdus(const DrinkList& list, int i) { return list.sdus[static_cast<std::size_t>(i - 1)]; }

// Marks a drink that falls in no hour of the profile.
constexpr std::uint8_t kNoHour = 0xFF;
static_assert(kWeekHours < kNoHour && kMaxDrinks <= 256, "hours and drink indexes fit a byte");

void Between(const StepHook& hook) {
  if (hook) hook();
}

// R(i), the BAC just after drink i, from R(i-1): the BAC falls by the
// elimination rate between the two drinks, never below 0.
template <typename Rise>
float NextRunningBac(const DrinkList& list, const Rise& rise, float previous, int i) {
  float c = Store(static_cast<long double>(previous) -
                  static_cast<long double>(EliminationRate) *
                      (static_cast<long double>(Time(list, i)) - Time(list, i - 1)));
  if (c < 0) c = 0;
  return Store(static_cast<long double>(c) + rise(i));
}

// Each computation below takes the rise of drink i from `rise(i)`: DrinkRise
// itself when each reports its own errors, or the rises found once for all.
auto RiseFrom(const DrinkList& list, const BacModel& model) {
  return [&list, &model](int i) { return DrinkRise(model, Sdus(list, i)); };
}
auto RiseFrom(const DrinkRises& rises) {
  return [&rises](int i) { return rises[static_cast<std::size_t>(i - 1)]; };
}

template <typename Rise>
BacAtTime WeeklyMaximumOf(const DrinkList& list, const Rise& rise, const StepHook& between_steps) {
  BacAtTime maximum;
  if (list.n == 0) return maximum;
  float r = rise(1);
  maximum = {r, Time(list, 1)};
  for (int i = 2; i <= list.n; ++i) {
    Between(between_steps);
    r = NextRunningBac(list, rise, r, i);
    if (r > maximum.bac) maximum = {r, Time(list, i)};
  }
  return maximum;
}


template <typename Rise>
DayMaxima DailyMaximaOf(const DrinkList& list, const Rise& rise, const StepHook& between_steps) {
  DayMaxima days;
  for (int p = 1; p <= kDaysPerWeek; ++p)
    days[static_cast<std::size_t>(p)] = {0, Store(24 * (p - 1))};
  float r = 0;
  for (int i = 1; i <= list.n; ++i) {
    if (i > 1) Between(between_steps);
    const float t = Time(list, i);
    const auto q = static_cast<int>(IntFloor(static_cast<long double>(t) / 24.0L + 1.0L));
    r = i == 1 ? rise(1) : NextRunningBac(list, rise, r, i);
    // The BAC this drink leaves at the start of each later day; a later drink
    // before that day replaces it.
    for (int k = q; k <= 6; ++k) {
      const float until = Store(static_cast<long double>(24 * k) - t);
      const float eliminated = Store(static_cast<long double>(EliminationRate) * until);
      float v = Store(static_cast<long double>(r) - eliminated);
      if (v < 0) v = 0;
      days[static_cast<std::size_t>(k + 1)] = {v, Store(24 * k)};
    }
    if (q <= 7 && r > days[static_cast<std::size_t>(q)].bac) {
      days[static_cast<std::size_t>(q)] = {r, t};
    }
  }
  return days;
}

template <typename Rise>
HourlyBac HourlyProfileOf(const DrinkList& list, const Rise& rise, const StepHook& between_steps) {
  HourlyBac hourly{};
  auto decay = [](float bac, long double hours) {
    const float dt = Store(hours);
    const float e = Store(static_cast<long double>(EliminationRate) * dt);
    const float v = Store(static_cast<long double>(bac) - e);
    return v < 0 ? 0.0f : v;
  };
  // The drinks of each hour, in list order: the running BAC within an hour
  // follows the list, sorted or not, so the drinks are bucketed by hour
  // (stably) rather than assumed to stand in time order. A drink's hour is
  // INT of its time; times before 0, from 168 on, or not numbers fall in no
  // hour (for 0 <= t < 168 the truncation is INT, -0 included).
  std::array<std::uint8_t, kMaxDrinks> hour_of{};
  std::array<int, kWeekHours + 1> first{};  // first[h]: start of hour h's drinks in `order`
  for (int j = 0; j < list.n; ++j) {
    const float t = list.time[static_cast<std::size_t>(j)];
    if (!(t >= 0 && t < static_cast<float>(kWeekHours))) {
      hour_of[static_cast<std::size_t>(j)] = kNoHour;
      continue;
    }
    const auto h = static_cast<std::uint8_t>(t);
    hour_of[static_cast<std::size_t>(j)] = h;
    ++first[static_cast<std::size_t>(h) + 1];
  }
  for (std::size_t h = 1; h <= kWeekHours; ++h) first[h] += first[h - 1];
  std::array<std::uint8_t, kMaxDrinks> order{};
  {
    std::array<int, kWeekHours> next{};
    std::copy_n(first.begin(), kWeekHours, next.begin());
    for (int j = 0; j < list.n; ++j) {
      const std::uint8_t h = hour_of[static_cast<std::size_t>(j)];
      if (h == kNoHour) continue;
      order[static_cast<std::size_t>(next[h]++)] = static_cast<std::uint8_t>(j);
    }
  }

  for (int h = 0; h < kWeekHours; ++h) {
    if (h > 0) Between(between_steps);
    float c = hourly[static_cast<std::size_t>(h)];
    // An hour that begins at 0 and has no drink ends at 0: a whole hour's
    // elimination from 0 is below 0, which the profile holds as 0.
    static_assert(EliminationRate > 0);
    if (c == 0 && first[static_cast<std::size_t>(h)] == first[static_cast<std::size_t>(h) + 1]) {
      hourly[static_cast<std::size_t>(h + 1)] = 0;
      continue;
    }
    float last = Store(h);
    for (int k = first[static_cast<std::size_t>(h)]; k < first[static_cast<std::size_t>(h) + 1];
         ++k) {
      const std::size_t j = order[static_cast<std::size_t>(k)];
      const float t = list.time[j];
      const float v = decay(c, static_cast<long double>(t) - last);
      last = t;
      c = Store(static_cast<long double>(v) + rise(static_cast<int>(j) + 1));
    }
    if (first[static_cast<std::size_t>(h)] == first[static_cast<std::size_t>(h) + 1]) {
      // No drink: a whole hour from the stroke, dt = 1 and so e = the rate.
      const float v = Store(static_cast<long double>(c) - EliminationRate);
      hourly[static_cast<std::size_t>(h + 1)] = v < 0 ? 0.0f : v;
      continue;
    }
    hourly[static_cast<std::size_t>(h + 1)] = decay(c, static_cast<long double>(h + 1) - last);
  }
  return hourly;
}

}  // namespace

float DrinkRise(const BacModel& model, float sdus) {
  float u = 0;
  RunStep(model.errors, [&] { u = UsDrinks(model.units, sdus); });
  float rise = 0;
  RunStep(model.errors, [&] {
    rise = Store(BacRise(model.gender_constant, model.weight_factor, model.weight, u));
  });
  return rise;
}

DrinkRises RisesOf(const DrinkList& list, const BacModel& model) {
  DrinkRises rises{};
  for (int i = 1; i <= list.n; ++i) {
    rises[static_cast<std::size_t>(i - 1)] = DrinkRise(model, Sdus(list, i));
  }
  return rises;
}

BacAtTime WeeklyMaximum(const DrinkList& list, const BacModel& model,
                        const StepHook& between_steps) {
  return WeeklyMaximumOf(list, RiseFrom(list, model), between_steps);
}
BacAtTime WeeklyMaximum(const DrinkList& list, const DrinkRises& rises) {
  return WeeklyMaximumOf(list, RiseFrom(rises), {});
}

DayMaxima DailyMaxima(const DrinkList& list, const BacModel& model, const StepHook& between_steps) {
  return DailyMaximaOf(list, RiseFrom(list, model), between_steps);
}
DayMaxima DailyMaxima(const DrinkList& list, const DrinkRises& rises) {
  return DailyMaximaOf(list, RiseFrom(rises), {});
}

HourlyBac HourlyProfile(const DrinkList& list, const BacModel& model,
                        const StepHook& between_steps) {
  return HourlyProfileOf(list, RiseFrom(list, model), between_steps);
}
HourlyBac HourlyProfile(const DrinkList& list, const DrinkRises& rises) {
  return HourlyProfileOf(list, RiseFrom(rises), {});
}

float WeeklySduTotal(const DrinkList& list) {
  float total = 0;
  for (int i = 1; i <= list.n; ++i) total = Store(static_cast<long double>(total) + Sdus(list, i));
  return total;
}

}  // namespace gavrol
