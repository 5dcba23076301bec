#include "weekly/drink_time.h"

#include "core/numbers.h"

namespace gavrol {

DrinkTimeCheck CheckDrinkTime(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (text.empty() || (text.back() != 'A' && text.back() != 'P')) return DrinkTimeCheck::kNoAmPm;
  if (text.size() == 5 && text[1] == ':') text.insert(0, "0");
  if (text.size() != 6) return DrinkTimeCheck::kWrongLength;
  const float value = DrinkTimeValue(text);
  if (value < 0 || value >= 24) return DrinkTimeCheck::kOutOfRange;
  return DrinkTimeCheck::kAccepted;
}

namespace {

// VAL of two characters: two digits are their whole number (exact in a
// single, as VAL would read them); anything else is VAL's to read.
float TwoDigitValue(std::string_view text) {
  if (text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9') {
    return static_cast<float>((text[0] - '0') * 10 + (text[1] - '0'));
  }
  return Val(text);
}

}  // namespace

float DrinkTimeValue(const std::string& text) {
  const std::string_view view = text;
  const float h = TwoDigitValue(view.substr(0, 2));
  const float m = TwoDigitValue(view.size() > 3 ? view.substr(3, 2) : std::string_view());
  return DrinkTimeValue(h, m, !text.empty() && text.back() == 'P');
}

float DrinkTimeValue(float hour, float minute, bool pm) {
  float t =
      static_cast<float>(static_cast<long double>(hour) + static_cast<long double>(minute) / 60.0L);
  if (pm) t = static_cast<float>(static_cast<long double>(t) + 12.0L);
  if (hour == 12) t = static_cast<float>(static_cast<long double>(t) - 12.0L);
  return t;
}

}  // namespace gavrol
