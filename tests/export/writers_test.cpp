// The writers of the column model: the same cells give the same values, NA
// and labels in CSV, JSON Lines, SPSS and Stata.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "export/codebook.h"
#include "export/table.h"
#include "support/readstat_reader.h"

namespace gavrol {
namespace {

using exporting::Cell;
using exporting::Column;
using exporting::ColumnType;
using exporting::Format;
using ::testing::HasSubstr;

std::vector<Column> StudyColumns() {
  return {
      {"client_id", ColumnType::kText, "Client ID", "", "", "", {}},
      {"pda",
       ColumnType::kNumber,
       "Percent days abstinent",
       "%",
       "100 x abstinent / known days",
       "no known day",
       {}},
      {"who_level",
       ColumnType::kInteger,
       "WHO risk level",
       "",
       "",
       "without sex",
       {{"1", "low"}, {"2", "medium"}, {"3", "high"}, {"4", "very high"}}},
      {"sex", ColumnType::kText, "Sex", "", "", "", {{"F", "female"}, {"M", "male"}}},
  };
}

std::vector<std::vector<Cell>> StudyRows() {
  return {
      {Cell::Text("SITE01-0001"), Cell::Number("33.333333"), Cell::Integer(2), Cell::Text("F")},
      {Cell::Text("B, \"the second\""), Cell::Na(), Cell::Na(), Cell::Text("")},
      {Cell::Text("C"), Cell::Number("0.1"), Cell::Integer(4), Cell::Text("M")},
  };
}

std::string Written(Format format) {
  std::string bytes;
  auto writer = exporting::MakeTableWriter(format, StudyColumns(),
                                           [&](std::string_view b) { bytes.append(b); });
  for (const auto& row : StudyRows()) writer->Row(row);
  writer->Finish();
  return bytes;
}

class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    path_ = std::filesystem::temp_directory_path() /
            ("gavrol_export_" + std::to_string(::getpid()) + "_" + std::to_string(++count_));
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~TempFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
  static inline int count_ = 0;
};

TEST(WritersTest, CsvQuotesWhatNeedsItAndWritesNaAsGiven) {
  EXPECT_EQ(Written(Format::kCsv),
            "client_id,pda,who_level,sex\r\n"
            "SITE01-0001,33.333333,2,F\r\n"
            "\"B, \"\"the second\"\"\",NA,NA,\r\n"
            "C,0.1,4,M\r\n");
}

TEST(WritersTest, JsonLinesHoldNumbersAsNumbersAndNaAsNull) {
  std::istringstream lines(Written(Format::kJsonl));
  std::vector<nlohmann::json> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["client_id"], "SITE01-0001");
  EXPECT_TRUE(rows[0]["pda"].is_number_float());
  EXPECT_DOUBLE_EQ(rows[0]["pda"].get<double>(), 33.333333);
  EXPECT_TRUE(rows[0]["who_level"].is_number_integer());
  EXPECT_EQ(rows[1]["client_id"], "B, \"the second\"");
  EXPECT_TRUE(rows[1]["pda"].is_null());
  EXPECT_TRUE(rows[1]["who_level"].is_null());
  // The decimal of the text, not a single's neighbour of it.
  EXPECT_EQ(rows[2]["pda"].dump(), "0.1");
  // The columns in their order.
  EXPECT_EQ(rows[0].begin().key(), "client_id");
}

TEST(WritersTest, SpssAndStataReadBackWithValuesLabelsAndSystemMissing) {
  for (const Format format : {Format::kSav, Format::kDta}) {
    const bool stata = format == Format::kDta;
    SCOPED_TRACE(stata ? "dta" : "sav");
    const TempFile file(Written(format));
    const testing::StatFile read = testing::ReadStatisticsFile(file.path(), stata);
    ASSERT_EQ(read.error, READSTAT_OK) << readstat_error_message(read.error);
    ASSERT_EQ(read.variables.size(), 4u);
    EXPECT_EQ(read.variables[0].name, "client_id");
    EXPECT_EQ(read.variables[1].label, "Percent days abstinent (%)");
    ASSERT_EQ(read.rows.size(), 3u);
    EXPECT_EQ(read.rows[0][0].text, "SITE01-0001");
    EXPECT_DOUBLE_EQ(read.rows[0][1].number, 33.333333);
    EXPECT_EQ(read.rows[0][2].number, 2);
    EXPECT_EQ(read.rows[1][0].text, "B, \"the second\"");
    EXPECT_TRUE(read.rows[1][1].missing);
    EXPECT_TRUE(read.rows[1][2].missing);
    EXPECT_DOUBLE_EQ(read.rows[2][1].number, 0.1);
    EXPECT_EQ(read.rows[2][3].text, "M");

    const std::string& set = read.variables[2].label_set;
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(read.value_labels.at(set).at("1"), "low");
    EXPECT_EQ(read.value_labels.at(set).at("4"), "very high");
    // SPSS shows the six decimals, and whole numbers without any; text
    // values can be labelled in SPSS only.
    if (!stata) {
      EXPECT_EQ(read.variables[1].format, "F16.6");
      EXPECT_EQ(read.variables[2].format, "F8.0");
      EXPECT_EQ(read.value_labels.at(read.variables[3].label_set).at("F"), "female");
    }
  }
}

