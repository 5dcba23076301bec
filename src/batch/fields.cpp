#include "batch/fields.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "core/numbers.h"
#include "core/runtime_error.h"
#include "form90/calendar.h"
#include "weekly/drink_time.h"

namespace gavrol::batch {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

int DigitsValue(std::string_view digits) {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

FieldProblem Problem(std::string reason) { return FieldProblem{std::move(reason)}; }

// "text" with its quotes. (Built by appending: GCC 12 warns wrongly about
// a literal added before a string.)
std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted += Excerpt(text);
  quoted += '"';
  return quoted;
}

}  // namespace

FieldResult<float> ReadNumber(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digit = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      digit = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (text.empty()) return Problem("is empty");
  if (!digit || i != text.size()) return Problem(Quoted(text) + " is not a number");
  try {
    return Val(text);
  } catch (const RuntimeError&) {
    return Problem(Excerpt(text) + " is too large");
  }
}

FieldResult<std::int32_t> ReadDate(std::string_view text) {
  TypedDate date;
  const bool us_form = text.size() == 10 && (text[2] == '-' || text[2] == '/') &&
                       text[5] == text[2] && AllDigits(text.substr(0, 2)) &&
                       AllDigits(text.substr(3, 2)) && AllDigits(text.substr(6, 4));
  const bool iso_form = text.size() == 10 && text[4] == '-' && text[7] == '-' &&
                        AllDigits(text.substr(0, 4)) && AllDigits(text.substr(5, 2)) &&
                        AllDigits(text.substr(8, 2));
  if (us_form) {
    // Two, two and four digits in the places the Form 90 screen reads them
    // from: the numbers it reads are the digits' values.
    date.month = static_cast<std::int16_t>(DigitsValue(text.substr(0, 2)));
    date.day = static_cast<std::int16_t>(DigitsValue(text.substr(3, 2)));
    date.year_offset = static_cast<std::int16_t>(DigitsValue(text.substr(6, 4)) - 1900);
  } else if (iso_form) {
    date.year_offset = static_cast<std::int16_t>(DigitsValue(text.substr(0, 4)) - 1900);
    date.month = static_cast<std::int16_t>(DigitsValue(text.substr(5, 2)));
    date.day = static_cast<std::int16_t>(DigitsValue(text.substr(8, 2)));
  } else {
    return Problem(Quoted(text) + " is not a date (mm-dd-yyyy or yyyy-mm-dd)");
  }
  if (!IsCalendarDate(date)) {
    return Problem(std::string(text) + " is no date of the calendar from 1901 through 2099");
  }
  return DayNumberOf(date.month, date.day, date.year_offset);
}

