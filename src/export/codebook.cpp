#include "export/codebook.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace gavrol::exporting {
namespace {

std::string_view TypeName(ColumnType type) {
  switch (type) {
    case ColumnType::kNumber:
      return "number";
    case ColumnType::kInteger:
      return "integer";
    case ColumnType::kText:
      return "text";
  }
  return "number";
}

// A table cell of Markdown: a "|" would end the cell, a line end the row.
std::string MarkdownCell(std::string_view text) {
  std::string cell;
  for (const char c : text) {
    if (c == '|') {
      cell += "\\|";
    } else if (c == '\n' || c == '\r') {
      cell += ' ';
    } else {
      cell += c;
    }
  }
  return cell.empty() ? "" : cell;
}

std::string ValueLabelsText(const Column& column) {
  std::string text;
  for (const ValueLabel& value : column.value_labels) {
    if (!text.empty()) text += "; ";
    text += value.value + " = " + value.label;
  }
  return text;
}

}  // namespace

std::string CodebookText(std::string_view title, const Provenance& provenance,
                         std::span<const CodebookFile> files) {
  std::string text = "# " + std::string(title) + "\n\n## Provenance\n\n";
  for (const auto& [name, value] : provenance) {
    text += "- " + name + ": " + (value.empty() ? "(none)" : value) + "\n";
  }
  for (const CodebookFile& file : files) {
    text += "\n## " + file.name + "\n\n" + file.description +
            " Format: " + std::string(FormatName(file.format)) + "; " +
            std::to_string(file.columns.size()) + " columns; NA is written as " +
            (file.format == Format::kCsv     ? std::string("the text NA (an empty field in the "
                                                               "results tables)")
             : file.format == Format::kJsonl ? std::string("null")
                                             : std::string("the system-missing value")) +
            ".\n\n| column | type | unit | definition | NA when | values |\n"
            "|---|---|---|---|---|---|\n";
    for (const Column& column : file.columns) {
      text += "| " + MarkdownCell(column.name) + " | " + std::string(TypeName(column.type)) +
              " | " + MarkdownCell(column.unit) + " | " +
              MarkdownCell(column.definition.empty() ? column.label : column.definition) + " | " +
              MarkdownCell(column.na_rule.empty() ? "never" : column.na_rule) + " | " +
              MarkdownCell(ValueLabelsText(column)) + " |\n";
    }
  }
  return text;
}

std::string RunTime() {
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != 0) {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (*end == 0 && seconds >= 0) now = static_cast<std::time_t>(seconds);
  }
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text.data();
}

}  // namespace gavrol::exporting
