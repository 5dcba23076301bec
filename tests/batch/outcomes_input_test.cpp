// The readers of the daily drinking file of the outcome measures.
#include "batch/outcomes_input.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <optional>
#include <random>

namespace gavrol::batch {
namespace {

using outcomes::CivilDate;
using outcomes::DaysFromCivil;

// A reader's result is a variant of the value read or a FieldProblem. The tests ask this before
// taking the value, because std::get on the alternative not held throws std::bad_variant_access.
template <typename T>
bool Refused(const FieldResult<T>& result) {
  return std::holds_alternative<FieldProblem>(result);
}

TEST(OutcomesInputTest, DatesInEachFormat) {
  struct Case {
    const char* text;
    DateReading reading;
    CivilDate date;
  };
  // The default reading is iso with no format named by the user, and the flag set on the other two
  // marks a format that was given. The refusals below depend on it: "format assumed" for iso,
  // "format given" for mdy and dmy.
  const DateReading iso{}, mdy{DateFormat::kMdy, true}, dmy{DateFormat::kDmy, true};
  // A year-first date reads the same under every format, while 03/04/2026 is 4 March under mdy and
  // 3 April under dmy. Leading zeros are optional, and slash, dash and point all serve as
  // separators when the year comes last.
  const Case accepted[] = {
      {"2026-03-04", iso, {2026, 3, 4}},   {"2026/3/4", iso, {2026, 3, 4}},
      {"2026-03-04", mdy, {2026, 3, 4}},   {"2026-03-04", dmy, {2026, 3, 4}},
      {"03/04/2026", mdy, {2026, 3, 4}},   {"03/04/2026", dmy, {2026, 4, 3}},
      {"3-4-2026", mdy, {2026, 3, 4}},     {"3.4.2026", dmy, {2026, 4, 3}},
      {"12/31/2025", mdy, {2025, 12, 31}}, {"29/02/2024", dmy, {2024, 2, 29}},
      {"2024/02/29", iso, {2024, 2, 29}},  {"2199-12-31", iso, {2199, 12, 31}},
      {"1900-01-01", dmy, {1900, 1, 1}},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.text);
    const auto result = ReadStudyDate(c.text, c.reading);
    // The streamed operand is evaluated only when the assertion fails, so taking the FieldProblem
    // here does not throw for an accepted date.
    ASSERT_FALSE(Refused(result)) << std::get<FieldProblem>(result).reason;
    EXPECT_EQ(std::get<outcomes::DayNumber>(result), DaysFromCivil(c.date));
  }
  struct Bad {
    const char* text;
    DateReading reading;
    const char* reason;
  };
  // Under iso, a year-last date is refused in one of three wordings. 03/04 could be either order
  // and is ambiguous; in 25/12 the 25 cannot be a month, so only dmy is offered; 04/04 gives the
  // same day both ways, so both options are offered. Differing separators get the general wording,
  // and a year-first date that does not exist gets the range wording even under mdy.
  const Bad refused[] = {
      {"03/04/2026", iso,
       "\"03/04/2026\" is ambiguous (month/day or day/month) in the format assumed, iso "
       "(yyyy-mm-dd); --date-format mdy or dmy says which"},
      {"25/12/2026", iso,
       "\"25/12/2026\" is not a date in the format assumed, iso (yyyy-mm-dd); --date-format dmy "
       "reads it"},
      // Even a date that reads the same either way: a file is read in one
      // format.
      {"04/04/2026", iso,
       "\"04/04/2026\" is not a date in the format assumed, iso (yyyy-mm-dd); --date-format mdy or "
       "dmy reads it"},
      {"25/12/2026", mdy, "\"25/12/2026\" is no date in the format given, mdy (month/day/year)"},
      {"2026-02-29", iso, "\"2026-02-29\" is no date between 1900 and 2199"},
      {"1899-12-31", iso, "\"1899-12-31\" is no date between 1900 and 2199"},
      {"2026-03-04T10:00", iso,
       "\"2026-03-04T10:00\" is not a date in the format assumed, iso (yyyy-mm-dd)"},
      {"03/04/26", dmy, "\"03/04/26\" is not a date in the format given, dmy (day/month/year)"},
      {"2026-03/04", iso,
       "\"2026-03/04\" is not a date (yyyy-mm-dd, or m/d/yyyy or d/m/yyyy with --date-format)"},
      {"2026/03-04", iso,
       "\"2026/03-04\" is not a date (yyyy-mm-dd, or m/d/yyyy or d/m/yyyy with --date-format)"},
      {"2200/01/01", iso, "\"2200/01/01\" is no date between 1900 and 2199"},
      {"2026-13-01", mdy, "\"2026-13-01\" is no date between 1900 and 2199"},
      {"2026-0a-04", iso, "\"2026-0a-04\" is not a date in the format assumed, iso (yyyy-mm-dd)"},
      {"2026.03.04", iso, "\"2026.03.04\" is not a date in the format assumed, iso (yyyy-mm-dd)"},
      {"", iso, "\"\" is not a date (yyyy-mm-dd, or m/d/yyyy or d/m/yyyy with --date-format)"},
  };
  for (const Bad& b : refused) {
    SCOPED_TRACE(b.text);
    const auto result = ReadStudyDate(b.text, b.reading);
    ASSERT_TRUE(Refused(result));
    // The whole text is compared, so a change of wording in the reader has to be made in this
    // table too.
    EXPECT_EQ(std::get<FieldProblem>(result).reason, b.reason);
  }
}

TEST(OutcomesInputTest, SexAmountsAndMissingCodes) {
  using outcomes::Sex;
  const std::pair<const char*, Sex> sexes[] = {
      {"m", Sex::kMale},   {"M", Sex::kMale},        {"Male", Sex::kMale}, {"MALE", Sex::kMale},
      {"f", Sex::kFemale}, {"Female", Sex::kFemale}, {"", Sex::kUnknown},
  };
  for (const auto& [text, sex] : sexes) {
    ASSERT_FALSE(Refused(ReadSex(text))) << text;
    EXPECT_EQ(std::get<Sex>(ReadSex(text)), sex) << text;
  }
  // Neither a prefix of a word nor a letter after a space is accepted: the reader matches whole
  // words and does not trim.
  for (const char* text : {"x", "man", "fem", " m"}) EXPECT_TRUE(Refused(ReadSex(text))) << text;

  const std::vector<double> codes = {-99, 999};
  struct Case {
    const char* text;
    bool missing;
    double value;
  };
  // Codes are matched by value and not by spelling, so -99.0 and -099.00 both meet the code -99.
  // The value of a missing row is a filler that is not compared.
  const Case amounts[] = {
      {"", true, 0},       {"NA", true, 0},      {"na", true, 0},  {"-99", true, 0},
      {"-99.0", true, 0},  {"-099.00", true, 0}, {"999", true, 0}, {"0", false, 0},
      {"2.5", false, 2.5}, {".5", false, 0.5},   {"+3", false, 3}, {"-0", false, 0},
  };
  for (const Case& c : amounts) {
    SCOPED_TRACE(c.text);
    const auto result = ReadAmount(c.text, codes);
    ASSERT_FALSE(Refused(result)) << std::get<FieldProblem>(result).reason;
    EXPECT_EQ(std::get<Amount>(result).missing, c.missing);
    if (!c.missing) {
      EXPECT_EQ(std::get<Amount>(result).value, c.value);
    }
  }
  // -98 is a negative number that equals no code, so it is refused like -1.
  for (const char* text : {"-1", "-98", "two", "1e3", "2,5", "N/A", ".", "0x1", "inf", "nan"}) {
    EXPECT_TRUE(Refused(ReadAmount(text, codes))) << text;
  }
  EXPECT_TRUE(Refused(ReadAmount("-99", {})));  // negative without the code
}

// Every plain decimal is the double nearest its text, as std::from_chars
// finds it; short ones take a quicker way there, which must agree bit for
// bit at its bounds (15 digits, the point at either end) and beyond them.
TEST(OutcomesInputTest, DecimalsAreTheNearestDouble) {
  // std::from_chars takes no leading plus, so it is removed first, and a text counts only if it is
  // consumed to its end. It also reads exponents, which ReadDecimal refuses, so 1e3 is tested
  // apart from this comparison.
  const auto general = [](std::string_view text) -> std::optional<double> {
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
  };
  const auto check = [&](const std::string& text) {
    const auto result = ReadDecimal(text);
    const auto expected = general(text);
    ASSERT_EQ(Refused(result), !expected.has_value()) << text;
    if (expected) {
      // Bits are compared because == would let 0.0 pass for -0.0.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(std::get<double>(result)),
                std::bit_cast<std::uint64_t>(*expected))
          << text;
    }
  };
  // 9007199254740993 is 2^53 + 1, which no double holds, so it tests rounding as well as length.
  for (const char* text :
       {"0", "-0", "-0.0", "0.1", "0.3", "2.675", "-99", "+3", ".5", "-.5", "007", "00.50",
        "999999999999999", "-99999999999999.9", "0.00000000000001", "9007199254740993",
        "1234567890123456", "0.1234567890123456", "123456789012345.5", "4.35"}) {
    check(text);
  }
  // The seed is fixed, so a text that fails comes up again on the next run.
  std::mt19937_64 random(25122026);
  for (int n = 0; n < 300000; ++n) {
    // One to 17 digits, so the texts fall on both sides of the 15-digit bound.
    const std::size_t digits = 1 + random() % 17;
    std::string text = random() % 4 == 0 ? "-" : "";
    for (std::size_t i = 0; i < digits; ++i) text += static_cast<char>('0' + random() % 10);
    if (random() % 5 != 0) {
      const std::size_t sign = text.starts_with('-') ? 1 : 0;
      // The point goes after any minus sign, at one of digits + 1 places: -123 can become -.123,
      // -1.23, -12.3 or -123.
      text.insert(sign + random() % (digits + 1), ".");
    }
    // A failed ASSERT inside the lambda returns only from the lambda; this wrapper ends the test
    // at the first bad text.
    ASSERT_NO_FATAL_FAILURE(check(text));
  }
  for (const char* text : {"", "-", ".", "1.2.3", "1e3", "--1", "1-", " 1", "0x10"}) {
    EXPECT_TRUE(Refused(ReadDecimal(text))) << text;
  }
}

