// A client's drinking days at one visit: the grams of ethanol of each day of
// the period, or missing. The outcome measures, the long daily tables and the
// calendar charts all read this one model. Pure data, no I/O.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace gavrol::outcomes {

// A civil date (proleptic Gregorian) as days since 1970-01-01, so that days
// of a period are consecutive integers.
using DayNumber = std::int32_t;

struct CivilDate {
  int year = 1970;
  unsigned month = 1;  // 1-12
  unsigned day = 1;    // 1-31
};

DayNumber DaysFromCivil(const CivilDate& date);
CivilDate CivilFromDays(DayNumber days);
// True when the date exists (month 1-12, day within its month).
bool IsValidDate(const CivilDate& date);
// 0 Sunday, 1 Monday, ... 5 Friday, 6 Saturday.
int Weekday(DayNumber days);
// Friday and Saturday: the nights on which drinking studies count a weekend.
inline bool IsWeekend(DayNumber days) { return Weekday(days) >= 5; }
// YYYY-MM-DD.
std::string FormatIsoDate(DayNumber days);

enum class Sex : char { kUnknown = 0, kFemale = 'F', kMale = 'M' };

// Periods of the analysis outputs run up to two years (a leap day included).
inline constexpr std::size_t kMaxPeriodDays = 731;

// A missing day is NaN in `grams`: it is neither abstinent nor drinking.
inline constexpr double kMissingDay = std::numeric_limits<double>::quiet_NaN();
inline bool IsMissing(double grams) { return std::isnan(grams); }

struct DaySeries {
  std::string client_id;  // UTF-8, up to 64 bytes
  std::string visit;      // empty when the study has no visits
  Sex sex = Sex::kUnknown;
  DayNumber start = 0;        // the period's first day
  std::vector<double> grams;  // one per day of the period from `start`; kMissingDay when missing

  std::size_t days() const { return grams.size(); }
  DayNumber end() const { return start + static_cast<DayNumber>(grams.size()) - 1; }
  DayNumber day(std::size_t i) const { return start + static_cast<DayNumber>(i); }
  bool missing(std::size_t i) const { return IsMissing(grams[i]); }
  // Empties the series for the next client-visit, keeping its storage, so a
  // stream of clients allocates nothing once the longest period has been seen.
  void Clear() {
    client_id.clear();
    visit.clear();
    sex = Sex::kUnknown;
    start = 0;
    grams.clear();
  }
};

// A stretch of consecutive days of a series (a 30-day block, or the whole
// period): the measures are computed over views.
struct DayView {
  DayNumber start = 0;
  const double* grams = nullptr;
  std::size_t days = 0;
  Sex sex = Sex::kUnknown;
};

inline DayView WholePeriod(const DaySeries& s) {
  return {s.start, s.grams.data(), s.grams.size(), s.sex};
}
// Days [first, first + count) of the series; count is cut at the period's end.
DayView Stretch(const DaySeries& s, std::size_t first, std::size_t count);

}  // namespace gavrol::outcomes
