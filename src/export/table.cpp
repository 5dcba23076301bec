#include "export/table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace gavrol::exporting {

Cell Cell::Number(std::string text) {
  Cell cell;
  // The number of the text itself, so that "0.1" is 0.1 in every format
  // and not the nearest single the program computed with.
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument("not a decimal number: \"" + text + "\"");
  }
  cell.number = value;
  cell.text = std::move(text);
  return cell;
}

Cell Cell::Integer(long long value) {
  Cell cell;
  cell.text = std::to_string(value);
  cell.number = static_cast<double>(value);
  return cell;
}

Cell Cell::Text(std::string text) {
  Cell cell;
  cell.text = std::move(text);
  return cell;
}

Cell Cell::Na(std::string text) {
  Cell cell;
  cell.text = std::move(text);
  cell.na = true;
  return cell;
}

std::string DecimalText(double value) {
  if (!std::isfinite(value)) throw std::invalid_argument("not a finite number");
  std::array<char, 400> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, 6);
  if (error != std::errc()) throw std::invalid_argument("number too long to write");
  std::string text(buffer.data(), end);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";  // a tiny negative rounds to 0, never "-0"
  return text;
}

std::optional<Format> ParseFormat(std::string_view name) {
  if (name == "csv") return Format::kCsv;
  if (name == "jsonl") return Format::kJsonl;
  if (name == "sav") return Format::kSav;
  if (name == "dta") return Format::kDta;
  return std::nullopt;
}

std::string_view FormatName(Format format) {
  switch (format) {
    case Format::kCsv:
      return "csv";
    case Format::kJsonl:
      return "jsonl";
    case Format::kSav:
      return "sav";
    case Format::kDta:
      return "dta";
  }
  return "csv";
}

std::string CsvField(std::string_view text) {
  // A plain loop: find_first_of searches the four characters once for each
  // character of the text, which cost a weekly table a tenth of its time.
  const auto special = [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; };
  const bool plain = std::none_of(text.begin(), text.end(), special) &&
                     (text.empty() || (text.front() != ' ' && text.back() != ' ' &&
                                       text.front() != '\t' && text.back() != '\t'));
  if (plain) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace gavrol::exporting
