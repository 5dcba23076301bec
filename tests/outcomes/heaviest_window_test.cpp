// The heaviest stretch of days, which the calendars outline.
#include "outcomes/heaviest_window.h"

#include <gtest/gtest.h>

namespace gavrol::outcomes {
namespace {

DaySeries Series(std::vector<double> grams) {
  DaySeries series;
  series.grams = std::move(grams);
  return series;
}

TEST(HeaviestWindowTest, TheEarliestOfTheHeaviestWindows) {
  const double m = kMissingDay;
  const struct {
    std::vector<double> grams;
    std::size_t days;
    std::optional<std::size_t> first;
  } cases[] = {
      {{1, 2, 3, 4, 5}, 2, 3},     // the last two days
      {{5, 0, 0, 0, 5}, 2, 0},     // equals: the earliest
      {{0, 0, 0}, 3, 0},           // nothing drunk: the whole period
      {{9, m, m, 1, 1, 1}, 3, 0},  // a missing day adds nothing
      {{m, m, 2, m, 2, 2}, 2, 4},
      {{0.1, 0.2, 0.3, 0.3, 0.2, 0.1}, 3, 1},  // 0.1 + 0.2 + 0.3 against 0.3 + 0.2 + 0.1
      {{1, 2}, 3, std::nullopt},               // shorter than the window
      {{}, 90, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeaviestWindow(Series(c.grams), c.days), c.first)
        << ::testing::PrintToString(c.grams) << " in " << c.days;
  }
}

}  // namespace
}  // namespace gavrol::outcomes
