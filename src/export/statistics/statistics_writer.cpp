// The SPSS and Stata writers of the column model, through libreadstat: the
// formats' own rules (variable names, label sets, system-missing values) are
// the library's to get right. A library of their own, so that a program
// that writes only CSV and JSON Lines does not link libreadstat.
#include <readstat.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

#include "export/table.h"

namespace gavrol::exporting {
namespace {

// SPSS .sav or Stata .dta. NA is written as the system-missing value, so
// every reader sees it as missing and none sees a code such as -99.
class StatisticsWriter : public TableWriter {
 public:
  StatisticsWriter(Format format, std::vector<Column> columns, ByteSink sink,
                   const WriterOptions& options)
      : format_(format),
        columns_(std::move(columns)),
        sink_(std::move(sink)),
        file_label_(options.file_label) {}

  void Row(std::span<const Cell> cells) override { rows_.emplace_back(cells.begin(), cells.end()); }

  void Finish() override {
    readstat_writer_t* writer = readstat_writer_init();
    if (writer == nullptr) throw std::runtime_error("libreadstat: out of memory");
    try {
      Write(writer);
    } catch (...) {
      readstat_writer_free(writer);
      throw;
    }
    readstat_writer_free(writer);
  }

 private:
  static ssize_t WriteBytes(const void* bytes, size_t length, void* context) {
    auto* self = static_cast<StatisticsWriter*>(context);
    try {
      self->sink_(std::string_view(static_cast<const char*>(bytes), length));
    } catch (...) {
      // No exception may cross the library's C frames: held, and thrown
      // again once it returns.
      self->failure_ = std::current_exception();
      return -1;
    }
    return static_cast<ssize_t>(length);
  }

  void Check(readstat_error_t error, const char* what) {
    if (failure_) std::rethrow_exception(failure_);
    if (error != READSTAT_OK) {
      throw std::runtime_error(std::string("libreadstat: ") + what + ": " +
                               readstat_error_message(error));
    }
  }

  bool Stata() const { return format_ == Format::kDta; }

  // The longest str# of the Stata file versions libreadstat writes.
  static constexpr std::size_t kStataLongestStr = 2045;

  readstat_type_t TypeOf(const Column& column) const {
    if (column.type == ColumnType::kText) return READSTAT_TYPE_STRING;
    // Stata labels whole numbers only.
    if (Stata() && column.type == ColumnType::kInteger) return READSTAT_TYPE_INT32;
    return READSTAT_TYPE_DOUBLE;
  }

