#include "outcomes/bac_models.h"

#include <algorithm>
#include <cmath>

#include "calc/formulas.h"
#include "core/numbers.h"
#include "core/runtime_error.h"
#include "core/settings.h"

namespace gavrol::outcomes {
namespace {

// Holds an extended result as a single: the one rounding of a stored value.
float Store(long double value) { return static_cast<float>(value); }

float Floored(long double value) { return value < 0 ? 0.0f : Store(value); }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char c = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (a[i] != c) return false;
  }
  return true;
}

constexpr BacEquation kEquations[] = {BacEquation::kLegacy, BacEquation::kWidmark,
                                      BacEquation::kWatson};

}  // namespace

std::string_view EquationName(BacEquation equation) {
  switch (equation) {
    case BacEquation::kLegacy:
      return "legacy";
    case BacEquation::kWidmark:
      return "widmark";
    case BacEquation::kWatson:
      return "watson";
  }
  return {};
}

std::variant<std::vector<BacEquation>, std::string> ParseEquationList(std::string_view text) {
  std::vector<BacEquation> list;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::string_view name = text.substr(start, comma - start);
    // Blanks round a name and its case are no reason to refuse a list.
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const auto* found = std::find_if(std::begin(kEquations), std::end(kEquations),
                                     [&](BacEquation e) { return SameLetters(EquationName(e), name); });
    if (found == std::end(kEquations)) {
      return "\"" + std::string(name) + "\" is none of legacy, widmark, watson";
    }
    if (std::find(list.begin(), list.end(), *found) != list.end()) {
      return "\"" + std::string(name) + "\" is named twice";
    }
    list.push_back(*found);
    start = comma + 1;
  }
  return list;
}

std::string_view BandName() { return "r-20%+20%_beta10-25"; }

std::string BandDefinition() {
  // No commas: the text stands unquoted in every table's provenance.
  return "low: r x 1.2 and elimination at the larger of 25 mg% an hour and its own; high: r x "
         "0.8 and elimination at the smaller of 10 mg% an hour and its own; legacy: its rise / "
         "1.2 and / 0.8; never below 0";
}

float WidmarkR(char sex, const WidmarkParameters& parameters) {
  return sex == 'M' ? parameters.r_men : parameters.r_women;
}

std::optional<float> WatsonTotalBodyWater(const Drinker& drinker) {
  // Watson's equations were fitted on adults whose age was known; a record
  // without it is not one they describe, whatever the sex.
  if (!drinker.age || !drinker.height_cm) return std::nullopt;
  const long double age = *drinker.age;
  const long double height = *drinker.height_cm;
  const long double weight = drinker.weight_kg;
  if (drinker.sex == 'M') {
    return Store(2.447L - 0.09516L * age + 0.1074L * height + 0.3362L * weight);
  }
  return Store(-2.097L + 0.1069L * height + 0.2466L * weight);
}

float WatsonR(float total_body_water, float weight_kg) {
  return Store(static_cast<long double>(total_body_water) /
               (0.8L * static_cast<long double>(weight_kg)));
}

float DistributionRise(float grams, float weight_kg, float r) {
  const long double body_grams = static_cast<long double>(r) * weight_kg * 1000.0L;
  const long double percent = 100.0L * grams / body_grams;
  return Store(percent * 1000.0L);
}

float AfterHours(float rise, float beta, float hours) {
  return Floored(static_cast<long double>(rise) - static_cast<long double>(beta) * hours);
}

BacBand BandAround(float peak, long double rise, float beta, float hours) {
  const long double fast = std::max(kBandBetaFast, beta);
  const long double slow = std::min(kBandBetaSlow, beta);
  BacBand band;
  band.peak = peak;
  band.low = Floored(rise / (1.0L + kBandRSpread) - fast * hours);
  band.high = Floored(rise / (1.0L - kBandRSpread) - slow * hours);
  return band;
}

namespace {

BacEstimate DistributionPeak(float r, float grams, float weight_kg, float hours, float beta) {
  BacEstimate estimate;
  estimate.r = r;
  estimate.beta = beta;
  const float rise = DistributionRise(grams, weight_kg, r);
  if (!std::isfinite(rise)) {
    // Only absurd inputs (a body of a few micrograms) leave the singles' range.
    estimate.na_reason = "the BAC is beyond the range of the program's numbers";
    return estimate;
  }
  estimate.bac = BandAround(AfterHours(rise, beta, hours), rise, beta, hours);
  return estimate;
}

}  // namespace

