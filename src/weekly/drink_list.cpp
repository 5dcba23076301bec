#include "weekly/drink_list.h"

#include <utility>

#include "weekly/drink_time.h"

namespace gavrol {

DrinkList BuildDrinkList(const WeeklyDrinks& drinks, int begin_day) {
  DrinkList list;
  for (int p = 1; p <= kDaysPerWeek; ++p) {
    const int d = WeekdayAt(begin_day, p);
    for (int e = 1; e <= kDrinksPerDay; ++e) {
      const DrinkEntry& entry = drinks.At(d, e);
      if (entry.amount == 0) continue;
      const auto i = static_cast<std::size_t>(list.n++);
      list.time[i] = DrinkListTime(p, DrinkTimeValue(entry.time));
      list.sdus[i] = entry.amount;
    }
  }
  return list;
}

int SortDrinkList(DrinkList& list, const std::function<void(int pass)>& after_pass) {
  int pass = 0;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (std::size_t j = 0; j + 1 < static_cast<std::size_t>(list.n); ++j) {
      if (list.time[j + 1] < list.time[j]) {
        std::swap(list.time[j], list.time[j + 1]);
        std::swap(list.sdus[j], list.sdus[j + 1]);
        swapped = true;
      }
    }
    if (after_pass) after_pass(pass);
    ++pass;
  }
  return pass;
}

}  // namespace gavrol
