// The week's hourly BAC curve by each equation of --bac-models, with its
// band, as columns added to the weekly table (its own columns stay as they
// are). The legacy curve is the screens' profile itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/batch_settings.h"
#include "outcomes/bac_models.h"
#include "weekly/drink_list.h"
#include "weekly/profile.h"

namespace gavrol::batch {

struct WeeklyBacInputs {
  const DrinkList* drinks = nullptr;  // sorted
  const BacModel* screen_model = nullptr;
  const HourlyBac* screen_profile = nullptr;  // the legacy curve
  char gender = 'F';
  float weight = 0;  // in the settings' weight unit
  std::optional<float> age;
  std::optional<float> height_cm;
};

struct WeeklyBacColumn {
  std::string name;
  bool number = true;  // a number (or NA), else text
  std::string unit;
  std::string definition;
  std::string na_rule;
};

// The legacy curve (the screens' profile) and its band.
outcomes::BandedCurve LegacyWeekCurve(const WeeklyBacInputs& inputs);

// The columns for the equations, then the band's provenance.
std::vector<WeeklyBacColumn> WeeklyBacColumns(const std::vector<outcomes::BacEquation>& equations);

// One client's values of those columns, in their order: numbers as the
// tables write singles, "NA" where an equation lacks its inputs.
std::vector<std::string> WeeklyBacValues(const std::vector<outcomes::BacEquation>& equations,
                                         const BatchSettings& settings,
                                         const WeeklyBacInputs& inputs);

}  // namespace gavrol::batch
