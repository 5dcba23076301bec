/*
 * Turns the text of one field into a day number, a sex, a decimal, a client ID or an amount, or
 * into a FieldProblem whose message says why it was refused. Dates and decimals go through a quick
 * reader for the common shape first; when that returns nothing, the general reader decides, so the
 * two must agree on whatever the quick one accepts. Amounts are built on the decimal reader, with
 * missing values sorted out around it. The functions share only constants and keep no state
 * between calls, so they can be called in any order.
 */
#include "batch/outcomes_input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace gavrol::batch {
namespace {

using outcomes::CivilDate;
using outcomes::DayNumber;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Compares with '0' to '9' directly, so signs, spaces and other scripts' digits fail whatever the
// locale. With `least` 0 an empty text passes, which ReadDecimal relies on for ".5" and "5.".
bool Digits(std::string_view text, std::size_t least, std::size_t most) {
  return text.size() >= least && text.size() <= most &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects text that has passed Digits. Nothing here checks for overflow; the callers pass at most
// four digits.
unsigned Number(std::string_view digits) {
  unsigned value = 0;
  for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
  return value;
}

// Splits "a?b?c" at two equal separators among "/", "-" and ".".
bool SplitDate(std::string_view text, std::string_view parts[3]) {
  const std::size_t first = text.find_first_of("/-.");
  if (first == std::string_view::npos) return false;
  const char sep = text[first];
  const std::size_t second = text.find(sep, first + 1);
  // A third separator of the same kind is refused too, as in "1-2-3-4".
  if (second == std::string_view::npos || text.find(sep, second + 1) != std::string_view::npos) {
    return false;
  }
  // Refuses a different separator between the two equal ones, as in "1/2.3/4". One after the
  // second stays in the last part and fails the caller's digit check. Parts may also be empty
  // here, which that same check catches.
  if (text.find_first_of("/-.", first + 1) != second) return false;
  parts[0] = text.substr(0, first);
  parts[1] = text.substr(first + 1, second - first - 1);
  parts[2] = text.substr(second + 1);
  return true;
}

const char* FormatName(DateFormat format) {
  switch (format) {
    case DateFormat::kIso:
      return "iso (yyyy-mm-dd)";
    case DateFormat::kMdy:
      return "mdy (month/day/year)";
    case DateFormat::kDmy:
      return "dmy (day/month/year)";
  }
  return "";
}

// Study dates lie within reach of living memory and plans.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2199;

// Dates pass this test before they go to DaysFromCivil, so a day number returned from here comes
// from a valid date within the years above.
bool Usable(const CivilDate& date) {
  return date.year >= kFirstYear && date.year <= kLastYear && outcomes::IsValidDate(date);
}

FieldProblem NotBetweenTheYears(std::string_view text) {
  return FieldProblem{Quoted(text) + " is no date between " + std::to_string(kFirstYear) +
                      " and " + std::to_string(kLastYear)};
}

// yyyy-mm-dd or yyyy/mm/dd written in full, nearly every date of a study:
// read at once, with the general reading's results and message.
std::optional<FieldResult<DayNumber>> ReadFullIsoDate(std::string_view text) {
  if (text.size() != 10 || (text[4] != '-' && text[4] != '/') || text[7] != text[4]) {
    return std::nullopt;
  }
  unsigned value[3] = {0, 0, 0};
  // Says which of year, month and day the character at each position belongs to; -1 marks the two
  // separators, already checked above.
  static constexpr int kPart[10] = {0, 0, 0, 0, -1, 1, 1, -1, 2, 2};
  for (std::size_t i = 0; i < 10; ++i) {
    if (kPart[i] < 0) continue;
    // A character below '0' wraps round to a huge unsigned value, so the single comparison with 9
    // refuses characters on both sides of the digits.
    const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    // Returns nothing rather than a problem, so that the general reading words the message.
    if (digit > 9) return std::nullopt;
    unsigned& part = value[kPart[i]];
    part = part * 10 + digit;
  }
  const CivilDate date{static_cast<int>(value[0]), value[1], value[2]};
  if (!Usable(date)) return NotBetweenTheYears(text);
  return outcomes::DaysFromCivil(date);
}

}  // namespace

// Year-first dates are read whatever the format is; the format matters only when the year comes
// last. Two-digit years are refused in either order.
FieldResult<DayNumber> ReadStudyDate(std::string_view text, const DateReading& reading) {
  if (auto full = ReadFullIsoDate(text)) return *std::move(full);
  std::string_view parts[3];
  if (!SplitDate(text, parts)) {
    return FieldProblem{Quoted(text) +
                        " is not a date (yyyy-mm-dd, or m/d/yyyy or d/m/yyyy with --date-format)"};
  }
  // Used in messages only: whether the format was given or assumed changes the wording, not the
  // reading.
  const std::string assumed = std::string("the format ") + (reading.given ? "given" : "assumed") +
                              ", " + FormatName(reading.format);
  // Takes what the quick reading leaves, such as "2024-3-5". Four digits in the first part put the
  // separator at text[4], so this test turns away "2024.03.05", which then fails the year-last
  // check below.
  if (Digits(parts[0], 4, 4) && Digits(parts[1], 1, 2) && Digits(parts[2], 1, 2) &&
      text[4] != '.') {
    const CivilDate date{static_cast<int>(Number(parts[0])), Number(parts[1]), Number(parts[2])};
    if (!Usable(date)) return NotBetweenTheYears(text);
    return outcomes::DaysFromCivil(date);
  }
  if (!Digits(parts[0], 1, 2) || !Digits(parts[1], 1, 2) || !Digits(parts[2], 4, 4)) {
    return FieldProblem{Quoted(text) + " is not a date in " + assumed};
  }
  const int year = static_cast<int>(Number(parts[2]));
  // Both readings are built before either is tested; for 13/2/2024, as_mdy has month 13 and is
  // unusable, while as_dmy is 13 February.
  const CivilDate as_mdy{year, Number(parts[0]), Number(parts[1])};
  const CivilDate as_dmy{year, Number(parts[1]), Number(parts[0])};
  switch (reading.format) {
    case DateFormat::kMdy:
      if (Usable(as_mdy)) return outcomes::DaysFromCivil(as_mdy);
      break;
    case DateFormat::kDmy:
      if (Usable(as_dmy)) return outcomes::DaysFromCivil(as_dmy);
      break;
    case DateFormat::kIso:
      // With 3/4/2024 both readings hold but differ, 4 March or 3 April. With 5/5/2024 they agree,
      // so it is not called ambiguous, yet the next test still refuses it: under iso a year-last
      // date is never read, only explained.
      if (Usable(as_mdy) && Usable(as_dmy) && as_mdy.month != as_dmy.month) {
        return FieldProblem{Quoted(text) + " is ambiguous (month/day or day/month) in " + assumed +
                            "; --date-format mdy or dmy says which"};
      }
      if (Usable(as_mdy) || Usable(as_dmy)) {
        return FieldProblem{Quoted(text) + " is not a date in " + assumed + "; --date-format " +
                            (Usable(as_mdy) && Usable(as_dmy) ? "mdy or dmy"
                             : Usable(as_mdy)                 ? "mdy"
                                                              : "dmy") +
                            " reads it"};
      }
      // Neither order gives a usable date, as with 31/31/2024, so no option is suggested.
      break;
  }
  return FieldProblem{Quoted(text) + " is no date in " + assumed};
}

// Case is folded for ASCII letters only. An empty field is an unknown sex, not a problem;
// surrounding spaces are not trimmed.
FieldResult<outcomes::Sex> ReadSex(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower.empty()) return outcomes::Sex::kUnknown;
  if (lower == "f" || lower == "female") return outcomes::Sex::kFemale;
  if (lower == "m" || lower == "male") return outcomes::Sex::kMale;
  return FieldProblem{Quoted(text) + " is not a sex (m, f, male or female)"};
}