  void Write(readstat_writer_t* writer) {
    Check(readstat_set_data_writer(writer, &StatisticsWriter::WriteBytes), "data writer");
    if (!file_label_.empty()) {
      Check(readstat_writer_set_file_label(writer, file_label_.c_str()), "file label");
    }
    std::vector<readstat_variable_t*> variables;
    // Texts longer than a Stata str can hold go to its long strings (strL),
    // one reference per value.
    std::vector<std::vector<readstat_string_ref_t*>> refs(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const Column& column = columns_[i];
      readstat_type_t type = TypeOf(column);
      std::size_t width = 0;
      if (type == READSTAT_TYPE_STRING) {
        width = 1;
        for (const auto& row : rows_) width = std::max(width, row[i].text.size());
        if (Stata() && width > kStataLongestStr) {
          type = READSTAT_TYPE_STRING_REF;
          width = 0;
          for (const auto& row : rows_) {
            refs[i].push_back(
                readstat_add_string_ref(writer, row[i].na ? "" : row[i].text.c_str()));
          }
        }
      }
      readstat_variable_t* variable =
          readstat_add_variable(writer, column.name.c_str(), type, width);
      if (variable == nullptr) throw std::runtime_error("libreadstat: out of memory");
      const std::string label =
          column.unit.empty() ? column.label : column.label + " (" + column.unit + ")";
      readstat_variable_set_label(variable, label.substr(0, 80).c_str());
      readstat_variable_set_measure(variable,
                                    type == READSTAT_TYPE_STRING || !column.value_labels.empty()
                                        ? READSTAT_MEASURE_NOMINAL
                                        : READSTAT_MEASURE_SCALE);
      // SPSS shows a number with two decimals unless told: the six the
      // files hold, and none for whole numbers.
      if (!Stata() && type == READSTAT_TYPE_DOUBLE) {
        readstat_variable_set_format(variable,
                                     column.type == ColumnType::kInteger ? "F8.0" : "F16.6");
      }
      AddValueLabels(writer, variable, column, type);
      variables.push_back(variable);
    }
    const long rows = static_cast<long>(rows_.size());
    Check(Stata() ? readstat_begin_writing_dta(writer, this, rows)
                  : readstat_begin_writing_sav(writer, this, rows),
          "cannot begin the file");
    // Say which column the package refuses (a name such as "2nd visit"),
    // before any row is written.
    for (std::size_t i = 0; i < variables.size(); ++i) {
      const readstat_error_t bad = readstat_validate_variable(writer, variables[i]);
      if (bad != READSTAT_OK) {
        throw std::runtime_error("libreadstat: the column \"" + columns_[i].name +
                                 "\" cannot be written to " + (Stata() ? "a Stata" : "an SPSS") +
                                 " file: " + readstat_error_message(bad));
      }
    }
    Check(readstat_validate_metadata(writer), "the file's metadata");
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      const auto& row = rows_[r];
      Check(readstat_begin_row(writer), "row");
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        const Cell& cell = row[i];
        readstat_variable_t* variable = variables[i];
        const readstat_type_t type = readstat_variable_get_type(variable);
        if (type == READSTAT_TYPE_STRING_REF) {
          Check(readstat_insert_string_ref(writer, variable, refs[i][r]), "long text value");
        } else if (type == READSTAT_TYPE_STRING) {
          Check(readstat_insert_string_value(writer, variable, cell.na ? "" : cell.text.c_str()),
                "text value");
        } else if (const std::optional<double> number = cell.Value(); !number) {
          Check(readstat_insert_missing_value(writer, variable), "missing value");
        } else if (type == READSTAT_TYPE_INT32) {
          Check(readstat_insert_int32_value(writer, variable, static_cast<int32_t>(*number)),
                "whole number");
        } else {
          Check(readstat_insert_double_value(writer, variable, *number), "number");
        }
      }
      Check(readstat_end_row(writer), "row");
    }
    Check(readstat_end_writing(writer), "cannot end the file");
  }

  void AddValueLabels(readstat_writer_t* writer, readstat_variable_t* variable,
                      const Column& column, readstat_type_t type) {
    if (column.value_labels.empty()) return;
    // Stata has no labels for text values; its codebook entry still lists them.
    if (type == READSTAT_TYPE_STRING && Stata()) return;
    readstat_label_set_t* set = readstat_add_label_set(writer, type, column.name.c_str());
    if (set == nullptr) throw std::runtime_error("libreadstat: out of memory");
    for (const ValueLabel& value : column.value_labels) {
      if (type == READSTAT_TYPE_STRING) {
        readstat_label_string_value(set, value.value.c_str(), value.label.c_str());
      } else if (type == READSTAT_TYPE_INT32) {
        readstat_label_int32_value(set, std::stoi(value.value), value.label.c_str());
      } else {
        readstat_label_double_value(set, std::stod(value.value), value.label.c_str());
      }
    }
    readstat_variable_set_label_set(variable, set);
  }

  Format format_;
  std::vector<Column> columns_;
  ByteSink sink_;
  std::string file_label_;
  std::vector<std::vector<Cell>> rows_;
  std::exception_ptr failure_;
};

}  // namespace

std::unique_ptr<TableWriter> MakeTableWriter(Format format, std::vector<Column> columns,
                                             ByteSink sink, const WriterOptions& options) {
  if (format == Format::kCsv || format == Format::kJsonl) {
    return MakeTextTableWriter(format, std::move(columns), std::move(sink), options);
  }
  return std::make_unique<StatisticsWriter>(format, std::move(columns), std::move(sink), options);
}

}  // namespace gavrol::exporting
