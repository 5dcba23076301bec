// The drink-unit and BAC arithmetic every calculator shares: the unit
// descriptions, standard drink units, US standard drinks and the linear
// absorption-elimination BAC estimate. Pure functions, no screen.
//
// Stored values are singles; each formula keeps its intermediates in extended
// precision and rounds to single only where a value is stored: the printed
// tables, sheets and records are compared byte for byte with those of
// Gavrol's earlier release, and one rounding in another place changes a
// digit. BAC values are thousandths of a per cent (80 means 0.080 %), as
// 16-bit integers once rounded.
#pragma once

#include <cstdint>

#include "core/settings.h"

namespace gavrol {

// BAC units eliminated per hour.
inline constexpr std::int16_t EliminationRate = 16;

// Sets DrinkUnitFactor, DrinkUnitName and DrinkUnitSize for a drink-unit code
// ('A', 'B', 'U', 'C', 'I'). Any other code leaves the description as it was.
void DescribeDrinkUnit(char code, UnitDescriptions& units);

// Sets LiquidUnitFactor and LiquidUnitName for a liquid-unit code ('U', 'I',
// 'M'). Any other code leaves the description as it was.
void DescribeLiquidUnit(char code, UnitDescriptions& units);

// Pounds per typed weight unit: 2.2 (as a single) for 'K', 1 for anything else.
float WeightFactor(char weight_unit);

// 7.5 for 'M'; 9 for 'F' and for any other letter.
float GenderConstant(char gender);

// The SDUs of `count` drinks of `amount` liquid units at `percent` alcohol.
float StandardDrinkUnits(const UnitDescriptions& units, float amount, float count, float percent);

// SDUs as US standard drinks; a DrinkUnitFactor of 0 raises error 11.
float UsDrinks(const UnitDescriptions& units, float sdus);

// The unrounded BAC rise of `us_drinks` for a body of `weight` (in the unit
// that WeightFactor converts to pounds) and a gender constant. A zero weight
// raises error 11. Shared by AlcoholBac and the weekly profile, which holds
// the gender constant instead of the letter.
long double BacRise(float gender_constant, float weight_factor, float weight, float us_drinks);

// BacRise for a gender letter and a weight unit code.
long double AlcoholBac(char weight_unit, char gender, float weight, float us_drinks);

// AlcoholBac rounded to the nearest integer, ties to even; a value outside
// 16 bits raises error 6.
std::int16_t InitialBac(char weight_unit, char gender, float weight, float us_drinks);

// `initial` less EliminationRate per hour, rounded (ties to even), never below
// 0. Negative hours raise the value; one beyond 16 bits raises error 6.
std::int16_t BacAfterHours(std::int16_t initial, float hours);

// BacAfterHours(InitialBac(..., UsDrinks(sdus)), hours).
std::int16_t PeakBac(const UnitDescriptions& units, char weight_unit, char gender, float weight,
                     float sdus, float hours);

}  // namespace gavrol
