#include "outcomes/drink_units.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "calc/formulas.h"

namespace gavrol::outcomes {
namespace {

struct GramsCase {
  const char* name;
  double grams;
  char legacy_code;
};

// Hand-computed: a US fluid ounce is 29.5735295625 ml, so the screens' US
// drink is 14.78676478 ml x 0.789 = 11.66675741 g; a legacy unit is that
// divided by the screens' single-precision factor.
constexpr GramsCase kGrams[] = {
    {"US14", 14.0, 0},
    {"UK8", 8.0, 0},
    {"AU10", 10.0, 0},
    {"NZ10", 10.0, 0},
    {"CA", 13.45, 0},
    {"WHO10", 10.0, 0},
    {"g", 1.0, 0},
    {"ml", 0.789, 0},
    {"legacy_U", 11.666757, 'U'},
    {"legacy_A", 9.997221, 'A'},
    {"legacy_B", 7.952800, 'B'},
    {"legacy_C", 13.456468, 'C'},
    {"legacy_I", 0.788987, 'I'},
};

TEST(DrinkDefinitions, GramsOfEachNamedDefinition) {
  for (const GramsCase& c : kGrams) {
    SCOPED_TRACE(c.name);
    const DrinkDefinition* d = FindDrinkDefinition(c.name);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->grams, c.grams, 5e-7);
    EXPECT_EQ(d->legacy_code, c.legacy_code);
    EXPECT_FALSE(d->description.empty());
    if (c.legacy_code != 0) {
      EXPECT_EQ(FindLegacyDrinkDefinition(c.legacy_code), d);
    }
  }
  EXPECT_NEAR(LegacyUsDrinkGrams(), 11.66675741, 1e-8);
}

TEST(DrinkDefinitions, UnknownNamesAndCodesAreNotFound) {
  for (const char* name : {"", "us14", "US", "G", "legacy_X", "US14 ", "gram"}) {
    EXPECT_EQ(FindDrinkDefinition(name), nullptr) << '"' << name << '"';
  }
  EXPECT_EQ(FindLegacyDrinkDefinition(0), nullptr);
  EXPECT_EQ(FindLegacyDrinkDefinition('M'), nullptr);
}

// Names end column names in every output format, so they must be unique and
// made of letters, digits and '_' alone.
TEST(DrinkDefinitions, NamesAreUniqueColumnSafeAndGramsPositive) {
  std::set<std::string> seen;
  for (const DrinkDefinition& d : DrinkDefinitions()) {
    EXPECT_TRUE(seen.insert(d.name).second) << d.name;
    ASSERT_FALSE(d.name.empty());
    for (char ch : d.name) {
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') << d.name;
    }
    EXPECT_GT(d.grams, 0.0) << d.name;
  }
}

// A drink typed into the screens' calculator gives SDUs of the configured
// unit; those SDUs in the matching legacy definition must hold the drink's
// ethanol: 12 US fl oz of 5 % beer is 0.6 fl oz of ethanol, 14.0001 g.
TEST(DrinkDefinitions, LegacyUnitsAgreeWithTheScreensCalculator) {
  const double ethanol_g = 12.0 * 0.05 * 29.5735295625 * kEthanolDensity;
  for (char code : {'A', 'B', 'U', 'C', 'I'}) {
    SCOPED_TRACE(code);
    UnitDescriptions units;
    DescribeLiquidUnit('U', units);
    DescribeDrinkUnit(code, units);
    const float sdus = StandardDrinkUnits(units, 12.0f, 1.0f, 5.0f);
    const DrinkDefinition* d = FindLegacyDrinkDefinition(code);
    ASSERT_NE(d, nullptr);
    // Singles carry about 7 digits.
    EXPECT_NEAR(static_cast<double>(sdus) * d->grams, ethanol_g, ethanol_g * 1e-6);
  }
}

}  // namespace
}  // namespace gavrol::outcomes
