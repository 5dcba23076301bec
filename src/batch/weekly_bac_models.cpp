#include "batch/weekly_bac_models.h"

#include <array>
#include <charconv>

#include "batch/bac_command.h"
#include "batch/csv_input.h"
#include "batch/fields.h"
#include "calc/formulas.h"
#include "outcomes/drink_units.h"

namespace gavrol::batch {
namespace {

using outcomes::BacEquation;

// Pounds to kilograms for today's equations, which take the true factor;
// the screens' own 2.2 stays with the legacy curve.
constexpr long double kKilogramsPerPound = 0.45359237L;

constexpr int kHours = kWeekHours;  // the hours the weekly table gives

float Store(long double value) { return static_cast<float>(value); }

float WeightKg(const BatchSettings& settings, float weight) {
  if (settings.settings.WeightUnit == 'K') return weight;
  return Store(static_cast<long double>(weight) * kKilogramsPerPound);
}

void AddCurve(std::vector<std::string>& values, const outcomes::HourlyCurve& curve) {
  for (int h = 0; h < kHours; ++h) values.push_back(SingleText(curve[static_cast<std::size_t>(h)]));
}

struct ModelCurve {
  std::optional<outcomes::BandedCurve> curve;  // empty: NA
  std::optional<float> r;
  float beta = 0;
  std::string na_reason;
};

ModelCurve LegacyCurve(const WeeklyBacInputs& in) {
  ModelCurve model;
  model.beta = static_cast<float>(EliminationRate);
  model.curve = LegacyWeekCurve(in);
  return model;
}

}  // namespace

outcomes::BandedCurve LegacyWeekCurve(const WeeklyBacInputs& in) {
  std::vector<outcomes::TimedRise> rises;
  for (int i = 0; i < in.drinks->n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    rises.push_back({in.drinks->time[k], DrinkRise(*in.screen_model, in.drinks->sdus[k])});
  }
  outcomes::BandedCurve curve =
      outcomes::BandedRunningCurve(rises, static_cast<float>(EliminationRate));
  // The curve itself is the screens' profile, as the report prints it.
  std::copy(in.screen_profile->begin(), in.screen_profile->end(), curve.bac.begin());
  return curve;
}

namespace {

ModelCurve DistributionCurve(BacEquation equation, const BatchSettings& settings,
                             const WeeklyBacInputs& in) {
  outcomes::Drinker drinker;
  drinker.sex = in.gender;
  drinker.weight_kg = WeightKg(settings, in.weight);
  drinker.age = in.age;
  drinker.height_cm = in.height_cm;
  const outcomes::WidmarkParameters parameters;
  ModelCurve model;
  model.beta = parameters.beta;
  if (equation == BacEquation::kWidmark) {
    model.r = outcomes::WidmarkR(drinker.sex, parameters);
  } else {
    const auto r = outcomes::WatsonRFor(drinker);
    if (const auto* reason = std::get_if<std::string>(&r)) {
      model.na_reason = *reason;
      return model;
    }
    model.r = std::get<float>(r);
  }
  // The settings' drink unit, as grams, applied once per drink.
  const double grams_per_sdu =
      outcomes::FindLegacyDrinkDefinition(settings.settings.DrinkUnitCode)->grams;
  std::vector<outcomes::TimedRise> rises;
  for (int i = 0; i < in.drinks->n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const float grams = Store(static_cast<long double>(in.drinks->sdus[k]) * grams_per_sdu);
    rises.push_back(
        {in.drinks->time[k], outcomes::DistributionRise(grams, drinker.weight_kg, *model.r)});
  }
  model.curve = outcomes::BandedRunningCurve(rises, model.beta);
  return model;
}

}  // namespace

std::vector<WeeklyBacColumn> WeeklyBacColumns(const std::vector<BacEquation>& equations) {
  std::vector<WeeklyBacColumn> columns;
  for (BacEquation equation : equations) {
    const std::string m(outcomes::EquationName(equation));
    const std::string na =
        equation == BacEquation::kWatson ? "NA without the client's age and height_cm." : "";
    const struct {
      const char* end;
      const char* what;
    } series[] = {{"", "the BAC"}, {"_low", "the band's low end"}, {"_high", "the band's high end"}};
    for (const auto& [end, what] : series) {
      for (int h = 0; h < kHours; ++h) {
        columns.push_back({m + "_bac_hour_" + std::to_string(h) + end, true, "mg%",
                           std::string("By ") + m + ": " + what + " at the stroke of week hour " +
                               std::to_string(h) + ".",
                           na});
      }
    }
    columns.push_back({m + "_r", true, "", "By " + m + ": the distribution factor r.",
                       "NA for legacy, which has none, and where the curve is NA."});
    columns.push_back({m + "_beta", true, "mg% an hour", "By " + m + ": the elimination rate.", ""});
    columns.push_back({m + "_na_reason", false, "", "By " + m + ": why its columns are NA.", ""});
  }
  columns.push_back({"bac_weight_kg", true, "kg",
                     "The body weight in kilograms that widmark and watson take.", ""});
  columns.push_back({"bac_grams_per_sdu", true, "g",
                     "Grams of ethanol in one SDU of the settings' drink unit.", ""});
  columns.push_back({"band", false, "", "The name of the band round every curve.", ""});
  columns.push_back({"band_definition", false, "", "The band's definition.", ""});
  return columns;
}

std::vector<std::string> WeeklyBacValues(const std::vector<BacEquation>& equations,
                                         const BatchSettings& settings,
                                         const WeeklyBacInputs& in) {
  std::vector<std::string> values;
  for (BacEquation equation : equations) {
    const ModelCurve model = equation == BacEquation::kLegacy
                                 ? LegacyCurve(in)
                                 : DistributionCurve(equation, settings, in);
    if (model.curve) {
      AddCurve(values, model.curve->bac);
      AddCurve(values, model.curve->low);
      AddCurve(values, model.curve->high);
    } else {
      values.insert(values.end(), 3 * kHours, "NA");
    }
    values.push_back(BacText(model.r));
    values.push_back(SingleText(model.beta));
    values.push_back(model.na_reason);
  }
  values.push_back(SingleText(WeightKg(settings, in.weight)));
  std::array<char, 64> buffer{};
  auto [end, error] = std::to_chars(
      buffer.data(), buffer.data() + buffer.size(),
      outcomes::FindLegacyDrinkDefinition(settings.settings.DrinkUnitCode)->grams);
  (void)error;
  values.emplace_back(buffer.data(), end);
  values.emplace_back(outcomes::BandName());
  values.push_back(outcomes::BandDefinition());
  return values;
}

}  // namespace gavrol::batch
