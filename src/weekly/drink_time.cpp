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

float DrinkTimeValue(const std::string& text) {
  const std::string_view view = text;
  const float h = Val(view.substr(0, 2));
  const float m = Val(view.size() > 3 ? view.substr(3, 2) : std::string_view());
  float t = static_cast<float>(static_cast<long double>(h) + static_cast<long double>(m) / 60.0L);
  if (!text.empty() && text.back() == 'P')
    t = static_cast<float>(static_cast<long double>(t) + 12.0L);
  if (h == 12) t = static_cast<float>(static_cast<long double>(t) - 12.0L);
  return t;
}

}  // namespace gavrol
