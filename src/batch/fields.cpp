#include "batch/fields.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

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

// The shortest fixed-point text of a single, found with integers alone. A
// single is m * 2^e; the texts that read back as it are those inside its
// rounding interval, half a step to either neighbour (the step below is half
// as large at a power of two), its ends included when m is even, since a
// tie there reads back to the even mantissa. With everything counted in
// quarters of 2^e the interval's ends are whole numbers, so for f decimals
// the candidates are the integers d with d * 2^(2-e) inside the interval
// times 10^f, and that is a multiply and a shift. The fewest decimals that
// give a candidate give the shortest text; of those candidates the one
// nearest the single, a tie to the even one, as the standard's shortest
// conversion chooses. Only singles from 2^-67 up to 2^24 are done here: with
// at most 30 decimals the products stay inside 128 bits, and larger values
// are whole numbers whose text is their exact digits; the rest go to
// std::to_chars. bench/numbers_check --singles proves the two agree on
// every one of the 2^32 bit patterns.
__extension__ typedef unsigned __int128 Wide;

constexpr int kMostDecimals = 30;

constexpr std::array<Wide, kMostDecimals + 1> kPowersOfTen = [] {
  std::array<Wide, kMostDecimals + 1> powers{};
  Wide power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// The shortest text's digits as one number, and how many of them are
// decimals.
struct ShortestDigits {
  std::uint64_t digits;
  int decimals;
};

// The search in unsigned integers of type U: 128 bits for any single done
// here, 64 bits from 2^-10 up (at most 11 decimals, so the products stay
// below 2^63).
template <typename U>
ShortestDigits ShortestOf(std::uint32_t fraction, int exponent_field) {
  const std::uint64_t m = fraction | 0x800000;
  const int shift = 150 - exponent_field + 2;  // 2 - e, from 2 to 92
  const bool ends_included = (m & 1) == 0;
  const std::uint64_t low = 4 * m - (fraction == 0 ? 1 : 2);
  const std::uint64_t high = 4 * m + 2;
  const U unit = U{1} << shift;
  const auto candidates_at = [&](int decimals, std::uint64_t& first, std::uint64_t& last) {
    const U power = static_cast<U>(kPowersOfTen[static_cast<std::size_t>(decimals)]);
    const U scaled_low = U{low} * power;
    const U scaled_high = U{high} * power;
    first = static_cast<std::uint64_t>(ends_included ? (scaled_low + unit - 1) >> shift
                                                     : (scaled_low >> shift) + 1);
    last = static_cast<std::uint64_t>(ends_included ? scaled_high >> shift
                                                    : (scaled_high - 1) >> shift);
  };
  // The interval is 3/4 or all of 2^e wide, so with a step of 10^-f of
  // 2^e / 10 or less it holds a candidate, and with a step over 2^e at most
  // one: the fewest decimals are near ceil(-e log10 2) (78913 / 2^18 is
  // log10 2 to six places, a little under it), a decimal or two either way.
  // Up from there until there is a candidate (one step at most), then down
  // while the candidates with a decimal fewer (the multiples of ten among
  // these, divided by ten) are not none. So at most one decimal more than
  // ceil(-e log10 2): 11 from 2^-10 up, 29 from 2^-67, and the candidates
  // stay below 2^32.
  const int e = exponent_field - 150;
  int decimals = (-e * 78913 + (1 << 18) - 1) >> 18;
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  candidates_at(decimals, first, last);
  while (first > last) candidates_at(++decimals, first, last);
  while (decimals > 0) {
    const std::uint64_t fewer_first = (first + 9) / 10;
    const std::uint64_t fewer_last = last / 10;
    if (fewer_first > fewer_last) break;
    first = fewer_first;
    last = fewer_last;
    --decimals;
  }
  const U exact = U{4 * m} * static_cast<U>(kPowersOfTen[static_cast<std::size_t>(decimals)]);
  auto nearest = static_cast<std::uint64_t>(exact >> shift);
  const U rest = exact & (unit - 1);
  const U half = unit >> 1;
  if (rest > half || (rest == half && (nearest & 1) != 0)) ++nearest;
  if (nearest < first) nearest = first;
  if (nearest > last) nearest = last;
  return {nearest, decimals};
}

// Returns the end of the text written at `out`, or nullptr when the value is
// outside the range done here.
char* ShortestSingleDigits(float value, char* out) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t fraction = bits & 0x7FFFFF;
  const int exponent_field = static_cast<int>((bits >> 23) & 0xFF);
  // 2^-67 is exponent field 60; 2^24 is 151; 2^-10 is 117.
  if (exponent_field < 60 || exponent_field > 150) return nullptr;
  const auto [nearest, decimals] = exponent_field >= 117
                                       ? ShortestOf<std::uint64_t>(fraction, exponent_field)
                                       : ShortestOf<Wide>(fraction, exponent_field);
  // At most nine significant digits: below 10^9 whenever decimals > 0, and
  // below 2^24 when there are none.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // The digits end 16 bytes before the end, so that they can be copied on
  // 16 at a time, a copy of fixed size being a single move where one of
  // their length is a call.
  std::array<char, 40> written{};
  char* const digits_end = written.data() + 24;
  char* digits = digits_end;
  std::uint64_t rest_of = nearest;
  // Four digits at a time, then two: shorter chains of divisions.
  while (rest_of >= 10000) {
    const std::uint64_t four = rest_of % 10000;
    rest_of /= 10000;
    digits -= 4;
    std::memcpy(digits, &kPairs[2 * (four / 100)], 2);
    std::memcpy(digits + 2, &kPairs[2 * (four % 100)], 2);
  }
  while (rest_of >= 100) {
    const std::uint64_t pair = rest_of % 100;
    rest_of /= 100;
    digits -= 2;
    std::memcpy(digits, &kPairs[2 * pair], 2);
  }
  if (rest_of >= 10) {
    digits -= 2;
    std::memcpy(digits, &kPairs[2 * rest_of], 2);
  } else {
    *--digits = static_cast<char>('0' + rest_of);
  }
  const auto n = static_cast<int>(digits_end - digits);
  // The caller's 64 bytes hold a sign, "0.", 29 zeros at most and the 16
  // bytes copied.
  if (n <= decimals) {
    *out++ = '0';
    *out++ = '.';
    std::memset(out, '0', 32);
    out += decimals - n;
    std::memcpy(out, digits, 16);
    return out + n;
  }
  const int whole = n - decimals;
  std::memcpy(out, digits, 16);
  out += whole;
  if (decimals > 0) {
    *out++ = '.';
    std::memcpy(out, digits + whole, 16);
    out += decimals;
  }
  return out;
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
  // A name as the study files mostly write it, in its own case, is found by
  // its length and two letters (Tuesday and Thursday share the first).
  if (text.size() >= 6) {
    for (std::size_t d = 0; d < kNames.size(); ++d) {
      const std::string_view name = kNames[d];
      if (text.size() != name.size() || text[0] != name[0] || text[1] != name[1]) continue;
      std::size_t i = 2;
      while (i < name.size() && text[i] == name[i]) ++i;
      if (i == name.size()) return static_cast<int>(d) + 1;
    }
  }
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

namespace {

// A clock time in the drink entry's terms: hour 1-12, minute, 'A' or 'P'.
struct Clock {
  int hour;
  int minute;
  char suffix;
};

// The forms with one colon and no seconds ("9:30p", "09:30 pm", "21:30").
std::optional<Clock> ReadPlainClock(std::string_view text) {
  // The first colon, second or third (looked at in place: a search is a
  // call of the library's memchr).
  if (text.size() < 4 || text[0] == ':') return std::nullopt;
  const std::size_t colon = text[1] == ':' ? 1 : text[2] == ':' ? 2 : 0;
  if (colon == 0) return std::nullopt;
  const std::string_view hour_text = text.substr(0, colon);
  if (!AllDigits(hour_text) || text.size() < colon + 3) return std::nullopt;
  const std::string_view minute_text = text.substr(colon + 1, 2);
  if (!AllDigits(minute_text)) return std::nullopt;
  // One or two digits each, so their values are at hand.
  const int minute = (minute_text[0] - '0') * 10 + (minute_text[1] - '0');
  if (minute > 59) return std::nullopt;
  std::string_view rest = text.substr(colon + 3);
  if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  int hour = colon == 1 ? hour_text[0] - '0' : (hour_text[0] - '0') * 10 + (hour_text[1] - '0');
  char suffix = 0;
  if (rest.empty()) {
    // 24-hour form: 0 is 12 am, 12 is 12 pm.
    if (hour > 23) return std::nullopt;
    suffix = hour < 12 ? 'A' : 'P';
    if (hour > 12) hour -= 12;
    if (hour == 0) hour = 12;
  } else {
    if (SameLetters(rest, "a") || SameLetters(rest, "am")) {
      suffix = 'A';
    } else if (SameLetters(rest, "p") || SameLetters(rest, "pm")) {
      suffix = 'P';
    } else {
      return std::nullopt;
    }
    if (hour < 1 || hour > 12) return std::nullopt;
  }
  return Clock{hour, minute, suffix};
}

}  // namespace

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
  const std::optional<Clock> clock = ReadPlainClock(text);
  if (!clock) return refused();
  std::string time(clock->hour < 10 ? "0" : "");
  time += std::to_string(clock->hour);
  time += ':';
  time += static_cast<char>('0' + clock->minute / 10);
  time += static_cast<char>('0' + clock->minute % 10);
  time += clock->suffix;
  // The drink entry's own check has the last word.
  if (CheckDrinkTime(time) != DrinkTimeCheck::kAccepted) return refused();
  return time;
}

