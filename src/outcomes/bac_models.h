// Blood alcohol estimates by several equations side by side, each with a
// band from stated parameter ranges, for researchers who reconstruct BACs
// from drinking records and report a range rather than a point.
//
//   legacy   the screens' own estimate (calc/formulas.h), bit for bit
//   widmark  Widmark's equation with population distribution factors r
//   watson   Widmark's equation with r from Watson's total body water
//
// BACs are in mg% (thousandths of a per cent, 80 = 0.080 %), as everywhere in
// the program, and never below 0. Quantities follow the program's number
// rules: stored values are singles, each formula is carried in extended
// precision and rounded once where its value is stored.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gavrol::outcomes {

enum class BacEquation { kLegacy, kWidmark, kWatson };

// "legacy", "widmark", "watson".
std::string_view EquationName(BacEquation equation);

// A comma-separated list of equation names ("legacy,widmark"; any case,
// blanks round a name allowed), in the order given; a problem for an unknown
// name, a name given twice or an empty list.
std::variant<std::vector<BacEquation>, std::string> ParseEquationList(std::string_view text);

struct Drinker {
  char sex = 'F';  // 'F' or 'M'
  float weight_kg = 0;
  std::optional<float> age;        // years
  std::optional<float> height_cm;  // centimetres
};

// Widmark's population factors and the elimination rate; a study may give
// its own.
struct WidmarkParameters {
  float r_men = 0.68f;
  float r_women = 0.55f;
  float beta = 15;  // mg% an hour: 0.015 % an hour
};

// The band round every estimate: the same equation with its distribution
// factor 20 % larger and elimination at the fast end of the range (low), and
// with the factor 20 % smaller and elimination at the slow end (high). The
// elimination range always holds the equation's own rate, so the estimate
// lies inside its band.
inline constexpr long double kBandRSpread = 0.2L;
inline constexpr float kBandBetaSlow = 10;  // mg% an hour
inline constexpr float kBandBetaFast = 25;  // mg% an hour

// The band's short name, for a column, and its definition in words, for the
// provenance of every output that carries a band.
std::string_view BandName();
std::string BandDefinition();

struct BacBand {
  float peak = 0;  // the estimate
  float low = 0;
  float high = 0;
};

// One equation's estimate, or why it has none.
struct BacEstimate {
  std::optional<BacBand> bac;  // empty: NA
  std::string na_reason;       // when NA
  std::optional<float> r;      // the distribution factor used, when the equation has one
  float beta = 0;              // the elimination rate used, mg% an hour
};

// Widmark's r for the sex.
float WidmarkR(char sex, const WidmarkParameters& parameters);

// Total body water (litres) by Watson, Watson and Batt (1980); empty without
// the measures the equation takes (age and height, for both sexes).
std::optional<float> WatsonTotalBodyWater(const Drinker& drinker);

// The distribution factor of a body of that water: TBW / (0.8 x weight), 0.8
// being the water fraction of blood.
float WatsonR(float total_body_water, float weight_kg);

// Watson's r for the drinker, or why there is none (the measures missing, or
// a total body water not above 0).
std::variant<float, std::string> WatsonRFor(const Drinker& drinker);

// The BAC rise of `grams` of ethanol in a body of `weight_kg` with factor r:
// 100 x grams / (r x body weight in grams), in per cent, times 1000.
float DistributionRise(float grams, float weight_kg, float r);

// `rise` less `beta` an hour for `hours`, never below 0.
float AfterHours(float rise, float beta, float hours);

// The estimate and its band for a rise computed with factor r: the band's
// rises are rise / (1 + spread) and rise / (1 - spread).
BacBand BandAround(float peak, long double rise, float beta, float hours);

// Occasions: so many grams over so many hours; the BAC at the end of the
// hours, as the peak-BAC calculator gives it.
BacEstimate WidmarkPeak(const Drinker& drinker, float grams, float hours,
                        const WidmarkParameters& parameters);
BacEstimate WatsonPeak(const Drinker& drinker, float grams, float hours,
                       const WidmarkParameters& parameters);

// The screens' drinks: SDUs of one of their drink-unit definitions ('A', 'B',
// 'U', 'C', 'I'), taken as they stand.
struct LegacyDrinks {
  char unit_code = 'U';
  float sdus = 0;
};

// The peak-BAC calculator's figure for a weight in kilograms (converted to
// pounds with the screens' own factor), and its band around the unrounded
// rise. A BAC beyond the screens' 16-bit range is NA.
BacEstimate LegacyPeak(const Drinker& drinker, const LegacyDrinks& drinks, float hours);

// Hourly curves of a week, as the weekly profile gives them: index k is the
// BAC at the stroke of week hour k (0-168); a drink counts from the hour after
// the one its time falls in; drinks at hour 168 or later are left out.
inline constexpr int kCurveHours = 168;
using HourlyCurve = std::array<float, kCurveHours + 1>;

struct TimedRise {
  float time = 0;  // week hours, from 12:00 am of the week's first day
  float rise = 0;  // mg%
};

// The running BAC of `drinks` (in time order) falling by `beta` an hour,
// never below 0, in the weekly profile's own steps.
HourlyCurve RunningCurve(std::span<const TimedRise> drinks, float beta);

// The curve and its band's curves (rises scaled as BandAround scales them).
struct BandedCurve {
  HourlyCurve bac{};
  HourlyCurve low{};
  HourlyCurve high{};
};
BandedCurve BandedRunningCurve(std::span<const TimedRise> drinks, float beta);

}  // namespace gavrol::outcomes
