#include "batch/csv_input.h"

#include <csv.h>

#include <cerrno>
#include <cstring>

#include "batch/plain_csv_line.h"

namespace gavrol::batch {

namespace {
constexpr std::size_t kBlockSize = 1 << 20;
constexpr unsigned char kOptions = CSV_STRICT | CSV_STRICT_FINI;
}  // namespace

struct CsvCallbacks {
  // The row's strings are kept from one row to the next, so that reading a
  // field seldom allocates.
  static void Field(void* text, std::size_t length, void* data) {
    auto* input = static_cast<CsvInput*>(data);
    std::vector<std::string>& fields = input->row_->fields;
    const char* chars = static_cast<const char*>(text);
    if (input->fields_ < fields.size()) {
      fields[input->fields_].assign(chars, length);
    } else {
      fields.emplace_back(chars, length);
    }
    ++input->fields_;
  }
  static void RowEnd(int, void* data) { ++static_cast<CsvInput*>(data)->rows_ended_; }
};

CsvInput::CsvInput(std::string path)
    : path_(std::move(path)), parser_(std::make_unique<csv_parser>()), block_(kBlockSize) {
  file_ = std::fopen(path_.c_str(), "rb");
  if (file_ == nullptr) {
    throw InputFileError("cannot open " + path_ + ": " + std::strerror(errno));
  }
  if (csv_init(parser_.get(), kOptions) != 0) {
    std::fclose(file_);
    throw InputFileError("cannot start reading " + path_);
  }
}

CsvInput::~CsvInput() {
  csv_free(parser_.get());
  if (file_ != nullptr) std::fclose(file_);
}

void CsvInput::ResetParser() {
  // After a parse error libcsv keeps its state; a fresh parser starts the
  // next line clean.
  csv_free(parser_.get());
  csv_init(parser_.get(), kOptions);
}

bool CsvInput::ReadLine() {
  carried_.clear();
  for (;;) {
    if (block_pos_ == block_end_) {
      block_end_ = std::fread(block_.data(), 1, block_.size(), file_);
      block_pos_ = 0;
      if (block_end_ == 0) {
        if (std::ferror(file_)) throw InputFileError("cannot read " + path_);
        if (carried_.empty()) return false;
        line_ = carried_;
        ++line_number_;
        return true;
      }
    }
    const char* start = block_.data() + block_pos_;
    const auto* newline =
        static_cast<const char*>(std::memchr(start, '\n', block_end_ - block_pos_));
    if (newline == nullptr) {
      carried_.append(start, block_end_ - block_pos_);
      block_pos_ = block_end_;
      continue;
    }
    const auto length = static_cast<std::size_t>(newline - start) + 1;
    block_pos_ += length;
    ++line_number_;
    if (carried_.empty()) {
      line_ = std::string_view(start, length);
    } else {
      carried_.append(start, length);
      line_ = carried_;
    }
    return true;
  }
}

bool CsvInput::Next(CsvRow& row) {
  for (;;) {
    if (!ReadLine()) return false;
    // The first line may begin with the byte-order mark some programs write.
    if (line_number_ == 1 && line_.starts_with("\xEF\xBB\xBF")) line_.remove_prefix(3);
    row.line = line_number_;
    row.problem.clear();
    row_ = &row;
    fields_ = 0;
    rows_ended_ = 0;
    if (SplitPlainLine(line_, row.fields, fields_)) {
      row.fields.resize(fields_);
      if (row.fields.size() == 1 && row.fields[0].empty()) continue;  // a blank line
      return true;
    }
    const std::size_t parsed = csv_parse(parser_.get(), line_.data(), line_.size(),
                                         CsvCallbacks::Field, CsvCallbacks::RowEnd, this);
    if (parsed != line_.size()) {
      row.problem =
          "cannot be read as CSV (a quote inside an unquoted field, or text after a "
          "closing quote)";
      row.fields.resize(fields_);
      ResetParser();
      return true;
    }
    if (rows_ended_ == 0 &&
        csv_fini(parser_.get(), CsvCallbacks::Field, CsvCallbacks::RowEnd, this) != 0) {
      row.problem = "cannot be read as CSV (a quoted field is not closed on its line)";
      row.fields.resize(fields_);
      ResetParser();
      return true;
    }
    row.fields.resize(fields_);
    if (rows_ended_ > 1) {
      row.problem = "holds more than one row (a carriage return inside the line)";
      return true;
    }
    const bool blank = row.fields.empty() || (row.fields.size() == 1 && row.fields[0].empty());
    if (!blank) return true;
  }
}

std::string CsvField(const std::string& text) {
  const bool plain = text.find_first_of(",\"\r\n") == std::string::npos &&
                     (text.empty() || (text.front() != ' ' && text.back() != ' ' &&
                                       text.front() != '\t' && text.back() != '\t'));
  if (plain) return text;
  std::string quoted(csv_write(nullptr, 0, text.data(), text.size()), '\0');
  csv_write(quoted.data(), quoted.size(), text.data(), text.size());
  return quoted;
}

}  // namespace gavrol::batch
