// The split of a line without quotes must be what the CSV parser reads from
// it: checked against libcsv, in the reader's own options, on every line of
// up to 6 characters from a small alphabet and every line end, and on
// longer random lines, which the split takes eight bytes at a time.
#include "batch/plain_csv_line.h"

#include <csv.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace gavrol::batch {
namespace {

using ::testing::ElementsAre;

struct Parsed {
  std::vector<std::string> fields;
  int rows = 0;
};

// What libcsv (strict, as the reader sets it) makes of one line.
Parsed ParseWithLibcsv(std::string_view line) {
  Parsed parsed;
  csv_parser parser;
  EXPECT_EQ(csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI), 0);
  auto field = [](void* text, std::size_t length, void* data) {
    static_cast<Parsed*>(data)->fields.emplace_back(static_cast<const char*>(text), length);
  };
  auto row = [](int, void* data) { ++static_cast<Parsed*>(data)->rows; };
  EXPECT_EQ(csv_parse(&parser, line.data(), line.size(), field, row, &parsed), line.size());
  if (parsed.rows == 0) {
    EXPECT_EQ(csv_fini(&parser, field, row, &parsed), 0);
  }
  csv_free(&parser);
  return parsed;
}

// The split of a line found in a block: `line` followed by another line
// (which has a quote, so that a split running on into it is noticed) gives
// what SplitPlainLine gives its first line, up to its "\n", or 0 when that
// has no "\n" or is not taken.
void CheckLineInBlock(const std::string& line) {
  const std::string text = line + "z,\"q\"\n";
  const std::string first = text.substr(0, text.find('\n') + 1);
  std::vector<std::string_view> expected, got;
  const std::size_t length = SplitPlainLineAt(text, got);
  if (!SplitPlainLine(first, expected)) {
    ASSERT_EQ(length, 0u) << testing::PrintToString(line);
    return;
  }
  ASSERT_EQ(length, first.size()) << testing::PrintToString(line);
  ASSERT_EQ(got, expected) << testing::PrintToString(line);
}

// Checks the split of `line` against the parser; counts the lines split.
void CheckLine(const std::string& line, std::vector<std::string_view>& fields, int& split) {
  ASSERT_NO_FATAL_FAILURE(CheckLineInBlock(line));
  const bool taken = SplitPlainLine(line, fields);
  // The line end is "\n", "\r\n" or a final "\r"; no quote or carriage
  // return may stand before it.
  std::string_view rest = line;
  if (rest.ends_with('\n')) rest.remove_suffix(1);
  if (rest.ends_with('\r')) rest.remove_suffix(1);
  const bool plain = rest.find_first_of("\"\r") == std::string_view::npos;
  ASSERT_EQ(taken, plain) << testing::PrintToString(line);
  if (!taken) return;
  ++split;
  const Parsed parsed = ParseWithLibcsv(line);
  const std::vector<std::string> got(fields.begin(), fields.end());
  if (parsed.rows == 0 && parsed.fields.empty()) {
    // The parser passes over a line of nothing but blanks; the reader
    // passes over the single empty field the split gives it.
    ASSERT_THAT(got, ElementsAre("")) << testing::PrintToString(line);
  } else {
    ASSERT_EQ(parsed.rows, 1) << testing::PrintToString(line);
    ASSERT_EQ(got, parsed.fields) << testing::PrintToString(line);
  }
}

const std::string kAlphabet = "a ,\t\r\"";
const std::string kEnds[] = {"", "\n", "\r\n", "\r"};

TEST(PlainCsvLine, SplitsEveryShortLineAsTheParserDoes) {
  int split = 0;
  std::vector<std::string_view> fields;
  for (std::size_t length = 0; length <= 6; ++length) {
    std::size_t combinations = 1;
    for (std::size_t i = 0; i < length; ++i) combinations *= kAlphabet.size();
    for (std::size_t code = 0; code < combinations; ++code) {
      std::string body;
      for (std::size_t i = 0, c = code; i < length; ++i, c /= kAlphabet.size()) {
        body += kAlphabet[c % kAlphabet.size()];
      }
      for (const std::string& end : kEnds) {
        ASSERT_NO_FATAL_FAILURE(CheckLine(body + end, fields, split));
      }
    }
  }
  EXPECT_GT(split, 10000);
}

TEST(PlainCsvLine, SplitsLongerLinesAsTheParserDoes) {
  // Lines of 7 to 40 characters, mostly letters, so that most are split
  // and their commas, blanks, quotes and carriage returns fall at every
  // place of a word and across words.
  std::mt19937 random(20261225);
  const std::string letters = "aaaaaaaaab ,,,\t\r\"";
  int split = 0;
  std::vector<std::string_view> fields;
  for (int n = 0; n < 200000; ++n) {
    const std::size_t length = 7 + random() % 34;
    std::string line;
    const bool clean = n % 2 == 0;  // no quote, no carriage return
    for (std::size_t i = 0; i < length; ++i) {
      line += letters[random() % (clean ? letters.size() - 2 : letters.size())];
    }
    line += kEnds[n % 4];
    ASSERT_NO_FATAL_FAILURE(CheckLine(line, fields, split));
  }
  EXPECT_GT(split, 100000);
}

TEST(PlainCsvLine, ALineInABlockEndsAtItsNewline) {
  std::vector<std::string_view> fields;
  // Its "\n" is past the end of the block: left to the general reading.
  EXPECT_EQ(SplitPlainLineAt("C-1,2026-01-01,3", fields), 0u);
  EXPECT_EQ(SplitPlainLineAt("C-1,2026-01-01,3\r", fields), 0u);
  EXPECT_EQ(SplitPlainLineAt("", fields), 0u);
  const std::string block = "C-1, 2026-01-01 ,3\r\nC-1,2026-01-02,\"4\"\n";
  ASSERT_EQ(SplitPlainLineAt(block, fields), 20u);
  EXPECT_THAT(fields, ElementsAre("C-1", "2026-01-01", "3"));
  EXPECT_EQ(SplitPlainLineAt(std::string_view(block).substr(20), fields), 0u);
  ASSERT_EQ(SplitPlainLineAt("\nrest", fields), 1u);
  EXPECT_THAT(fields, ElementsAre(""));
}

TEST(PlainCsvLine, FieldsAreViewsIntoTheLine) {
  std::vector<std::string_view> fields = {"old", "old", "old", "old"};
  const std::string line = "C-1, 01-02-1991 ,\t2.5\r\n";
  ASSERT_TRUE(SplitPlainLine(line, fields));
  EXPECT_THAT(fields, ElementsAre("C-1", "01-02-1991", "2.5"));
  EXPECT_EQ(fields[1].data(), line.data() + 5);
}

}  // namespace
}  // namespace gavrol::batch
