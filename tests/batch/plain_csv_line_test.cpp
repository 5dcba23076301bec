// The split of a line without quotes must be what the CSV parser reads from
// it: checked against libcsv, in the reader's own options, on every line of
// up to 6 characters from a small alphabet and every line end.
#include "batch/plain_csv_line.h"

#include <csv.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

TEST(PlainCsvLine, SplitsEveryShortLineAsTheParserDoes) {
  const std::string alphabet = "a ,\t\r\"";
  const std::string ends[] = {"", "\n", "\r\n", "\r"};
  int split = 0;
  std::vector<std::string> fields;
  for (std::size_t length = 0; length <= 6; ++length) {
    std::size_t combinations = 1;
    for (std::size_t i = 0; i < length; ++i) combinations *= alphabet.size();
    for (std::size_t code = 0; code < combinations; ++code) {
      std::string body;
      for (std::size_t i = 0, c = code; i < length; ++i, c /= alphabet.size()) {
        body += alphabet[c % alphabet.size()];
      }
      for (const std::string& end : ends) {
        const std::string line = body + end;
        std::size_t count = 99;
        const bool taken = SplitPlainLine(line, fields, count);
        // The line end is "\n", "\r\n" or a final "\r"; no quote or carriage
        // return may stand before it.
        std::string_view rest = line;
        if (rest.ends_with('\n')) rest.remove_suffix(1);
        if (rest.ends_with('\r')) rest.remove_suffix(1);
        const bool plain = rest.find_first_of("\"\r") == std::string_view::npos;
        ASSERT_EQ(taken, plain) << testing::PrintToString(line);
        if (!taken) {
          EXPECT_EQ(count, 99u);
          continue;
        }
        ++split;
        const Parsed parsed = ParseWithLibcsv(line);
        const std::vector<std::string> got(fields.begin(),
                                           fields.begin() + static_cast<std::ptrdiff_t>(count));
        if (parsed.rows == 0 && parsed.fields.empty()) {
          // The parser passes over a line of nothing but blanks; the reader
          // passes over the single empty field the split gives it.
          ASSERT_THAT(got, ElementsAre("")) << testing::PrintToString(line);
        } else {
          ASSERT_EQ(parsed.rows, 1) << testing::PrintToString(line);
          ASSERT_EQ(got, parsed.fields) << testing::PrintToString(line);
        }
      }
    }
  }
  EXPECT_GT(split, 10000);
}

TEST(PlainCsvLine, ReusesTheRowsStringsAndSetsOnlyItsOwnCount) {
  std::vector<std::string> fields = {"old", "old", "old", "old"};
  std::size_t count = 0;
  ASSERT_TRUE(SplitPlainLine("C-1, 01-02-1991 ,\t2.5\r\n", fields, count));
  EXPECT_EQ(count, 3u);
  EXPECT_THAT(fields, ElementsAre("C-1", "01-02-1991", "2.5", "old"));
}

}  // namespace
}  // namespace gavrol::batch
