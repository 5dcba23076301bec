#include "outcomes/day_series.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace gavrol::outcomes {
namespace {

struct DateCase {
  CivilDate date;
  DayNumber days;
  int weekday;
  const char* iso;
};

// Day numbers and weekdays checked against the calendar: 1970-01-01 a
// Thursday, 2000-02-29 a Tuesday, 2024-12-31 a Tuesday, 1969-12-31 a Wednesday.
constexpr DateCase kDates[] = {
    {{1970, 1, 1}, 0, 4, "1970-01-01"},       {{1969, 12, 31}, -1, 3, "1969-12-31"},
    {{2000, 2, 29}, 11016, 2, "2000-02-29"},  {{2000, 3, 1}, 11017, 3, "2000-03-01"},
    {{2024, 12, 31}, 20088, 2, "2024-12-31"}, {{1900, 3, 1}, -25508, 4, "1900-03-01"},
    {{2026, 12, 25}, 20812, 5, "2026-12-25"},
};

TEST(CivilDates, DayNumbersWeekdaysAndIsoText) {
  for (const DateCase& c : kDates) {
    SCOPED_TRACE(c.iso);
    EXPECT_EQ(DaysFromCivil(c.date), c.days);
    const CivilDate back = CivilFromDays(c.days);
    EXPECT_EQ(back.year, c.date.year);
    EXPECT_EQ(back.month, c.date.month);
    EXPECT_EQ(back.day, c.date.day);
    EXPECT_EQ(Weekday(c.days), c.weekday);
    EXPECT_EQ(FormatIsoDate(c.days), c.iso);
  }
  // Every day of four centuries turns into a date and back, one day apart,
  // and is written as printf writes it, as are the years at the ends of
  // four digits and beyond them.
  const auto printed = [](DayNumber d) {
    const CivilDate c = CivilFromDays(d);
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", c.year, c.month, c.day);
    return std::string(text);
  };
  for (DayNumber d = -80000; d < 80000; ++d) {
    const CivilDate c = CivilFromDays(d);
    ASSERT_TRUE(IsValidDate(c)) << d;
    ASSERT_EQ(DaysFromCivil(c), d);
    ASSERT_EQ(FormatIsoDate(d), printed(d));
  }
  for (const CivilDate c : {CivilDate{0, 1, 1}, CivilDate{-1, 12, 31}, CivilDate{9999, 12, 31},
                            CivilDate{10000, 1, 1}, CivilDate{5, 7, 9}}) {
    EXPECT_EQ(FormatIsoDate(DaysFromCivil(c)), printed(DaysFromCivil(c)));
  }
  EXPECT_EQ(FormatIsoDate(DaysFromCivil({10000, 1, 1})), "10000-01-01");
  EXPECT_EQ(FormatIsoDate(DaysFromCivil({-1, 12, 31})), "-001-12-31");
}

TEST(CivilDates, InvalidDates) {
  for (CivilDate c : {CivilDate{2023, 2, 29}, CivilDate{1900, 2, 29}, CivilDate{2024, 4, 31},
                      CivilDate{2024, 13, 1}, CivilDate{2024, 0, 10}, CivilDate{2024, 1, 0}}) {
    EXPECT_FALSE(IsValidDate(c)) << c.year << '-' << c.month << '-' << c.day;
  }
  EXPECT_TRUE(IsValidDate({2000, 2, 29}));
  EXPECT_TRUE(IsValidDate({2024, 2, 29}));
}

TEST(DaySeries, StretchesAreCutAtThePeriodsEnd) {
  DaySeries s;
  s.start = 100;
  s.sex = Sex::kMale;
  s.grams.assign(65, 0.0);
  const DayView last = Stretch(s, 60, 30);
  EXPECT_EQ(last.start, 160);
  EXPECT_EQ(last.days, 5u);
  EXPECT_EQ(last.grams, s.grams.data() + 60);
  EXPECT_EQ(last.sex, Sex::kMale);
  EXPECT_EQ(Stretch(s, 65, 30).days, 0u);
  EXPECT_EQ(s.end(), 164);
}

}  // namespace
}  // namespace gavrol::outcomes
