// The drink definitions the research side converts between: every quantity
// is held as grams of ethanol inside, and a definition names how many grams
// one of its drinks holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gavrol::outcomes {

inline constexpr double kEthanolDensity = 0.789;  // g per ml of ethanol

struct DrinkDefinition {
  std::string name;         // letters, digits and '_' only: it ends column names
  double grams;             // grams of ethanol in one unit of this definition
  std::string description;  // readable: "US standard drink, 14 g", for codebooks
                            // and provenance
  char legacy_code = 0;     // 'A','B','U','C','I' for the screens' drink-unit definitions, else 0
};

// The definition of that exact name (case-sensitive: "g" and "ml" are units),
// or nullptr when there is none.
const DrinkDefinition* FindDrinkDefinition(std::string_view name);

// The whole table, in a stable order: today's national definitions, grams and
// millilitres, then the screens' own definitions.
const std::vector<DrinkDefinition>& DrinkDefinitions();

// The screens' definition for a drink-unit code ('A', 'B', 'U', 'C', 'I'), or
// nullptr for any other code.
const DrinkDefinition* FindLegacyDrinkDefinition(char code);

// Grams of ethanol in the screens' US standard drink: half a US fluid ounce
// of ethanol (0.5 x 29.5735295625 ml x 0.789 g/ml, about 11.667 g).
double LegacyUsDrinkGrams();

}  // namespace gavrol::outcomes