TEST(OutcomesInputTest, ClientIdsUpTo64CharactersOfUtf8) {
  // Each é takes two bytes, so this ID is 128 bytes long but 64 characters. It passes only if the
  // limit counts characters.
  const std::string sixty_four_e_acute = [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "\xC3\xA9";
    return s;
  }();
  for (const std::string& id :
       {std::string("SITE01-0001"), std::string(64, 'x'), sixty_four_e_acute,
        std::string("\xE6\x9D\xB1\xE4\xBA\xAC-7"), std::string("\xF0\x9F\x8D\xBA")}) {
    const auto result = ReadClientId(id);
    ASSERT_FALSE(Refused(result)) << id << ": " << std::get<FieldProblem>(result).reason;
    EXPECT_EQ(std::get<std::string>(result), id);
  }
  // The ID is an owned string because some cases are built at run time, and a pointer into such a
  // temporary would dangle.
  struct Bad {
    std::string id;
    const char* reason;
  };
  // The last case, C2 85, is well-formed UTF-8 for the control character U+0085, so it is refused
  // as a control character and not as bad encoding.
  const Bad refused[] = {
      {"", "is empty"},
      {std::string(65, 'x'), "has 65 characters; an ID has at most 64"},
      {sixty_four_e_acute + "e", "has 65 characters; an ID has at most 64"},
      {"\xC3", "is not UTF-8 text"},          // cut short
      {"\xC0\xAF", "is not UTF-8 text"},      // overlong '/'
      {"\xED\xA0\x80", "is not UTF-8 text"},  // a surrogate
      {"\xFF", "is not UTF-8 text"},
      {"A\tB", "holds a control character"},
      {"A\xC2\x85", "holds a control character"},
  };
  for (const Bad& b : refused) {
    const auto result = ReadClientId(b.id);
    ASSERT_TRUE(Refused(result)) << b.id;
    EXPECT_EQ(std::get<FieldProblem>(result).reason, b.reason);
  }
}

}  // namespace
}  // namespace gavrol::batch
