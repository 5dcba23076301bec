// The week's drinks as one list in week hours (counted from 12:00 am of the
// day the week begins), built from the drink table and sorted by time.
#pragma once

#include <array>
#include <functional>

#include "weekly/weekly_data.h"

namespace gavrol {

// Added to every drink's stated time: a drink shows in the BAC a little after
// the time typed for it. A double, as the sums were made with it.
inline constexpr double DrinkTimeOffset = 0.33;

inline constexpr int kMaxDrinks = kDaysPerWeek * kDrinksPerDay;

struct DrinkList {
  // Drink i (1-based) is time[i - 1], sdus[i - 1].
  std::array<float, kMaxDrinks> time{};
  std::array<float, kMaxDrinks> sdus{};
  int n = 0;
};

// A drink's time in the list: `clock_hours` (DrinkTimeValue) on day
// position `position` (1-7) of the week, with the offset.
inline float DrinkListTime(int position, float clock_hours) {
  return static_cast<float>(static_cast<long double>(24 * (position - 1)) + clock_hours +
                            DrinkTimeOffset);
}

// Every entry in use, in week order from `begin_day` and by entry number
// within a day.
DrinkList BuildDrinkList(const WeeklyDrinks& drinks, int begin_day);

// Bubble sort with early stop; equal times keep their order. `after_pass` is
// called with the pass number (from 0) after every pass, the last pass (which
// exchanges nothing) included. Returns the number of passes.
int SortDrinkList(DrinkList& list, const std::function<void(int pass)>& after_pass = {});

}  // namespace gavrol
