#include "outcomes/day_series.h"

#include <algorithm>
#include <cstdio>

namespace gavrol::outcomes {

// Civil dates to day numbers by eras of 400 years (146097 days), in which the
// Gregorian calendar repeats exactly; years start in March so that the leap
// day falls at the end of a year.
DayNumber DaysFromCivil(const CivilDate& date) {
  const int y = date.year - (date.month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;                                            // [0, 399]
  const int mp = static_cast<int>(date.month) + (date.month > 2 ? -3 : 9);  // March = 0
  const int doy = (153 * mp + 2) / 5 + static_cast<int>(date.day) - 1;      // [0, 365]
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;                    // [0, 146096]
  return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(DayNumber days) {
  const int z = days + 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  const int d = doy - (153 * mp + 2) / 5 + 1;
  const int m = mp < 10 ? mp + 3 : mp - 9;
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), static_cast<unsigned>(m), static_cast<unsigned>(d)};
}

bool IsValidDate(const CivilDate& date) {
  if (date.month < 1 || date.month > 12 || date.day < 1) return false;
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  const unsigned last = kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
  return date.day <= last;
}

int Weekday(DayNumber days) {
  // 1970-01-01 was a Thursday.
  const int w = (days + 4) % 7;
  return w < 0 ? w + 7 : w;
}

std::string FormatIsoDate(DayNumber days) {
  const CivilDate c = CivilFromDays(days);
  if (c.year >= 0 && c.year <= 9999) {
    // Every date a study can hold, written digit by digit: a results table
    // writes two or more on each of its lines.
    const auto year = static_cast<unsigned>(c.year);
    const char text[10] = {static_cast<char>('0' + year / 1000),
                           static_cast<char>('0' + year / 100 % 10),
                           static_cast<char>('0' + year / 10 % 10),
                           static_cast<char>('0' + year % 10),
                           '-',
                           static_cast<char>('0' + c.month / 10),
                           static_cast<char>('0' + c.month % 10),
                           '-',
                           static_cast<char>('0' + c.day / 10),
                           static_cast<char>('0' + c.day % 10)};
    return std::string(text, sizeof text);
  }
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", c.year, c.month, c.day);
  return text;
}

DayView Stretch(const DaySeries& s, std::size_t first, std::size_t count) {
  if (first >= s.grams.size())
    return {s.day(s.grams.size()), s.grams.data() + s.grams.size(), 0, s.sex};
  count = std::min(count, s.grams.size() - first);
  return {s.day(first), s.grams.data() + first, count, s.sex};
}

}  // namespace gavrol::outcomes