TEST(WritersTest, ALongTextReadsBackWholeFromBothPackages) {
  // Beyond a Stata str's 2,045 bytes: a long string (strL) there.
  const std::string text(3000, 'x');
  const std::vector<Column> columns = {{"warnings", ColumnType::kText, "", "", "", "", {}}};
  for (const Format format : {Format::kSav, Format::kDta}) {
    std::string bytes;
    auto writer =
        exporting::MakeTableWriter(format, columns, [&](std::string_view b) { bytes.append(b); });
    writer->Row(std::vector<Cell>{Cell::Text(text)});
    writer->Row(std::vector<Cell>{Cell::Text("short")});
    writer->Finish();
    const TempFile file(bytes);
    const testing::StatFile read = testing::ReadStatisticsFile(file.path(), format == Format::kDta);
    ASSERT_EQ(read.error, READSTAT_OK);
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0][0].text, text);
    EXPECT_EQ(read.rows[1][0].text, "short");
  }
}

TEST(WritersTest, AFileTheFormatCannotHoldIsRefused) {
  // Not a variable name in either package.
  std::vector<Column> columns = {{"2nd visit", ColumnType::kNumber, "", "", "", "", {}}};
  for (const Format format : {Format::kSav, Format::kDta}) {
    std::string bytes;
    auto writer =
        exporting::MakeTableWriter(format, columns, [&](std::string_view b) { bytes.append(b); });
    writer->Row(std::vector<Cell>{Cell::Integer(1)});
    try {
      writer->Finish();
      ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr("the column \"2nd visit\" cannot be written"));
    }
  }
}

TEST(WritersTest, AFailingSinkStopsTheStatisticsWriter) {
  auto writer = exporting::MakeTableWriter(Format::kSav, StudyColumns(), [](std::string_view) {
    throw std::runtime_error("disk full");
  });
  for (const auto& row : StudyRows()) writer->Row(row);
  EXPECT_THROW(writer->Finish(), std::runtime_error);
}

// A decimal cell's text is read only when a format stores the number, and a
// cell written over (the weekly row reuses its cells) keeps nothing of what
// it held: an NA given a number is a number.
TEST(CellTest, TheNumberIsTheTextsAndACellWrittenOverForgetsItsPast) {
  std::vector<Cell> row = {Cell::Text("C"), Cell::Na(), Cell::Text("3"), Cell::Integer(4)};
  row[1].SetNumber("0.1");
  EXPECT_EQ(row[1].Value(), 0.1);
  EXPECT_FALSE(row[1].na);
  EXPECT_TRUE(row[1].numeric());
  EXPECT_EQ(row[2].Value(), std::nullopt);  // text stays text, digits or not
  EXPECT_FALSE(row[2].numeric());
  EXPECT_EQ(row[3].Value(), 4.0);
  std::string bytes;
  auto writer = exporting::MakeTableWriter(Format::kJsonl, StudyColumns(),
                                           [&](std::string_view b) { bytes.append(b); });
  writer->Row(row);
  EXPECT_EQ(bytes, "{\"client_id\":\"C\",\"pda\":0.1,\"who_level\":null,\"sex\":\"4\"}\n");
  for (const char* bad : {"1,5", "", "0.1x"}) {
    EXPECT_THROW(Cell::Number(bad).Value(), std::invalid_argument) << bad;
  }
}

TEST(DecimalTextTest, SixDecimalsNoExponentNoTrailingZeros) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},
      {12, "12"},
      {1.0 / 3, "0.333333"},
      {2.0 / 3, "0.666667"},
      {-0.5, "-0.5"},
      {1e-7, "0"},
      {-1e-7, "0"},
      {1e15, "1000000000000000"},
      {11.666757, "11.666757"},
      {0.1, "0.1"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(exporting::DecimalText(value), text) << value;
  EXPECT_THROW(exporting::DecimalText(std::nan("")), std::invalid_argument);
}

TEST(CodebookTest, EveryColumnAndTheProvenance) {
  const std::vector<Column> columns = StudyColumns();
  const exporting::CodebookFile files[] = {
      {"out.sav", "One row per client.", Format::kSav, columns}};
  const std::string text = exporting::CodebookText(
      "Codebook", {{"input SHA-256", "abc"}, {"options", "--x a|b"}}, files);
  EXPECT_THAT(text, HasSubstr("- input SHA-256: abc\n"));
  EXPECT_THAT(text, HasSubstr("## out.sav"));
  EXPECT_THAT(text, HasSubstr("system-missing"));
  EXPECT_THAT(text,
              HasSubstr("| pda | number | % | 100 x abstinent / known days | no known day |"));
  EXPECT_THAT(text, HasSubstr("| who_level | integer |"));
  EXPECT_THAT(text, HasSubstr("1 = low; 2 = medium; 3 = high; 4 = very high"));
  // A "|" of a value does not split a table cell.
  const std::string odd = exporting::CodebookText(
      "C", {},
      std::vector<exporting::CodebookFile>{
          {"f", "", Format::kCsv,
           std::vector<Column>{{"a", ColumnType::kText, "x|y", "", "", "", {}}}}});
  EXPECT_THAT(odd, HasSubstr("| a | text |  | x\\|y | never |  |"));
}

TEST(CodebookTest, Sha256OfAKnownText) {
  const TempFile file("abc");
  EXPECT_EQ(exporting::FileSha256(file.path()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_THROW(exporting::FileSha256("/nonexistent/file"), std::runtime_error);
}

}  // namespace
}  // namespace gavrol
