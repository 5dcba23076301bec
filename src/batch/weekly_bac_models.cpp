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

void AddCurve(std::string& line, const outcomes::HourlyCurve& curve) {
  for (int h = 0; h < kHours; ++h) AddField(line, SingleText(curve[static_cast<std::size_t>(h)]));
}

void AddNaCurve(std::string& line) {
  for (int h = 0; h < kHours; ++h) AddField(line, "NA");
}

struct ModelCurve {
  std::optional<outcomes::BandedCurve> curve;  // empty: NA
  std::optional<float> r;
  float beta = 0;
  std::string na_reason;
};

ModelCurve LegacyCurve(const WeeklyBacInputs& in) {
  std::vector<outcomes::TimedRise> rises;
  for (int i = 0; i < in.drinks->n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    rises.push_back({in.drinks->time[k], DrinkRise(*in.screen_model, in.drinks->sdus[k])});
  }
  ModelCurve model;
  model.beta = static_cast<float>(EliminationRate);
  model.curve = outcomes::BandedRunningCurve(rises, model.beta);
  // The curve itself is the screens' profile, as the report prints it.
  std::copy(in.screen_profile->begin(), in.screen_profile->end(), model.curve->bac.begin());
  return model;
}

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

std::string WeeklyBacHeader(const std::vector<BacEquation>& equations) {
  std::string line;
  for (BacEquation equation : equations) {
    const std::string m(outcomes::EquationName(equation));
    for (const char* end : {"", "_low", "_high"}) {
      for (int h = 0; h < kHours; ++h) line += "," + m + "_bac_hour_" + std::to_string(h) + end;
    }
    line += "," + m + "_r," + m + "_beta," + m + "_na_reason";
  }
  return line + ",bac_weight_kg,bac_grams_per_sdu,band,band_definition";
}

std::string WeeklyBacFields(const std::vector<BacEquation>& equations,
                            const BatchSettings& settings, const WeeklyBacInputs& in) {
  std::string line;
  for (BacEquation equation : equations) {
    const ModelCurve model = equation == BacEquation::kLegacy
                                 ? LegacyCurve(in)
                                 : DistributionCurve(equation, settings, in);
    if (model.curve) {
      AddCurve(line, model.curve->bac);
      AddCurve(line, model.curve->low);
      AddCurve(line, model.curve->high);
    } else {
      for (int series = 0; series < 3; ++series) AddNaCurve(line);
    }
    AddField(line, BacText(model.r));
    AddField(line, SingleText(model.beta));
    AddField(line, CsvField(model.na_reason));
  }
  AddField(line, SingleText(WeightKg(settings, in.weight)));
  std::array<char, 64> buffer{};
  auto [end, error] = std::to_chars(
      buffer.data(), buffer.data() + buffer.size(),
      outcomes::FindLegacyDrinkDefinition(settings.settings.DrinkUnitCode)->grams);
  (void)error;
  AddField(line, std::string(buffer.data(), end));
  AddField(line, std::string(outcomes::BandName()));
  AddField(line, CsvField(outcomes::BandDefinition()));
  return line;
}

}  // namespace gavrol::batch