namespace {

// Powers of ten held exactly by a double.
constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A short number in the commonest shape: an optional minus, 1 to 15 digits
// in all, and a point only between digits ("3", "-99", "2.5"). Its digits
// make an integer below 2^53 and its decimals a power of ten up to 1e14,
// both exact in a double, so the one division rounds the exact quotient
// once: the double nearest the text, as the general reading finds it.
std::optional<double> ReadShortDecimal(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // Sixteen characters leave room for 15 digits and a point. Sixteen digits without a point get
  // through here, still fit the 64-bit integer, and are turned away by the count below.
  if (text.empty() || text.size() > 16) return std::nullopt;
  std::uint64_t digits = 0;
  std::size_t count = 0;
  std::size_t point = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    if (digit <= 9) {
      digits = digits * 10 + digit;
      ++count;
    } else if (text[i] == '.' && point == text.size() && i != 0 && i + 1 != text.size()) {
      point = i;
    } else {
      return std::nullopt;
    }
  }
  if (count > 15) return std::nullopt;
  // At most 14, since a digit must precede the point, so the index stays inside kTens. For "2.5"
  // the digits make 25 and decimals is 1, giving 25 / 10.
  const std::size_t decimals = point == text.size() ? 0 : text.size() - point - 1;
  const double value = static_cast<double>(digits) / kTens[decimals];
  return negative ? -value : value;
}

}  // namespace