BacEstimate WidmarkPeak(const Drinker& drinker, float grams, float hours,
                        const WidmarkParameters& parameters) {
  return DistributionPeak(WidmarkR(drinker.sex, parameters), grams, drinker.weight_kg, hours,
                          parameters.beta);
}

std::variant<float, std::string> WatsonRFor(const Drinker& drinker) {
  const std::optional<float> water = WatsonTotalBodyWater(drinker);
  if (!water) return std::string("watson needs age and height_cm");
  if (*water <= 0) return std::string("watson's total body water is not above 0 for these measures");
  return WatsonR(*water, drinker.weight_kg);
}

BacEstimate WatsonPeak(const Drinker& drinker, float grams, float hours,
                       const WidmarkParameters& parameters) {
  const auto r = WatsonRFor(drinker);
  if (const auto* reason = std::get_if<std::string>(&r)) {
    BacEstimate estimate;
    estimate.beta = parameters.beta;
    estimate.na_reason = *reason;
    return estimate;
  }
  return DistributionPeak(std::get<float>(r), grams, drinker.weight_kg, hours, parameters.beta);
}

BacEstimate LegacyPeak(const Drinker& drinker, const LegacyDrinks& drinks, float hours) {
  BacEstimate estimate;
  estimate.beta = static_cast<float>(EliminationRate);
  UnitDescriptions units;
  DescribeDrinkUnit(drinks.unit_code, units);
  // Kilograms, as the screens take them with the weight unit K: the rise
  // divides by 2.2 (the single) times the weight.
  constexpr char kKilograms = 'K';
  try {
    const std::int16_t peak =
        PeakBac(units, kKilograms, drinker.sex, drinker.weight_kg, drinks.sdus, hours);
    const long double rise =
        AlcoholBac(kKilograms, drinker.sex, drinker.weight_kg, UsDrinks(units, drinks.sdus));
    estimate.bac = BandAround(peak, rise, estimate.beta, hours);
  } catch (const RuntimeError& error) {
    estimate.na_reason = error.code() == kOverflow
                             ? "legacy's BAC is beyond the screens' 16-bit range"
                             : "legacy's arithmetic failed (error " +
                                   std::to_string(error.code()) + ")";
  }
  return estimate;
}

HourlyCurve RunningCurve(std::span<const TimedRise> drinks, float beta) {
  HourlyCurve hourly{};
  auto decay = [beta](float bac, long double hours) {
    const float dt = Store(hours);
    const float e = Store(static_cast<long double>(beta) * dt);
    const float v = Store(static_cast<long double>(bac) - e);
    return v < 0 ? 0.0f : v;
  };
  std::size_t next = 0;
  for (int h = 0; h < kCurveHours; ++h) {
    float c = hourly[static_cast<std::size_t>(h)];
    float last = Store(h);
    // The drinks whose time falls in hour h, in their order.
    while (next < drinks.size() && IntFloor(drinks[next].time) < h) ++next;
    for (; next < drinks.size() && IntFloor(drinks[next].time) == h; ++next) {
      const float v = decay(c, static_cast<long double>(drinks[next].time) - last);
      last = drinks[next].time;
      c = Store(static_cast<long double>(v) + drinks[next].rise);
    }
    hourly[static_cast<std::size_t>(h + 1)] = decay(c, static_cast<long double>(h + 1) - last);
  }
  return hourly;
}

BandedCurve BandedRunningCurve(std::span<const TimedRise> drinks, float beta) {
  std::vector<TimedRise> low(drinks.begin(), drinks.end());
  std::vector<TimedRise> high(drinks.begin(), drinks.end());
  for (TimedRise& d : low) d.rise = Store(static_cast<long double>(d.rise) / (1.0L + kBandRSpread));
  for (TimedRise& d : high)
    d.rise = Store(static_cast<long double>(d.rise) / (1.0L - kBandRSpread));
  BandedCurve curve;
  curve.bac = RunningCurve(drinks, beta);
  curve.low = RunningCurve(low, std::max(kBandBetaFast, beta));
  curve.high = RunningCurve(high, std::min(kBandBetaSlow, beta));
  return curve;
}

}  // namespace gavrol::outcomes
