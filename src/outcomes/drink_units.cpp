#include "outcomes/drink_units.h"

#include <algorithm>

namespace gavrol::outcomes {

namespace {

// One US fluid ounce is exactly 29.5735295625 ml (231 cubic inches per gallon).
constexpr double kUsFluidOunceMl = 29.5735295625;

// The screens count ethanol in US standard drinks of half a US fluid ounce and
// hold each national definition as a factor: configured units per US standard
// drink, stored as singles. A legacy unit's grams are therefore the US drink's
// grams divided by that single, so that an amount in screen units converts to
// the same US standard drinks the screens compute.
constexpr double kLegacyUsGrams = 0.5 * kUsFluidOunceMl * kEthanolDensity;

double LegacyGrams(float factor) { return kLegacyUsGrams / static_cast<double>(factor); }

std::vector<DrinkDefinition> BuildTable() {
  return {
      {"US14", 14.0, "US standard drink, 14 g", 0},
      {"UK8", 8.0, "UK unit, 8 g", 0},
      {"AU10", 10.0, "Australian standard drink, 10 g", 0},
      {"NZ10", 10.0, "New Zealand standard drink, 10 g", 0},
      {"CA", 13.45, "Canadian standard drink, 13.45 g", 0},
      {"WHO10", 10.0, "WHO standard drink, 10 g", 0},
      {"IE10", 10.0, "Irish standard drink, 10 g", 0},
      {"NL10", 10.0, "Dutch standard glass, 10 g", 0},
      {"FR10", 10.0, "French standard drink, 10 g", 0},
      {"ES10", 10.0, "Spanish standard drink unit, 10 g", 0},
      {"DK12", 12.0, "Danish genstand, 12 g", 0},
      {"FI12", 12.0, "Finnish standard drink, 12 g", 0},
      {"SE12", 12.0, "Swedish standard glass, 12 g", 0},
      {"IT12", 12.0, "Italian alcohol unit, 12 g", 0},
      {"g", 1.0, "grams of ethanol", 0},
      {"ml", kEthanolDensity, "millilitres of ethanol, 0.789 g", 0},
      // Factors as the screens hold them (1.167f, 1.467f, 1.0f,
      // 0.867f, 14.787f).
      {"legacy_A", LegacyGrams(1.167f),
       "Gavrol screens' Australian unit, 1.167 per US standard drink (about 9.997 g)", 'A'},
      {"legacy_B", LegacyGrams(1.467f),
       "Gavrol screens' British unit, 1.467 per US standard drink (about 7.953 g)", 'B'},
      {"legacy_U", LegacyGrams(1.0f),
       "Gavrol screens' United States unit, 0.5 US fl oz of ethanol (about 11.667 g)", 'U'},
      {"legacy_C", LegacyGrams(0.867f),
       "Gavrol screens' Canadian unit, 0.867 per US standard drink (about 13.456 g)", 'C'},
      {"legacy_I", LegacyGrams(14.787f),
       "Gavrol screens' International unit, millilitres: 14.787 per US standard drink (about 0.789 "
       "g)",
       'I'},
  };
}

}  // namespace

const std::vector<DrinkDefinition>& DrinkDefinitions() {
  static const std::vector<DrinkDefinition> table = BuildTable();
  return table;
}

const DrinkDefinition* FindDrinkDefinition(std::string_view name) {
  const auto& table = DrinkDefinitions();
  const auto it = std::find_if(table.begin(), table.end(),
                               [&](const DrinkDefinition& d) { return d.name == name; });
  return it == table.end() ? nullptr : &*it;
}

const DrinkDefinition* FindLegacyDrinkDefinition(char code) {
  if (code == 0) return nullptr;
  const auto& table = DrinkDefinitions();
  const auto it = std::find_if(table.begin(), table.end(),
                               [&](const DrinkDefinition& d) { return d.legacy_code == code; });
  return it == table.end() ? nullptr : &*it;
}

double LegacyUsDrinkGrams() { return kLegacyUsGrams; }

}  // namespace gavrol::outcomes
