// Clock times of drinks as typed ("9:30p"): the check that normalises them to
// six characters ("09:30P") and their value in hours after midnight.
#pragma once

#include <string>

namespace gavrol {

enum class DrinkTimeCheck {
  kAccepted,
  kNoAmPm,       // the last character is neither A nor P
  kWrongLength,  // not six characters, even after a leading "0"
  kOutOfRange,   // before 12:00 am or after 11:59 pm
};

// Upper-cases `text` and puts "0" before a five-character time with ":" in
// second place, in place, whatever the verdict. Only the value decides the
// range: the separator and the digits are not checked otherwise.
DrinkTimeCheck CheckDrinkTime(std::string& text);

// Hours after midnight of a six-character time: 12:00A is 0, 01:15P 13.25.
// Characters that are not digits count as 0.
float DrinkTimeValue(const std::string& text);

// The same value from the hour (1-12, the text's first two characters),
// the minute and the last character being "P", for a reader that has the
// numbers already: the arithmetic is DrinkTimeValue's own.
float DrinkTimeValue(float hour, float minute, bool pm);

}  // namespace gavrol
