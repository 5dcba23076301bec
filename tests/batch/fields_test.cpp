// The strict field readers: what a study file may hold, and what each reads as.
#include "batch/fields.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "form90/calendar.h"
#include "weekly/drink_time.h"

namespace gavrol::batch {
namespace {

template <typename T>
bool Refused(const FieldResult<T>& result) {
  return std::holds_alternative<FieldProblem>(result);
}

TEST(FieldsTest, Numbers) {
  struct Case {
    const char* text;
    float value;
  };
  // The same singles the screen's conversion stores for the same text.
  const Case accepted[] = {
      {"2.5", 2.5f},     {"0", 0},  {"12", 12},    {".5", .5f},           {"5.", 5},
      {"-1.25", -1.25f}, {"+3", 3}, {"0.1", 0.1f}, {"123.456", 123.456f},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.text);
    ASSERT_FALSE(Refused(ReadNumber(c.text)));
    EXPECT_EQ(std::get<float>(ReadNumber(c.text)), c.value);
  }
  for (const char* text : {"", "abc", "2,5", "2.5.1", "1e3", "2 ", " 2", ".", "-", "12a", "0x10"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Refused(ReadNumber(text)));
  }
  EXPECT_EQ(std::get<FieldProblem>(ReadNumber("x")).reason, "\"x\" is not a number");
  EXPECT_EQ(std::get<FieldProblem>(ReadNumber(std::string(40, '9'))).reason,
            std::string(40, '9') + " is too large");
}

TEST(FieldsTest, Dates) {
  const std::int32_t first_of_1991 = DayNumberOf(1, 1, 91);
  struct Case {
    const char* text;
    std::int32_t day;
  };
  const Case accepted[] = {
      {"01-01-1991", first_of_1991}, {"01/01/1991", first_of_1991},
      {"1991-01-01", first_of_1991}, {"02-29-1992", DayNumberOf(2, 29, 92)},
      {"2000-03-01", 36220},         {"12-31-2099", DayNumberOf(12, 31, 199)},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.text);
    ASSERT_FALSE(Refused(ReadDate(c.text)));
    EXPECT_EQ(std::get<std::int32_t>(ReadDate(c.text)), c.day);
  }
  // The screen would store some of these as some day; a study must not.
  for (const char* text :
       {"02-30-1991", "13-01-1991", "00-10-1991", "1-1-1991", "01-01-91", "01-01/1991",
        "12-31-1900", "01-01-2100", "1991/01/01", "", "1991-1-01", "Jan 1 1991"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Refused(ReadDate(text)));
  }
}

TEST(FieldsTest, WeekdaysAndGenders) {
  struct Case {
    const char* text;
    int weekday;
  };
  const Case accepted[] = {{"Monday", 1}, {"monday", 1}, {"THU", 4},      {"Sun", 7},
                           {"7", 7},      {"1", 1},      {"wednesday", 3}};
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.text);
    ASSERT_FALSE(Refused(ReadWeekday(c.text)));
    EXPECT_EQ(std::get<int>(ReadWeekday(c.text)), c.weekday);
  }
  for (const char* text : {"0", "8", "Mo", "Mond", "Thurs", ""}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Refused(ReadWeekday(text)));
  }
  EXPECT_EQ(std::get<char>(ReadGender("m")), 'M');
  EXPECT_EQ(std::get<char>(ReadGender("F")), 'F');
  EXPECT_TRUE(Refused(ReadGender("male")));
  EXPECT_TRUE(Refused(ReadGender("")));
}

