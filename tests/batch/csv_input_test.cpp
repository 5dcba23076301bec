// Reading study files: RFC 4180 CSV, line by line, each broken line named.
#include "batch/csv_input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_program.h"

namespace gavrol::batch {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct Read {
  long line;
  std::vector<std::string> fields;
  std::string problem;
};

std::vector<Read> ReadAll(std::string_view text) {
  testing::TempDir dir;
  testing::WriteFile(dir.path() / "in.csv", text);
  CsvInput input((dir.path() / "in.csv").string());
  std::vector<Read> rows;
  CsvRow row;
  while (input.Next(row)) {
    rows.push_back({row.line, {row.fields.begin(), row.fields.end()}, row.problem});
  }
  return rows;
}

TEST(CsvInputTest, QuotingAndLineEnds) {
  const std::vector<Read> rows = ReadAll(
      "\xEF\xBB\xBF"
      "a,b,c\r\n"
      "\"x, y\",\"say \"\"hi\"\"\",  padded  \r\n"
      "\n"
      "\r\n"
      "1,,\"\"\n"
      "last,row,without end");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].line, 1);
  EXPECT_THAT(rows[0].fields, ElementsAre("a", "b", "c"));  // the byte-order mark is gone
  EXPECT_EQ(rows[1].line, 2);
  EXPECT_THAT(rows[1].fields, ElementsAre("x, y", "say \"hi\"", "padded"));
  EXPECT_EQ(rows[2].line, 5);  // blank lines count, and are passed over
  EXPECT_THAT(rows[2].fields, ElementsAre("1", "", ""));
  EXPECT_EQ(rows[3].line, 6);
  EXPECT_THAT(rows[3].fields, ElementsAre("last", "row", "without end"));
  for (const Read& r : rows) EXPECT_EQ(r.problem, "");
}

TEST(CsvInputTest, ABrokenLineCostsThatLineOnly) {
  const std::vector<Read> rows = ReadAll(
      "a,b\n"
      "x\"y,1\n"      // a quote inside an unquoted field
      "\"open,2\n"    // a quoted field not closed on its line
      "\"q\"z,3\n"    // text after the closing quote
      "one\rtwo,4\n"  // a carriage return inside the line
      "fine,5\n");
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_THAT(rows[1].problem, HasSubstr("cannot be read as CSV"));
  EXPECT_EQ(rows[1].line, 2);
  EXPECT_THAT(rows[2].problem, HasSubstr("not closed on its line"));
  EXPECT_THAT(rows[3].problem, HasSubstr("cannot be read as CSV"));
  EXPECT_THAT(rows[4].problem, HasSubstr("more than one row"));
  EXPECT_EQ(rows[5].line, 6);
  EXPECT_EQ(rows[5].problem, "");
  EXPECT_THAT(rows[5].fields, ElementsAre("fine", "5"));
}

TEST(CsvInputTest, LongFilesAcrossReadBlocks) {
  std::string text = "n\n";
  for (int i = 0; i < 200000; ++i) text += std::to_string(i) + "\n";
  const std::vector<Read> rows = ReadAll(text);
  ASSERT_EQ(rows.size(), 200001u);
  EXPECT_EQ(rows.back().line, 200001);
  EXPECT_THAT(rows.back().fields, ElementsAre("199999"));
}

TEST(CsvInputTest, EachRowsFieldsAreItsOwnAcrossReadBlocks) {
  // The fields are views into the line in hand or into the unquoted copy of
  // a line with quotes: lines with and without quotes, one of each running
  // over each of the first read blocks' ends (1 MiB), each read as it was
  // written while later lines replace the block and the copy.
  std::string text = "id,note\n";
  std::vector<std::vector<std::string>> written;
  const std::size_t block = std::size_t{1} << 20;
  for (int i = 0; text.size() < 3 * block + 100; ++i) {
    const std::string id = "C" + std::to_string(i);
    const std::string tail = std::to_string(i) + std::string(static_cast<std::size_t>(i % 17), 'q');
    const std::vector<std::string> plain = {id, "p." + tail};
    const std::vector<std::string> quoted = {id + ", x", "say \"" + tail + "\""};
    const std::string plain_line = id + ",p." + tail + "\n";
    const std::string quoted_line = "\"" + id + ", x\",\"say \"\"" + tail + "\"\"\"\n";
    // The line that runs over a block's end: plain over the first, quoted
    // over the others.
    const auto runs_over = [&](const std::string& line) {
      return text.size() / block != (text.size() + line.size() - 1) / block;
    };
    const bool over = runs_over(plain_line) || runs_over(quoted_line);
    const bool take_quoted = over ? text.size() > block : i % 3 == 0;
    written.push_back(take_quoted ? quoted : plain);
    text += take_quoted ? quoted_line : plain_line;
  }
  const std::vector<Read> rows = ReadAll(text);
  ASSERT_EQ(rows.size(), written.size() + 1);
  for (std::size_t i = 0; i < written.size(); ++i) {
    ASSERT_EQ(rows[i + 1].problem, "") << i;
    ASSERT_EQ(rows[i + 1].fields, written[i]) << "line " << i + 2;
  }
}

TEST(CsvInputTest, AnOverlongLineIsNamedNotHeld) {
  // A line under the bound that runs over a read block is read whole; one
  // over it is reported in its place, and reading goes on after it.
  const std::string near(600000, 'n');
  const std::string over(kLongestLine + 1, 'o');
  const std::vector<Read> rows = ReadAll("a,b\n" + std::string(500000, ' ') + "x,1\n" + near +
                                         ",2\n" + over + ",3\n4,4\n" + over);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_THAT(rows[1].fields, ElementsAre("x", "1"));
  EXPECT_THAT(rows[2].fields, ElementsAre(near, "2"));
  for (const std::size_t i : {3, 5}) {
    EXPECT_EQ(rows[i].line, i == 3 ? 4 : 6);
    EXPECT_THAT(rows[i].problem, HasSubstr("is longer than 1048576 bytes"));
    EXPECT_TRUE(rows[i].fields.empty());
  }
  EXPECT_THAT(rows[4].fields, ElementsAre("4", "4"));
  EXPECT_EQ(rows[4].line, 5);
}

TEST(CsvInputTest, AMissingFileIsReported) {
  EXPECT_THROW(CsvInput("/no/such/study.csv"), InputFileError);
}

TEST(CsvInputTest, FieldsAreQuotedOnlyWhenTheyMustBe) {
  EXPECT_EQ(CsvField("plain text"), "plain text");
  EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CsvField(" lead"), "\" lead\"");
  EXPECT_EQ(CsvField(""), "");
}

}  // namespace
}  // namespace gavrol::batch