FieldResult<float> ReadClockHours(std::string_view text) {
  // A plain form is read once, its numbers valued as they stand: its
  // six-character text (an hour 1-12, a minute 00-59, A or P) is always
  // one the drink entry's check accepts, and the value is the one that
  // text is given. Every other form goes the whole way.
  if (const std::optional<Clock> clock = ReadPlainClock(text)) {
    // Each of the 1,440 values worked out once, by the drink entry's own
    // arithmetic: its long double division was a good part of reading a
    // drink's row.
    static const auto kHours = [] {
      std::array<float, 2 * 13 * 60> hours{};
      for (int pm = 0; pm < 2; ++pm) {
        for (int hour = 1; hour <= 12; ++hour) {
          for (int minute = 0; minute < 60; ++minute) {
            hours[static_cast<std::size_t>((pm * 13 + hour) * 60 + minute)] = DrinkTimeValue(
                static_cast<float>(hour), static_cast<float>(minute), pm == 1);
          }
        }
      }
      return hours;
    }();
    const int pm = clock->suffix == 'P' ? 1 : 0;
    return kHours[static_cast<std::size_t>((pm * 13 + clock->hour) * 60 + clock->minute)];
  }
  FieldResult<std::string> time = ReadClockTime(text);
  if (auto* problem = std::get_if<FieldProblem>(&time)) return std::move(*problem);
  return DrinkTimeValue(std::get<std::string>(time));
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
  char* start = buffer.data();
  if (std::signbit(value) && !std::isnan(value)) *start++ = '-';
  if (char* end = ShortestSingleDigits(std::fabs(value), start)) {
    return std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  }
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
