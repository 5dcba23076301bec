// The text writers of the column model, CSV and JSON Lines (the SPSS and
// Stata writers are in statistics/, with libreadstat). JSON Lines goes
// through nlohmann-json: the format's own rules (string escapes) are the
// library's to get right.
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "export/table.h"

namespace gavrol::exporting {
namespace {

class CsvWriter : public TableWriter {
 public:
  CsvWriter(std::vector<Column> columns, ByteSink sink, std::string_view line_end)
      : columns_(std::move(columns)), sink_(std::move(sink)), line_end_(line_end) {
    std::string line;
    for (const Column& column : columns_) {
      if (!line.empty()) line += ',';
      line += CsvField(column.name);
    }
    sink_(line + line_end_);
  }

  void Row(std::span<const Cell> cells) override {
    // One line buffer for every row, and the cells' text as it is: a
    // numeric cell's text is the program's own digits and needs no quotes.
    line_.clear();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) line_ += ',';
      if (cells[i].numeric()) {
        line_ += cells[i].text;
      } else {
        AppendCsvField(line_, cells[i].text);
      }
    }
    line_ += line_end_;
    sink_(line_);
  }

  void Finish() override {}

 private:
  std::vector<Column> columns_;
  ByteSink sink_;
  std::string line_end_;
  std::string line_;
};

class JsonLinesWriter : public TableWriter {
 public:
  JsonLinesWriter(std::vector<Column> columns, ByteSink sink)
      : columns_(std::move(columns)), sink_(std::move(sink)) {}

  void Row(std::span<const Cell> cells) override {
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const Cell& cell = cells[i];
      nlohmann::ordered_json& value = row[columns_[i].name];
      if (cell.na) {
        value = nullptr;
      } else if (columns_[i].type == ColumnType::kText) {
        value = cell.text;
      } else if (const std::optional<double> number = cell.Value(); !number) {
        value = nullptr;  // a numeric column left empty
      } else if (columns_[i].type == ColumnType::kInteger) {
        value = static_cast<long long>(*number);
      } else {
        value = *number;
      }
    }
    // Bytes that are not UTF-8 (a name typed in the program's own character
    // set) become U+FFFD rather than stopping the file half-way.
    sink_(row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
  }

  void Finish() override {}

 private:
  std::vector<Column> columns_;
  ByteSink sink_;
};

}  // namespace

std::unique_ptr<TableWriter> MakeTextTableWriter(Format format, std::vector<Column> columns,
                                                 ByteSink sink, const WriterOptions& options) {
  switch (format) {
    case Format::kCsv:
      return std::make_unique<CsvWriter>(std::move(columns), std::move(sink), options.csv_line_end);
    case Format::kJsonl:
      return std::make_unique<JsonLinesWriter>(std::move(columns), std::move(sink));
    case Format::kSav:
    case Format::kDta:
      break;
  }
  throw std::invalid_argument("no text writer for " + std::string(FormatName(format)) + " files");
}

}  // namespace gavrol::exporting