TEST(FieldsTest, ClockTimesBecomeTheDrinkEntrysText) {
  struct Case {
    const char* text;
    const char* stored;
  };
  const Case accepted[] = {
      {"9:30p", "09:30P"},  {"09:30P", "09:30P"}, {"9:30 pm", "09:30P"}, {"9:30PM", "09:30P"},
      {"12:00a", "12:00A"}, {"12:30p", "12:30P"}, {"21:30", "09:30P"},   {"00:30", "12:30A"},
      {"0:05", "12:05A"},   {"12:00", "12:00P"},  {"11:59p", "11:59P"},  {"8:01 am", "08:01A"},
      // As exports and habit write them.
      {"21:00:00", "09:00P"}, {"9:30:00 pm", "09:30P"}, {"00:15:00", "12:15A"}, {"9pm", "09:00P"},
      {"9 PM", "09:00P"},     {"12am", "12:00A"},       {"11p", "11:00P"},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.text);
    ASSERT_FALSE(Refused(ReadClockTime(c.text)));
    EXPECT_EQ(std::get<std::string>(ReadClockTime(c.text)), c.stored);
    // Read once for the drink list: the very single the stored text is
    // valued at.
    const FieldResult<float> hours = ReadClockHours(c.text);
    ASSERT_FALSE(Refused(hours));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(std::get<float>(hours)),
              std::bit_cast<std::uint32_t>(DrinkTimeValue(c.stored)));
  }
  // Every minute of the day in the plain forms, to the bit.
  for (int hour = 0; hour < 24; ++hour) {
    for (int minute = 0; minute < 60; ++minute) {
      const std::string mm = (minute < 10 ? "0" : "") + std::to_string(minute);
      const int h12 = hour % 12 == 0 ? 12 : hour % 12;
      const std::string suffix = hour < 12 ? "am" : "pm";
      for (const std::string& text :
           {std::to_string(hour) + ":" + mm, std::to_string(h12) + ":" + mm + suffix,
            std::to_string(h12) + ":" + mm + " " + suffix.substr(0, 1)}) {
        SCOPED_TRACE(text);
        const FieldResult<std::string> stored = ReadClockTime(text);
        ASSERT_FALSE(Refused(stored));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(std::get<float>(ReadClockHours(text))),
                  std::bit_cast<std::uint32_t>(DrinkTimeValue(std::get<std::string>(stored))));
      }
    }
  }
  // The drink entry takes some of these (10:99p as 23.65 hours); a study's
  // times must be clock times.
  for (const char* text : {"10:99p", "13:00a", "00:30p", "24:00", "9.30p", "930p", "9:3p", "9:30x",
                           "9:30 p m", "ab:cdp", "", "9:30pp",
                           // Seconds the drink entry cannot keep, and hours without am/pm.
                           "21:00:30", "21:00:0", "21:00:", "9:30:00:00", "21", "13pm", "123pm",
                           "9p:00"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Refused(ReadClockTime(text)));
    const FieldResult<float> hours = ReadClockHours(text);
    ASSERT_TRUE(Refused(hours));
    EXPECT_EQ(std::get<FieldProblem>(hours).reason,
              std::get<FieldProblem>(ReadClockTime(text)).reason);
  }
}

TEST(FieldsTest, TextAsTheFieldsTakeIt) {
  EXPECT_EQ(std::get<std::string>(ReadProgramText("C-0042", 10)), "C-0042");
  EXPECT_EQ(std::get<std::string>(ReadProgramText("", 10)), "");
  EXPECT_EQ(std::get<std::string>(ReadProgramText("0123456789", 10)), "0123456789");
  EXPECT_TRUE(Refused(ReadProgramText("01234567890", 10)));
  // The entry fields take space through "z" only.
  for (const char* text : {"a\tb", "Jos\xC3\xA9", "a|b", "{x}", "x~"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Refused(ReadProgramText(text, 25)));
  }
}

TEST(FieldsTest, SinglesAndDates) {
  EXPECT_EQ(SingleText(0.1f), "0.1");
  EXPECT_EQ(SingleText(12), "12");
  EXPECT_EQ(SingleText(-0.0f), "0");
  EXPECT_EQ(SingleText(100.f / 3), "33.333332");
  EXPECT_EQ(SingleText(1e7f), "10000000");
  EXPECT_EQ(IsoDate(DayNumberOf(3, 15, 91)), "1991-03-15");
}

