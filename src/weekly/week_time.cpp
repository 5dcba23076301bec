#include "weekly/week_time.h"

#include "core/numbers.h"
#include "weekly/drink_list.h"
#include "weekly/weekly_data.h"

namespace gavrol {

int ClockHour12(int hour, std::string_view& suffix) {
  int h = hour;
  if (h > 12) {
    h -= 12;
    suffix = "pm";
  } else {
    suffix = "am";
  }
  if (h == 12) suffix = "pm";
  if (h == 0) h = 12;
  return h;
}

WeekTime FormatWeekTime(int begin_day, int minutes) {
  WeekTime time;
  int weekday = begin_day + minutes / 1440;
  if (weekday > 7) weekday -= 7;
  time.day_name = DayNames[static_cast<std::size_t>(weekday)];
  time.hour = ClockHour12((minutes % 1440) / 60, time.suffix);
  const int minute = minutes % 60;
  if (minute >= 0) {
    time.minute = {static_cast<char>('0' + minute / 10), static_cast<char>('0' + minute % 10)};
  } else {
    time.minute = "0" + std::to_string(minute);  // never, for a time of the week
  }
  return time;
}

int MaximumMinutes(float week_hours) {
  // 60 t of a single is exact in a double (24 bits times 4), and for t >= 0
  // the truncation is INT: the same minutes without the extended rounding,
  // which cost more than the rest of a maximum's time.
  if (week_hours >= 0 && week_hours < 1e6f) {
    return static_cast<int>(60.0 * static_cast<double>(week_hours));
  }
  return static_cast<int>(IntFloor(60.0L * static_cast<long double>(week_hours)));
}

int DrinkMinutes(float drink_time) {
  return static_cast<int>(
      RoundToEven(60.0L * (static_cast<long double>(drink_time) - DrinkTimeOffset)));
}

}  // namespace gavrol
