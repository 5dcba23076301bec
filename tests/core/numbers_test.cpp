#include "core/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/runtime_error.h"

namespace gavrol {
namespace {

// Runs `step` and returns the code of the RuntimeError it raised, or -1.
int ErrorCodeOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const RuntimeError& error) {
    return error.code();
  }
  return -1;
}

// ---------------------------------------------------------------- Val

TEST(Val, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    float expected;
  } cases[] = {
      {"", 0.0f},
      {"abc", 0.0f},
      {"   ", 0.0f},
      {"150", 150.0f},
      {"  12", 12.0f},
      {"\t7", 7.0f},
      {"50 ", 50.0f},   // a padded setup field
      {"12abc", 12.0f},
      {"12:30", 12.0f},
      {"1 2", 1.0f},    // blanks end the number
      {"01", 1.0f},
      {".5", 0.5f},
      {"-.25", -0.25f},
      {"+5", 5.0f},
      {"-", 0.0f},
      {".", 0.0f},
      {"-.", 0.0f},
      {"- 5", 0.0f},
      {"1.2.3", 1.2f},
      {"5.", 5.0f},
      {"1E2", 100.0f},
      {"1e2", 100.0f},
      {"2.5D-1", 0.25f},
      {"2.5d+1", 25.0f},
      {"2E", 2.0f},     // an exponent needs a digit
      {"2E+", 2.0f},
      {"2E+x", 2.0f},
      {"2Ex5", 2.0f},
      {"1.20000005", 1.20000005f},
      {"1.167", 1.16700006f},
      {"0.033814", 0.0338140018f},
      {"23.98333333", 23.983334f},
      {"1E-40", 1e-40f},  // subnormal, still a number
      {"3.4028235E38", FLT_MAX},
      {"0.0000001E39", 1e32f},
      {"0E999", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_EQ(Val(c.text), c.expected);
  }
}

