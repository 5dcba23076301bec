// The one column model every analysis file is written from: a column's name,
// type, unit, definition and NA rule, and the cells of a row. The same model
// drives the CSV, JSON Lines, SPSS and Stata writers and the codebook, so a
// column means the same thing in every format.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gavrol::exporting {

enum class ColumnType {
  kNumber,   // a decimal number
  kInteger,  // a whole number: a count, a flag, a coded level
  kText,
};

// A value a coded column takes and what it means ("1" "low").
struct ValueLabel {
  std::string value;  // as the CSV writes it
  std::string label;
};

struct Column {
  std::string name;
  ColumnType type = ColumnType::kNumber;
  std::string label;       // short: the variable label of SPSS and Stata
  std::string unit;        // empty when the column has none
  std::string definition;  // for the codebook
  std::string na_rule;     // when the value is NA; empty when it is never NA
  std::vector<ValueLabel> value_labels;
};

// One value of a row. `text` is what CSV writes; a numeric cell also stands
// for the number of that text (read from the text, so that every format
// holds the same decimal value: "0.1" is 0.1, not the nearest single the
// program computed with), and NA stands for none.
struct Cell {
  std::string text;
  bool na = false;

  // `text` is the decimal text of the value, as CSV shows it.
  static Cell Number(std::string text);
  static Cell Integer(long long value);
  static Cell Text(std::string text);
  // Not available. `text` is what CSV shows for it: "NA" in the analysis
  // files, empty in the tables that have always left such a field empty.
  static Cell Na(std::string text = "NA");
  // Cell::Number(text) in a cell already made: a row rebuilt for each
  // client keeps its strings' storage.
  void SetNumber(std::string_view decimal_text) {
    text.assign(decimal_text);
    na = false;
    kind_ = Kind::kDecimal;
  }

  // The number of a numeric cell that is not NA. A decimal text is read
  // only here: CSV writes the text as it is and never asks, which keeps a
  // table of hundreds of numbers a row from reading each one back.
  // Throws std::invalid_argument when a decimal cell's text is no number.
  std::optional<double> Value() const;
  // Numeric cells hold digits, a sign and a point only: CSV never quotes them.
  bool numeric() const { return kind_ != Kind::kText; }

 private:
  enum class Kind : unsigned char { kText, kDecimal, kInteger };
  Kind kind_ = Kind::kText;
  long long integer_ = 0;
};

// A number with up to 6 decimals, no exponent and no trailing zeros, "." as
// the decimal point: 0.333333, 12, -0.5.
std::string DecimalText(double value);

enum class Format { kCsv, kJsonl, kSav, kDta };

// "csv", "jsonl", "sav" or "dta".
std::optional<Format> ParseFormat(std::string_view name);
std::string_view FormatName(Format format);

// Where a writer's bytes go.
using ByteSink = std::function<void(std::string_view bytes)>;

// Rows in, a file's bytes out through the sink. CSV and JSON Lines stream;
// SPSS and Stata need the number of rows and the widths of the text columns
// before the first row, so those writers hold the rows until Finish.
class TableWriter {
 public:
  virtual ~TableWriter() = default;
  // One cell per column, in column order.
  virtual void Row(std::span<const Cell> cells) = 0;
  // Writes what is still held. Throws std::runtime_error when the library
  // refuses the data.
  virtual void Finish() = 0;
};

struct WriterOptions {
  // CSV's line end: the results tables have always ended lines with CR LF.
  std::string_view csv_line_end = "\r\n";
  // The file label of SPSS and Stata files.
  std::string file_label;
};

// Throws std::invalid_argument for columns the format cannot hold (a name
// that is no SPSS or Stata variable name). Every format: this one is in the
// library gavrol_export_statistics, which links libreadstat.
std::unique_ptr<TableWriter> MakeTableWriter(Format format, std::vector<Column> columns,
                                             ByteSink sink, const WriterOptions& options = {});
// CSV and JSON Lines only, with no library beyond the C++ one; throws
// std::invalid_argument for SPSS and Stata.
std::unique_ptr<TableWriter> MakeTextTableWriter(Format format, std::vector<Column> columns,
                                                 ByteSink sink, const WriterOptions& options = {});

// A CSV field: quoted when it holds a comma, a quote or a line end, or
// begins or ends with a blank.
std::string CsvField(std::string_view text);
// The same field appended to `line`, with no string of its own.
void AppendCsvField(std::string& line, std::string_view text);

}  // namespace gavrol::exporting