FieldResult<int> ReadWeekday(std::string_view text) {
  static constexpr std::array<std::string_view, 7> kNames = {
      "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '7') return text[0] - '0';
  for (std::size_t d = 0; d < kNames.size(); ++d) {
    if (SameLetters(text, kNames[d]) || SameLetters(text, kNames[d].substr(0, 3))) {
      return static_cast<int>(d) + 1;
    }
  }
  return Problem(Quoted(text) + " is not a weekday (Monday ... Sunday or 1 ... 7)");
}

FieldResult<char> ReadGender(std::string_view text) {
  if (text.size() == 1 && (Upper(text[0]) == 'F' || Upper(text[0]) == 'M')) return Upper(text[0]);
  return Problem(Quoted(text) + " is not a gender (F or M)");
}

FieldResult<std::string> ReadClockTime(std::string_view text) {
  const auto refused = [&] {
    return Problem(Quoted(text) + " is not a clock time (9:30p, 9:30 pm or 21:30; minutes 00-59)");
  };
  // Forms that exports and habit write: an hour alone before am/pm ("9pm",
  // "9 pm") is on the hour, and whole-minute seconds ("21:00:00") add
  // nothing. Other seconds are refused: the drink entry keeps minutes, and
  // a time is never changed silently.
  std::string spelled;
  if (text.find(':') == std::string_view::npos) {
    std::size_t digits = 0;
    while (digits < text.size() && digits < 3 && text[digits] >= '0' && text[digits] <= '9') {
      ++digits;
    }
    if (digits == 0 || digits > 2 || digits == text.size()) return refused();
    spelled = std::string(text.substr(0, digits)) + ":00" + std::string(text.substr(digits));
  } else if (const std::size_t first = text.find(':'), second = text.find(':', first + 1);
             second != std::string_view::npos) {
    if (second != first + 3 || text.substr(second + 1, 2) != "00" ||
        text.find(':', second + 1) != std::string_view::npos) {
      return refused();
    }
    spelled = std::string(text.substr(0, second)) + std::string(text.substr(second + 3));
  }
  if (!spelled.empty()) {
    auto result = ReadClockTime(spelled);
    if (std::holds_alternative<FieldProblem>(result)) return refused();
    return result;
  }
  const std::size_t colon = text.find(':');
  if (colon != 1 && colon != 2) return refused();
  const std::string_view hour_text = text.substr(0, colon);
  if (!AllDigits(hour_text) || text.size() < colon + 3) return refused();
  const std::string_view minute_text = text.substr(colon + 1, 2);
  if (!AllDigits(minute_text) || DigitsValue(minute_text) > 59) return refused();
  std::string_view rest = text.substr(colon + 3);
  if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  int hour = DigitsValue(hour_text);
  char suffix = 0;
  if (rest.empty()) {
    // 24-hour form: 0 is 12 am, 12 is 12 pm.
    if (hour > 23) return refused();
    suffix = hour < 12 ? 'A' : 'P';
    if (hour > 12) hour -= 12;
    if (hour == 0) hour = 12;
  } else {
    if (SameLetters(rest, "a") || SameLetters(rest, "am")) {
      suffix = 'A';
    } else if (SameLetters(rest, "p") || SameLetters(rest, "pm")) {
      suffix = 'P';
    } else {
      return refused();
    }
    if (hour < 1 || hour > 12) return refused();
  }
  std::string time(hour < 10 ? "0" : "");
  time += std::to_string(hour);
  time += ':';
  time += minute_text;
  time += suffix;
  // The drink entry's own check has the last word.
  if (CheckDrinkTime(time) != DrinkTimeCheck::kAccepted) return refused();
  return time;
}

FieldResult<std::string> ReadProgramText(std::string_view text, std::size_t max_chars) {
  for (char c : text) {
    if (c < ' ' || c > 'z') {
      return Problem(Quoted(text) +
                     " holds a character that cannot be typed into the program (only space "
                     "through z)");
    }
  }
  if (text.size() > max_chars) {
    return Problem(Quoted(text) + " is longer than " + std::to_string(max_chars) + " characters");
  }
  return std::string(text);
}

std::string SingleText(float value) {
  std::array<char, 64> buffer;
  return std::string(SingleText(value, buffer));
}

std::string_view SingleText(float value, std::array<char, 64>& buffer) {
  if (value == 0) return "0";  // never "-0"
  auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  (void)error;
  return std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

std::string Excerpt(std::string_view text) {
  constexpr std::size_t kLongest = 40;
  std::size_t shown = text.size();
  if (shown > kLongest) {
    shown = kLongest;
    // Not in the middle of a UTF-8 character.
    while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) --shown;
  }
  std::string excerpt;
  for (char c : text.substr(0, shown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      excerpt += "\\x";
      excerpt += kHex[byte >> 4];
      excerpt += kHex[byte & 15];
    } else {
      excerpt += c;
    }
  }
  if (shown < text.size()) excerpt += "... (" + std::to_string(text.size()) + " bytes)";
  return excerpt;
}

std::string IsoDate(std::int32_t day_number) {
  const CalendarDate date = DateOfDayNumber(day_number);
  std::array<char, 16> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%04d-%02d-%02d", date.year, date.month, date.day);
  return buffer.data();
}

}  // namespace gavrol::batch