// libstdc++'s shortest fixed text, the one the tables have always shown.
std::string ToCharsText(float value) {
  std::array<char, 64> buffer;
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  EXPECT_EQ(error, std::errc());
  return std::string(buffer.data(), end);
}

TEST(FieldsTest, SingleTextsAtTheirEdges) {
  const struct {
    float value;
    const char* text;
  } known[] = {
      {0.0f, "0"},
      {-0.0f, "0"},
      {1.0f, "1"},
      {-2.5f, "-2.5"},
      {0.3f, "0.3"},
      {1e-5f, "0.00001"},
      {1e-10f, "0.0000000001"},
      {123.456f, "123.456"},
      // The last singles with a fraction, and the first whole ones past it.
      {8388607.5f, "8388607.5"},
      {16777215.0f, "16777215"},
      {16777216.0f, "16777216"},
      {1e10f, "10000000000"},
      // Next to a power of ten: the digits carry into a new place or stop
      // just short of it.
      {std::nextafter(10.0f, 0.0f), "9.999999"},
      {std::nextafter(10.0f, 20.0f), "10.000001"},
      {std::nextafter(0.1f, 0.0f), "0.099999994"},
      {std::nextafter(1000.0f, 0.0f), "999.99994"},
      {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440"},
  };
  for (const auto& c : known) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SingleText(c.value), c.text);
  }
  // Denormals, the smallest normal and the edges of the integer-only range,
  // every power of ten and of two the singles hold, with their neighbours,
  // each sign: the text std::to_chars gives (0 as "0").
  std::vector<float> edges = {std::numeric_limits<float>::denorm_min(),
                              std::nextafter(std::numeric_limits<float>::denorm_min(), 1.0f),
                              std::numeric_limits<float>::min(),
                              std::nextafter(std::numeric_limits<float>::min(), 0.0f),
                              std::ldexp(1.0f, -67),
                              std::ldexp(1.0f, 24),
                              std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
  for (int e = -45; e <= 38; ++e) {
    edges.push_back(std::strtof(("1e" + std::to_string(e)).c_str(), nullptr));
  }
  for (int e = -149; e <= 127; ++e) edges.push_back(std::ldexp(1.0f, e));
  const std::size_t middles = edges.size();
  for (std::size_t i = 0; i < middles; ++i) {
    edges.push_back(std::nextafter(edges[i], 0.0f));
    edges.push_back(std::nextafter(edges[i], std::numeric_limits<float>::infinity()));
  }
  for (float value : edges) {
    for (float signed_value : {value, -value}) {
      SCOPED_TRACE(std::bit_cast<std::uint32_t>(signed_value));
      EXPECT_EQ(SingleText(signed_value), signed_value == 0 ? "0" : ToCharsText(signed_value));
    }
  }
}

TEST(FieldsTest, MessagesShowInputCutAndHarmless) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"two", "two"},
      {std::string(40, 'x'), std::string(40, 'x')},
      {std::string(41, 'x'), std::string(40, 'x') + "... (41 bytes)"},
      {"a\x1B[2Jb\x7F\n", "a\\x1B[2Jb\\x7F\\x0A"},
      // Not cut inside a UTF-8 character: "\xC3\xA9" straddles byte 40.
      {std::string(39, 'x') + "\xC3\xA9yz", std::string(39, 'x') + "... (43 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Excerpt(c.text), c.shown);
  }
  // A refusal quotes its field the same way, however large the field.
  const auto refused = ReadNumber(std::string(100000, '1') + "x");
  ASSERT_TRUE(Refused(refused));
  EXPECT_EQ(std::get<FieldProblem>(refused).reason,
            "\"" + std::string(40, '1') + "... (100001 bytes)\" is not a number");
}

}  // namespace
}  // namespace gavrol::batch
