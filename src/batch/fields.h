// Reading one field of a study file. Every reader is strict: a field is taken
// only when the whole of it has the expected form, and a refusal says why,
// so that no value is guessed from a typing slip. The values themselves come
// from the program's own readers (the lenient number conversion, the date
// reader, the drink-time check), so a value means here what it means when it
// is typed on the screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace gavrol::batch {

// A field that was refused, and why ("is not a number").
struct FieldProblem {
  std::string reason;
};

template <typename T>
using FieldResult = std::variant<T, FieldProblem>;

// A decimal number: an optional sign, digits with at most one point (at
// least one digit), nothing else. Its value is the screen's conversion of
// the same text, so "2.5" stores the same single the day entry stores.
FieldResult<float> ReadNumber(std::string_view text);

// mm-dd-yyyy, mm/dd/yyyy or yyyy-mm-dd, a real date from 1 January 1901
// through 31 December 2099: its day number.
FieldResult<std::int32_t> ReadDate(std::string_view text);

// A weekday: its name or first three letters in any case, or its number
// 1 (Monday) to 7 (Sunday).
FieldResult<int> ReadWeekday(std::string_view text);

// "F" or "M", in either case.
FieldResult<char> ReadGender(std::string_view text);

// A clock time as the drink entry takes it ("9:30p", "09:30P", "9:30 pm")
// or in 24-hour form ("21:30"), minutes 00-59, also with whole-minute seconds
// ("21:30:00") or as an hour with am/pm ("9pm"): the six-character text the
// drink entry stores for it ("09:30P").
FieldResult<std::string> ReadClockTime(std::string_view text);

// The same time, or the same refusal, as the hours after midnight the drink
// entry gives that six-character text (DrinkTimeValue: "09:30P" is 21.5),
// read in one pass.
FieldResult<float> ReadClockHours(std::string_view text);

// Text as it can be typed into the program's fields (which take the
// characters from space through "z"), at most `max_chars` of them: the bytes
// the program would hold had the text been typed on its screen.
FieldResult<std::string> ReadProgramText(std::string_view text, std::size_t max_chars);

// The shortest decimal text that reads back as the same single ("0.1",
// "33.333332", "12").
std::string SingleText(float value);
// The same text in `buffer`, for a caller that copies it on at once.
std::string_view SingleText(float value, std::array<char, 64>& buffer);

// yyyy-mm-dd.
std::string IsoDate(std::int32_t day_number);

// Input text as a message shows it: a control byte as \xNN, so that no input
// can drive the terminal the message is read on, and a long text cut after
// its first 40 bytes, with its length, so that a message stays a line
// however large the field.
std::string Excerpt(std::string_view text);

}  // namespace gavrol::batch
