// The standard outcome measures of a drinking period, computed over its known
// days only: a missing day is neither abstinent nor drinking. A value that
// cannot exist (no drinking day for drinks per drinking day, no sex for a
// sex-specific measure, no known day at all) is empty, never 0. Quantities are
// grams of ethanol; the writers convert them to the drink definitions asked.
// Everything is double precision, summed in day order.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "outcomes/day_series.h"

namespace gavrol::outcomes {

// A heavy drinking day holds at least this many grams: by default the 4+
// (women) and 5+ (men) US standard drinks of 14 g of the NIAAA and FDA
// definitions.
struct HeavyCutoffs {
  double female_g = 56.0;
  double male_g = 70.0;
};

// Above this a day's amount is implausible (60 US standard drinks): warned
// about, never changed.
inline constexpr double kImplausibleDayGrams = 840.0;

// When a client-visit (or a block) has too many missing days to be counted.
struct MissingLimit {
  enum class Kind { kNone, kCount, kFraction };
  Kind kind = Kind::kNone;
  double value = 0;  // a count of days, or a fraction of the period's days
  bool Exceeded(std::size_t missing_days, std::size_t days) const;
};

struct MeasureOptions {
  HeavyCutoffs heavy;
  MissingLimit max_missing;
};

struct OutcomeMeasures {
  DayNumber period_start = 0;
  DayNumber period_end = 0;
  std::size_t days = 0;
  std::size_t known_days = 0;
  std::size_t missing_days = 0;
  std::optional<double> pda;            // 100 x abstinent / known days
  std::optional<double> ddd_g;          // grams on drinking days / drinking days
  std::optional<double> phdd;           // 100 x heavy days / known days; needs sex
  std::optional<double> grams_per_day;  // grams_total / known days (mean drinks a day)
  std::optional<double> max_g_day;      // the largest known day
  double grams_total = 0;
  std::optional<int> who_level;       // 1 low .. 4 very high; needs sex
  std::size_t abstinent_run_max = 0;  // longest run of known abstinent days
  std::optional<std::size_t> days_to_first_drink;
  std::optional<std::size_t> days_to_first_heavy;  // needs sex
  std::optional<int> continuous_abstinence;        // every day known and abstinent
  std::optional<double> weekday_g_per_day;         // Sunday to Thursday, per known such day
  std::optional<double> weekend_g_per_day;         // Friday and Saturday, per known such day
  std::optional<int> no_heavy_days;                // 1 when phdd is 0; needs sex
  bool insufficient = false;
  std::vector<DayNumber> implausible_days;  // days above kImplausibleDayGrams
};

// The WHO risk drinking level of a mean daily amount: 1 low (up to 40 g for
// men, 20 g for women, abstinence included), 2 medium (to 60 / 40), 3 high (to
// 100 / 60), 4 very high (above); empty without sex.
std::optional<int> WhoRiskLevel(double grams_per_day, Sex sex);

// True when `grams` reaches the heavy cut-off of `sex` (false without sex).
bool IsHeavyDay(double grams, Sex sex, const HeavyCutoffs& heavy);

void ComputeMeasures(const DayView& view, const MeasureOptions& options, OutcomeMeasures& out);
OutcomeMeasures ComputeMeasures(const DayView& view, const MeasureOptions& options);

// Consecutive blocks of `block_days` (the last may be shorter).
inline constexpr std::size_t kBlockDays = 30;
std::size_t BlockCount(const DaySeries& series, std::size_t block_days = kBlockDays);

// A later visit against the client's first: later minus first, empty where
// either value is.
struct ChangeScores {
  std::optional<int> who_level_change;
  std::optional<int> two_level_reduction;  // 1 when the level fell by 2 or more
  std::optional<double> pda_change;
  std::optional<double> phdd_change;
  std::optional<double> ddd_g_change;
};
ChangeScores CompareVisits(const OutcomeMeasures& first, const OutcomeMeasures& later);

}  // namespace gavrol::outcomes