TEST(Val, ShortTextsRoundAsLongOnes) {
  // Up to 7 digits take a quick division; 8 and more the full reading. Both
  // must give the correctly rounded single.
  struct Case {
    const char* text;
    float expected;
  } cases[] = {
      {"9999999", 9999999.0f},
      {"16777217", 16777216.0f},  // 8 digits: ties to even
      {"0.000001", 1e-6f},
      {"-.0000001", -1e-7f},
      {"3.333333", 3.333333f},
      {"0000000.", 0.0f},
      {"-0.00000", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_EQ(std::bit_cast<std::uint32_t>(Val(c.text)), std::bit_cast<std::uint32_t>(c.expected));
  }
}
TEST(Val, RoundsOnceFromTheDecimalText) {
  // Just above the midpoint between 1 and the next single: correct rounding
  // gives the upper single; going through double first lands exactly on the
  // midpoint and then rounds to even, down to 1.
  EXPECT_EQ(Val("1.00000005960464477539062500001"), 1.00000012f);
  // Exactly the midpoint: ties to even.
  EXPECT_EQ(Val("1.000000059604644775390625"), 1.0f);
}

TEST(Val, TinyNumbersAndMinusZeroReadAsPlainZero) {
  for (const char* text : {"1E-50", "-1E-50", "-0", "-0.000", "0.00001E-41"}) {
    SCOPED_TRACE(text);
    float value = Val(text);
    EXPECT_EQ(value, 0.0f);
    EXPECT_FALSE(std::signbit(value));
  }
}

TEST(Val, TooLargeForASingleIsAnOverflow) {
  for (const char* text : {"1E39", "-1E39", "3.4028236E38", "1000000E33", "1E99999999999999999999",
                           "99999999999999999999999999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ErrorCodeOf([&] { Val(text); }), kOverflow);
  }
}

// ---------------------------------------------------------------- PlainNumber

TEST(PlainNumber, WritesSignPlaceDigitsAndBlank) {
  struct Case {
    float value;
    const char* expected;
  } cases[] = {
      {150.0f, " 150 "},
      {57.0f, " 57 "},
      {100.0f, " 100 "},
      {1000000.0f, " 1000000 "},
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {0.5f, " .5 "},
      {-0.25f, "-.25 "},
      {-1234.5f, "-1234.5 "},
      // The singles of the unit constants show their nominal values.
      {1.20000005f, " 1.2 "},
      {17.7444000f, " 17.7444 "},
      {1.16700006f, " 1.167 "},
      {1.46700001f, " 1.467 "},
      {0.866999984f, " .867 "},
      {14.7869997f, " 14.787 "},
      {0.960759997f, " .96076 "},
      {0.0338140018f, " .033814 "},
      {2.20000005f, " 2.2 "},
      // Cut to 7 significant digits.
      {23.983334f, " 23.98333 "},
      {1.0f / 3.0f, " .3333333 "},
      {2.0f / 3.0f, " .6666667 "},
      {-2.0f / 3.0f, "-.6666667 "},
      {9999999.0f, " 9999999 "},
      // A tie at the seventh digit goes to even.
      {1234567.5f, " 1234568 "},
      {1234568.5f, " 1234568 "},
      {8388607.5f, " 8388608 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(PlainNumber(c.value), c.expected);
  }
}

TEST(PlainNumber, UsesENotationOutsideDotZeroOneToTenMillion) {
  struct Case {
    float value;
    const char* expected;
  } cases[] = {
      {0.01f, " .01 "},            // 0.00999999977 rounds up into fixed range
      {0.0999999940f, " .09999999 "},
      {0.0099999f, " 9.9999E-03 "},
      {0.001f, " 1E-03 "},
      {0.0015f, " 1.5E-03 "},
      {-0.0015f, "-1.5E-03 "},
      {1e7f, " 1E+07 "},
      {12345678.0f, " 1.234568E+07 "},
      {-1e7f, "-1E+07 "},
      {FLT_MAX, " 3.402823E+38 "},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(PlainNumber(c.value), c.expected);
  }
}

TEST(PlainNumber, ReadsBackAsTheSameSevenDigits) {
  // What the console writes, typed in again, gives a single within one
  // seventh-digit step: the two functions agree on the form of a number.
  for (float value : {150.0f, 0.5f, -0.25f, 17.7444f, 23.983334f, 1e7f, 0.0015f, 12345678.0f}) {
    SCOPED_TRACE(value);
    float back = Val(PlainNumber(value));
    EXPECT_NEAR(back, value, std::fabs(value) * 1e-6f);
  }
}

// ---------------------------------------------------------------- FormatUsing

TEST(FormatUsing, RightAlignsRoundedDecimals) {
  struct Case {
    long double value;
    const char* mask;
    const char* expected;
  } cases[] = {
      {1.20000005f, "###.##", "  1.20"},
      {17.7444000f, "###.##", " 17.74"},
      {2.25405741f, "###.##", "  2.25"},
      {1.34544837f, "###.##", "  1.35"},
      {150.0f, "###.##", "150.00"},
      {0.0f, "###.##", "  0.00"},
      {0.5f, "###.##", "  0.50"},
      {0.5f, ".##", ".50"},
      {0.5f, "#.##", "0.50"},
      {0.0f, "####", "   0"},
      {28.0f, "####", "  28"},
      {28.4f, "####", "  28"},
      {5.0f, "##", " 5"},
      {45.5f, "###.#", " 45.5"},
      {40.0f, "###.#", " 40.0"},
      {4.56f, "###.#", "  4.6"},
      {12.0f, "#####.##", "   12.00"},
      {5.0f, "###.", "  5."},
      {999.994f, "###.##", "999.99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " -> \"" + c.expected + "\"");
    EXPECT_EQ(FormatUsing(c.value, c.mask), c.expected);
  }
}

TEST(FormatUsing, CopiesLiteralsAroundTheField) {
  struct Case {
    long double value;
    const char* mask;
    const char* expected;
  } cases[] = {
      {150.0f, "###.##  ", "150.00  "},
      {1.5f, "####.##    ", "   1.50    "},
      {3.25f, " ###.##", "   3.25"},
      {7.0f, "   #", "   7"},
      {2.5f, "  ##.#", "   2.5"},
      {4.0f, "##.## ", " 4.00 "},
      {2.0f, "###.## .", "  2.00 ."},  // a second point is literal
      {1.0f, " %", " %"},               // no field at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " -> \"" + c.expected + "\"");
    EXPECT_EQ(FormatUsing(c.value, c.mask), c.expected);
  }
}

TEST(FormatUsing, NegativeValuesTakeOneDigitPlace) {
  struct Case {
    long double value;
    const char* mask;
    const char* expected;
  } cases[] = {
      {-12.5f, "###.##", "-12.50"},
      {-0.5f, "##.##", "-0.50"},
      {-0.5f, "#.##", "-.50"},   // no room for the zero
      {-7.0f, "####", "  -7"},
      {-0.001f, "###.##", "  0.00"},  // rounds to zero: no sign
      {-0.4f, "##", " 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " -> \"" + c.expected + "\"");
    EXPECT_EQ(FormatUsing(c.value, c.mask), c.expected);
  }
}

TEST(FormatUsing, TooWideIsWrittenInFullAfterPercent) {
  struct Case {
    long double value;
    const char* mask;
    const char* expected;
  } cases[] = {
      {12345.0f, "###", "%12345"},
      {-123.4L, "###.##", "%-123.40"},
      {999.996L, "###.##", "%1000.00"},  // rounding carries out of the field
      {100.0f, "##.## ", "%100.00 "},
      {-10.0f, "##.## ", "%-10.00 "},
      {12.0f, "   #", "   %12"},
      {0.999L, ".##", "%1.00"},
      {-0.5f, ".##", "%-.50"},
      {1e20L, "####", "%100000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " -> \"" + c.expected + "\"");
    EXPECT_EQ(FormatUsing(c.value, c.mask), c.expected);
  }
}

TEST(FormatUsing, ExactTiesRoundAwayFromZero) {
  struct Case {
    long double value;
    const char* mask;
    const char* expected;
  } cases[] = {
      {0.125L, "#.##", "0.13"},
      {0.375L, "#.##", "0.38"},
      {-0.125L, "#.##", "-.13"},
      {2.5L, "##", " 3"},
      {3.5L, "##", " 4"},
      {-2.5L, "##", "-3"},
      {0.5L, "#", "1"},
      {9.5L, "#", "%10"},
      {0.0625L, "#.###", "0.063"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " -> \"" + c.expected + "\"");
    EXPECT_EQ(FormatUsing(c.value, c.mask), c.expected);
  }
}

TEST(FormatUsing, RoundsFromTheExactBinaryValue) {
  // Decimal texts that look like ties but are stored just below or above.
  EXPECT_EQ(FormatUsing(2.675, "#.##"), "2.67");     // double 2.67499999...
  EXPECT_EQ(FormatUsing(1.005f, "#.##"), "1.00");    // single 1.00499999...
  EXPECT_EQ(FormatUsing(1.15f, "#.#"), "1.1");       // single 1.14999998...
  EXPECT_EQ(FormatUsing(0.3f, "#.#"), "0.3");
  EXPECT_EQ(FormatUsing(99.995f, "###.##"), "100.00");  // single 99.9950027...
  // An extended intermediate one step below a tie must not be taken as the
  // tie (it would be, if it went through double first).
  EXPECT_EQ(FormatUsing(std::nextafter(0.125L, 0.0L), "#.##"), "0.12");
  EXPECT_EQ(FormatUsing(std::nextafter(2.5L, 0.0L), "##"), " 2");
}

TEST(FormatUsing, EdgesOfTheDigitArithmetic) {
  const long double single_max = std::numeric_limits<float>::max();
  struct Case {
    long double value;
    const char* mask;
    const char* expected;
  } cases[] = {
      // Negative zero is zero: no sign, under any mask.
      {-0.0L, "###.##", "  0.00"},
      {-0.0L, "#", "0"},
      {-0.0L, ".##", ".00"},
      // The rounding carries into a new digit, inside and out of the field.
      {0.9999999f, "##.##", " 1.00"},
      {99.999f, "##.##", "%100.00"},
      {-9.9999f, "##.##", "%-10.00"},
      // The half bit far below the point: just under and just over a half.
      {0.5L - std::ldexp(1.0L, -65), "#", "0"},
      {0.5L + std::ldexp(1.0L, -63), "#", "1"},
      {std::ldexp(1.0L, -70), "#.##", "0.00"},
      {std::numeric_limits<float>::denorm_min(), "#.##", "0.00"},
      // The 16-bit extremes.
      {-32768, "####", "%-32768"},
      {-32768, "######", "-32768"},
      {32767, "#####", "32767"},
      // Whole numbers beyond 64 bits, and the largest single.
      {std::ldexp(1.0L, 64), "##", "%18446744073709551616"},
      {single_max, "####", "%340282346638528859811704183484516925440"},
      {-single_max, "#.#", "%-340282346638528859811704183484516925440.0"},
      {std::ldexp(1.0L, 128), "#", "%340282366920938463463374607431768211456"},
      // The most decimals the digit arithmetic takes, and one more.
      {0.1f, "#.###################", "0.1000000014901161194"},
      {0.1f, "#.####################", "0.10000000149011611938"},
      // What is no number at all.
      {std::numeric_limits<float>::infinity(), "###.##", "%INF"},
      {-std::numeric_limits<float>::infinity(), "##", "%-INF"},
      {std::numeric_limits<float>::quiet_NaN(), "####", "%NAN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " -> \"" + c.expected + "\"");
    EXPECT_EQ(FormatUsing(c.value, c.mask), c.expected);
  }
}

// ---------------------------------------------------------------- StringMask, Tab

TEST(StringMask, CutsOrPadsToWidth) {
  struct Case {
    const char* text;
    int width;
    const char* expected;
  } cases[] = {
      {"abc", 5, "abc  "},
      {"abcdef", 3, "abc"},
      {"abc", 3, "abc"},
      {"", 2, "  "},
      {"ab", 0, ""},
      {"ab", -1, ""},
      {"Friday, 15 March 1991 ", 20, "Friday, 15 March 199"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.width));
    EXPECT_EQ(StringMask(c.text, c.width), c.expected);
  }
}

TEST(Tab, PadsSoTheNextCharacterLandsInTheColumn) {
  struct Case {
    const char* line;
    int column;
    const char* expected;
  } cases[] = {
      {"", 5, "    "},
      {"ab", 5, "ab  "},
      {"abcd", 5, "abcd"},        // already there
      {"abcdef", 5, "abcdef"},    // past it: left alone
      {"", 1, ""},
      {"x", 0, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + std::to_string(c.column));
    std::string line = c.line;
    Tab(line, c.column);
    EXPECT_EQ(line, c.expected);
  }
  std::string title;
  Tab(title, 31);
  title += "Weekly BAC Profile";
  EXPECT_EQ(title.find('W'), 30u);  // column 31
}

// ---------------------------------------------------------------- rounding and guarded steps

TEST(RoundToEven, TiesGoToTheEvenNeighbour) {
  struct Case {
    long double value;
    long double expected;
  } cases[] = {
      {0.5L, 0.0L}, {1.5L, 2.0L}, {2.5L, 2.0L}, {-1.5L, -2.0L}, {-2.5L, -2.0L},
      {28.5L, 28.0L}, {2.4999L, 2.0L}, {2.5001L, 3.0L}, {-0.4L, 0.0L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(RoundToEven(c.value), c.expected);
  }
  // 45 - 16.5 in extended precision: 28.5 exactly.
  EXPECT_EQ(RoundToEven(45.0L - 16.5L), 28.0L);
}

TEST(RoundToInt16, RoundsAndChecksTheRange) {
  EXPECT_EQ(RoundToInt16(28.5L), 28);
  EXPECT_EQ(RoundToInt16(-3.5L), -4);
  EXPECT_EQ(RoundToInt16(32767.4L), 32767);
  EXPECT_EQ(RoundToInt16(-32768.5L), -32768);  // ties to the even -32768
  for (long double value : {32767.5L, 32768.0L, -32768.6L, -32769.0L, 1e30L,
                            std::numeric_limits<long double>::quiet_NaN(),
                            std::numeric_limits<long double>::infinity()}) {
    SCOPED_TRACE(static_cast<double>(value));
    EXPECT_EQ(ErrorCodeOf([&] { RoundToInt16(value); }), kOverflow);
  }
}

TEST(Divide, GuardsAgainstZeroDivisor) {
  EXPECT_EQ(Divide(1.0L, 4.0L), 0.25L);
  // The quotient stays extended: not the double 1/3.
  EXPECT_EQ(Divide(1.0L, 3.0L), 1.0L / 3.0L);
  EXPECT_NE(Divide(1.0L, 3.0L), static_cast<long double>(1.0 / 3.0));
  for (long double a : {1.0L, 0.0L, -5.0L}) {
    for (long double b : {0.0L, -0.0L}) {
      SCOPED_TRACE(static_cast<double>(a));
      EXPECT_EQ(ErrorCodeOf([&] { Divide(a, b); }), kDivisionByZero);
    }
  }
}

TEST(IntFloor, RoundsTowardMinusInfinity) {
  EXPECT_EQ(IntFloor(2.9L), 2.0L);
  EXPECT_EQ(IntFloor(-0.5L), -1.0L);
  EXPECT_EQ(IntFloor(-2.0L), -2.0L);
  EXPECT_EQ(IntFloor(50.0L), 50.0L);
}

TEST(IntFloor, EdgesAreFloorsOwn) {
  const long double big = std::ldexp(1.0L, 63);
  for (long double v : {-0.0L, 0.5L, -0.5L, 2.5L, -2.5L, 3.5L, std::nextafter(1.0L, 0.0L),
                        std::nextafter(-1.0L, 0.0L), -std::nextafter(1.0L, 0.0L), big + 1,
                        -big - 1, std::ldexp(1.0L, -16000), -std::ldexp(1.0L, -16000),
                        std::numeric_limits<long double>::infinity(),
                        -std::numeric_limits<long double>::infinity()}) {
    SCOPED_TRACE(static_cast<double>(v));
    const long double got = IntFloor(v);
    EXPECT_EQ(got, std::floor(v));
    EXPECT_EQ(std::signbit(got), std::signbit(std::floor(v)));
  }
  EXPECT_TRUE(std::isnan(IntFloor(std::numeric_limits<long double>::quiet_NaN())));
}

}  // namespace
}  // namespace gavrol
