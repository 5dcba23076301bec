#include "outcomes/measures.h"

namespace gavrol::outcomes {

namespace {

// Amounts arrive as drinks of some definition times its grams, and means are
// sums divided by counts, so a value meant to lie exactly on a cut-off (4 US
// drinks of 14 g, 20 g a day over a period) can come out a few units in the
// last place beside it. Comparisons at the edges allow for that and no more.
constexpr double kEdgeTolerance = 1e-9;

bool AtLeast(double value, double edge) { return value >= edge - edge * kEdgeTolerance; }
bool AtMost(double value, double edge) { return value <= edge + edge * kEdgeTolerance; }

}  // namespace

bool MissingLimit::Exceeded(std::size_t missing_days, std::size_t days) const {
  switch (kind) {
    case Kind::kNone:
      return false;
    case Kind::kCount:
      return static_cast<double>(missing_days) > value;
    case Kind::kFraction:
      return static_cast<double>(missing_days) > value * static_cast<double>(days);
  }
  return false;
}

std::optional<int> WhoRiskLevel(double grams_per_day, Sex sex) {
  if (sex == Sex::kUnknown) return std::nullopt;
  // Men's and women's upper edges of the low, medium and high levels.
  const double low = sex == Sex::kMale ? 40.0 : 20.0;
  const double medium = sex == Sex::kMale ? 60.0 : 40.0;
  const double high = sex == Sex::kMale ? 100.0 : 60.0;
  if (AtMost(grams_per_day, low)) return 1;
  if (AtMost(grams_per_day, medium)) return 2;
  if (AtMost(grams_per_day, high)) return 3;
  return 4;
}

bool IsHeavyDay(double grams, Sex sex, const HeavyCutoffs& heavy) {
  if (sex == Sex::kUnknown) return false;
  return AtLeast(grams, sex == Sex::kMale ? heavy.male_g : heavy.female_g);
}

void ComputeMeasures(const DayView& view, const MeasureOptions& options, OutcomeMeasures& out) {
  out.period_start = view.start;
  out.period_end = view.start + static_cast<DayNumber>(view.days) - 1;
  out.days = view.days;
  out.implausible_days.clear();

  const bool has_sex = view.sex != Sex::kUnknown;
  const double heavy_g = view.sex == Sex::kMale ? options.heavy.male_g : options.heavy.female_g;
  std::size_t known = 0, drinking = 0, heavy = 0, run = 0, run_max = 0;
  std::size_t weekday_known = 0, weekend_known = 0;
  double total = 0, drinking_g = 0, max_g = 0, weekday_g = 0, weekend_g = 0;
  std::optional<std::size_t> first_drink, first_heavy;
  int weekday = Weekday(view.start);
  for (std::size_t i = 0; i < view.days; ++i, weekday = weekday == 6 ? 0 : weekday + 1) {
    const double g = view.grams[i];
    if (IsMissing(g)) {
      run = 0;
      continue;
    }
    ++known;
    total += g;
    if (g > max_g) max_g = g;
    if (weekday >= 5) {
      ++weekend_known;
      weekend_g += g;
    } else {
      ++weekday_known;
      weekday_g += g;
    }
    if (g > 0) {
      ++drinking;
      drinking_g += g;
      run = 0;
      if (!first_drink) first_drink = i;
      if (has_sex && AtLeast(g, heavy_g)) {
        ++heavy;
        if (!first_heavy) first_heavy = i;
      }
      if (g > kImplausibleDayGrams)
        out.implausible_days.push_back(view.start + static_cast<DayNumber>(i));
    } else {
      ++run;
      if (run > run_max) run_max = run;
    }
  }

  out.known_days = known;
  out.missing_days = view.days - known;
  out.grams_total = total;
  out.abstinent_run_max = run_max;
  out.insufficient = options.max_missing.Exceeded(out.missing_days, view.days);
  if (known == 0) {
    out.pda.reset();
    out.ddd_g.reset();
    out.phdd.reset();
    out.grams_per_day.reset();
    out.max_g_day.reset();
    out.who_level.reset();
    out.days_to_first_drink.reset();
    out.days_to_first_heavy.reset();
    out.continuous_abstinence.reset();
    out.weekday_g_per_day.reset();
    out.weekend_g_per_day.reset();
    out.no_heavy_days.reset();
    return;
  }
  const double known_d = static_cast<double>(known);
  out.pda = 100.0 * static_cast<double>(known - drinking) / known_d;
  out.ddd_g = drinking > 0 ? std::optional<double>(drinking_g / static_cast<double>(drinking))
                           : std::nullopt;
  out.grams_per_day = total / known_d;
  out.max_g_day = max_g;
  out.days_to_first_drink = first_drink;
  out.continuous_abstinence = out.missing_days == 0 && drinking == 0 ? 1 : 0;
  out.weekday_g_per_day =
      weekday_known > 0 ? std::optional<double>(weekday_g / static_cast<double>(weekday_known))
                        : std::nullopt;
  out.weekend_g_per_day =
      weekend_known > 0 ? std::optional<double>(weekend_g / static_cast<double>(weekend_known))
                        : std::nullopt;
  if (has_sex) {
    out.phdd = 100.0 * static_cast<double>(heavy) / known_d;
    out.no_heavy_days = heavy == 0 ? 1 : 0;
    out.days_to_first_heavy = first_heavy;
    out.who_level = WhoRiskLevel(*out.grams_per_day, view.sex);
  } else {
    out.phdd.reset();
    out.no_heavy_days.reset();
    out.days_to_first_heavy.reset();
    out.who_level.reset();
  }
}

OutcomeMeasures ComputeMeasures(const DayView& view, const MeasureOptions& options) {
  OutcomeMeasures out;
  ComputeMeasures(view, options, out);
  return out;
}

std::size_t BlockCount(const DaySeries& series, std::size_t block_days) {
  return (series.days() + block_days - 1) / block_days;
}

namespace {

template <typename T>
std::optional<T> Difference(const std::optional<T>& first, const std::optional<T>& later) {
  if (!first || !later) return std::nullopt;
  return *later - *first;
}

}  // namespace

ChangeScores CompareVisits(const OutcomeMeasures& first, const OutcomeMeasures& later) {
  ChangeScores c;
  c.who_level_change = Difference(first.who_level, later.who_level);
  if (c.who_level_change) c.two_level_reduction = *c.who_level_change <= -2 ? 1 : 0;
  c.pda_change = Difference(first.pda, later.pda);
  c.phdd_change = Difference(first.phdd, later.phdd);
  c.ddd_g_change = Difference(first.ddd_g, later.ddd_g);
  return c;
}

}  // namespace gavrol::outcomes
