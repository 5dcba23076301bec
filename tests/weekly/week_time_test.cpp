#include "weekly/week_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/numbers.h"
#include "weekly/drink_list.h"

namespace gavrol {
namespace {

TEST(WeekTimeTest, MinutesOfTheWeekAsDayHourMinuteAndSuffix) {
  struct Case {
    int begin_day;
    int minutes;
    std::string_view day;
    int hour;
    std::string minute;
    std::string_view suffix;
  };
  const Case cases[] = {
      {1, 0, "Monday   ", 12, "00", "am"},
      {1, 59, "Monday   ", 12, "59", "am"},
      {1, 60, "Monday   ", 1, "00", "am"},
      {1, 11 * 60 + 5, "Monday   ", 11, "05", "am"},
      {1, 12 * 60, "Monday   ", 12, "00", "pm"},
      {1, 13 * 60 + 30, "Monday   ", 1, "30", "pm"},
      {1, 23 * 60 + 59, "Monday   ", 11, "59", "pm"},
      {4, 1440, "Friday   ", 12, "00", "am"},
      {4, 4 * 1440 + 20 * 60, "Monday   ", 8, "00", "pm"},
      {7, 1440 + 9, "Monday   ", 12, "09", "am"},
      // Past the week's end: the beginning day again.
      {4, 7 * 1440 + 9, "Thursday ", 12, "09", "am"},
      {1, 7 * 1440, "Monday   ", 12, "00", "am"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes);
    const WeekTime time = FormatWeekTime(c.begin_day, c.minutes);
    EXPECT_EQ(time.day_name, c.day);
    EXPECT_EQ(time.hour, c.hour);
    EXPECT_EQ(time.minute, c.minute);
    EXPECT_EQ(time.suffix, c.suffix);
  }
}

TEST(WeekTimeTest, MaximaShowTheOffsetDrinksTheirStatedTime) {
  const auto drink_time = [](long double stated) {
    return static_cast<float>(stated + DrinkTimeOffset);
  };
  // A maximum reached by a drink stated at 8:00 pm shows at 8:19 pm.
  EXPECT_EQ(MaximumMinutes(drink_time(20)), 20 * 60 + 19);
  EXPECT_EQ(MaximumMinutes(24), 1440);
  EXPECT_EQ(MaximumMinutes(0), 0);
  EXPECT_EQ(DrinkMinutes(drink_time(20)), 20 * 60);
  EXPECT_EQ(DrinkMinutes(drink_time(20 + 1.0L / 60)), 20 * 60 + 1);
  EXPECT_EQ(DrinkMinutes(drink_time(0)), 0);
  EXPECT_EQ(DrinkMinutes(drink_time(144 + 23 + 59.0L / 60)), 167 * 60 + 59);
}

TEST(WeekTimeTest, MaximumMinutesAreIntOfSixtyTimesTheTime) {
  // Every minute's edge of the week and a day past it, with the singles
  // next to it, and values below 0 and far out, against INT(60 t) in
  // extended.
  std::vector<float> times = {0.0f, -0.0f, -1.0f, -1e-7f, 999999.94f, 1e6f, 2e6f};
  for (int minute = 0; minute <= 8 * 1440; ++minute) {
    const float t = static_cast<float>(minute / 60.0L);
    times.insert(times.end(), {std::nextafter(t, -1.0f), t, std::nextafter(t, 1e9f)});
  }
  for (float t : times) {
    SCOPED_TRACE(t);
    EXPECT_EQ(MaximumMinutes(t), static_cast<int>(IntFloor(60.0L * static_cast<long double>(t))));
  }
}

}  // namespace
}  // namespace gavrol
