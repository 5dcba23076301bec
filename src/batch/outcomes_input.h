// Reading the fields of a daily drinking file for the outcome measures. These
// readers take what researchers write by habit (ISO or day-month dates, "male",
// UTF-8 IDs) and refuse, with the reason, whatever they would have to guess.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batch/fields.h"
#include "outcomes/day_series.h"

namespace gavrol::batch {

enum class DateFormat { kIso, kMdy, kDmy };

struct DateReading {
  DateFormat format = DateFormat::kIso;
  bool given = false;  // named with --date-format, rather than assumed
};

// yyyy-mm-dd (or yyyy/mm/dd) in any format; m/d/yyyy under mdy and d/m/yyyy
// under dmy, with "/", "-" or "." between. A d/m or m/d date under iso is
// refused, naming the format assumed, since either reading could be meant.
FieldResult<outcomes::DayNumber> ReadStudyDate(std::string_view text, const DateReading& reading);

// m, f, male or female in any case; empty is unknown.
FieldResult<outcomes::Sex> ReadSex(std::string_view text);

// A plain decimal number ("3", "2.5", ".5", "-99"), in double precision.
FieldResult<double> ReadDecimal(std::string_view text);

// A client ID: 1 to 64 characters of UTF-8 with no control character.
inline constexpr std::size_t kLongestClientId = 64;
FieldResult<std::string> ReadClientId(std::string_view text);

// A day's amount: a number, or missing. Missing is an empty field, NA (any
// case) or one of `missing_codes` however written ("-99" and "-99.0" alike).
struct Amount {
  bool missing = false;
  double value = 0;
};
FieldResult<Amount> ReadAmount(std::string_view text, const std::vector<double>& missing_codes);

}  // namespace gavrol::batch