// The shape is checked before from_chars runs, because that function would also take exponents,
// "inf" and "nan", which are refused here. What the quick reading passes over, such as "+3", ".5"
// or longer numbers, is read here.
FieldResult<double> ReadDecimal(std::string_view text) {
  if (const auto value = ReadShortDecimal(text)) return *value;
  std::string_view body = text;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
  const std::size_t point = body.find('.');
  const std::string_view whole = body.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : body.substr(point + 1);
  const bool shaped =
      Digits(whole, 0, 400) && Digits(fraction, 0, 400) && whole.size() + fraction.size() > 0;
  if (!shaped) return FieldProblem{Quoted(text) + " is not a number"};
  // from_chars takes no leading '+'.
  const std::string_view parsed = !text.empty() && text[0] == '+' ? text.substr(1) : text;
  double value = 0;
  const auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
  // A well-shaped number can still fail: 400 digits exceed the largest double.
  if (error != std::errc{} || end != parsed.data() + parsed.size() || !std::isfinite(value)) {
    return FieldProblem{Quoted(text) + " is out of range"};
  }
  return value;
}

// Decodes the bytes one code point at a time and returns the text unchanged. The messages do not
// quote the text, unlike those of the other readers.
FieldResult<std::string> ReadClientId(std::string_view text) {
  if (text.empty()) return FieldProblem{"is empty"};
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    } else {
      return FieldProblem{"is not UTF-8 text"};
    }
    // Must come before the loop below, which would otherwise read past the end when the text stops
    // inside a character.
    if (i + length > text.size()) return FieldProblem{"is not UTF-8 text"};
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return FieldProblem{"is not UTF-8 text"};
      code = code << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are no UTF-8.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
      return FieldProblem{"is not UTF-8 text"};
    }
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0)) {
      return FieldProblem{"holds a control character"};
    }
    i += length;
    ++characters;
  }
  // The limit counts code points, not bytes, so an accented letter stored as one two-byte code
  // point counts once.
  if (characters > kLongestClientId) {
    return FieldProblem{"has " + std::to_string(characters) + " characters; an ID has at most " +
                        std::to_string(kLongestClientId)};
  }
  return std::string(text);
}

FieldResult<Amount> ReadAmount(std::string_view text, const std::vector<double>& missing_codes) {
  if (text.empty() || text == "NA" || text == "na" || text == "Na" || text == "nA") {
    return Amount{true, 0};
  }
  auto number = ReadDecimal(text);
  if (auto* problem = std::get_if<FieldProblem>(&number)) return *problem;
  const double value = std::get<double>(number);
  // Codes are compared as numbers, so "-99" and "-99.0" both match the code -99. This has to
  // precede the negative check, or a negative code would be reported as a problem.
  if (std::find(missing_codes.begin(), missing_codes.end(), value) != missing_codes.end()) {
    return Amount{true, 0};
  }
  if (value < 0) {
    return FieldProblem{Quoted(text) + " is negative (a missing code is given with --missing)"};
  }
  return Amount{false, value};
}

}  // namespace gavrol::batch
