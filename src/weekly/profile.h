// The week's BAC profile: a running BAC followed drink by drink through the
// sorted drink list, the highest BAC of the week and of each day, the BAC at
// every whole hour and the week's total SDUs.
//
// Each named value is held as a single; an expression is carried in extended
// precision and rounded once, where its value is stored. No rounding to whole
// BAC units is done: the profile is kept unrounded.
#pragma once

#include <array>
#include <functional>

#include "core/runtime_error.h"
#include "core/settings.h"
#include "weekly/drink_list.h"

namespace gavrol {

inline constexpr int kWeekHours = 168;

// What a drink's rise depends on besides its SDUs. The arithmetic steps that
// can fail (a drink-unit factor of 0) go to `errors`; a skipped step leaves
// its value unstored (0).
struct BacModel {
  const UnitDescriptions& units;
  float weight_factor;    // WeightFactor of the weight unit
  float weight;           // as typed, never 0
  float gender_constant;  // 7.5 or 9
  ErrorHandler& errors;
};

// The BAC rise of one drink of `sdus`, in BAC units.
float DrinkRise(const BacModel& model, float sdus);

struct BacAtTime {
  float bac = 0;
  float time = 0;  // week hours
  friend bool operator==(const BacAtTime&, const BacAtTime&) = default;
};

// Index p (1-7) is day position p of the week; index 0 is unused.
using DayMaxima = std::array<BacAtTime, 8>;
// Index k (0-168) is the BAC at the stroke of week hour k.
using HourlyBac = std::array<float, kWeekHours + 1>;

// `between_steps` runs between the drinks (hours for the profile) of the long
// loops, where an interruption may end the work.
using StepHook = std::function<void()>;

// The highest BAC just after a drink; 0 at time 0 for an empty week. Ties keep
// the earlier drink; drinks beyond the week's end take part.
BacAtTime WeeklyMaximum(const DrinkList& list, const BacModel& model,
                        const StepHook& between_steps = {});

// For each day position, the larger of its starting BAC (carried over from
// earlier days, at the day's 12:00 am) and the BAC just after each of its
// drinks; a day with neither is 0 at its own 12:00 am.
DayMaxima DailyMaxima(const DrinkList& list, const BacModel& model,
                      const StepHook& between_steps = {});

// A drink counts from the hour after the one its time falls in; drinks at
// hour 168 or later do not enter the profile.
HourlyBac HourlyProfile(const DrinkList& list, const BacModel& model,
                        const StepHook& between_steps = {});

// The rise of each drink of the list, DrinkRise of its SDUs (drink i at
// index i - 1). With it the three computations above run from the rises
// found once rather than finding them again each: the same values, for a
// caller whose error handler needs no report from each of them (the batch
// scorer refuses the client at the first).
using DrinkRises = std::array<float, kMaxDrinks>;
DrinkRises RisesOf(const DrinkList& list, const BacModel& model);
BacAtTime WeeklyMaximum(const DrinkList& list, const DrinkRises& rises);
DayMaxima DailyMaxima(const DrinkList& list, const DrinkRises& rises);
HourlyBac HourlyProfile(const DrinkList& list, const DrinkRises& rises);

float WeeklySduTotal(const DrinkList& list);

}  // namespace gavrol
