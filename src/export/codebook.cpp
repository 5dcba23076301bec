#include "export/codebook.h"

#include <openssl/evp.h>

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

std::string FileSha256(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string() + " for its SHA-256");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 is not available");
  }
  std::array<char, 1 << 16> buffer{};
  while (in) {
    in.read(buffer.data(), buffer.size());
    if (in.gcount() > 0) {
      EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
  }
  if (in.bad()) throw std::runtime_error("cannot read " + path.string() + " for its SHA-256");
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest.data(), &length);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    std::array<char, 3> pair{};
    std::snprintf(pair.data(), pair.size(), "%02x", digest[i]);
    hex += pair.data();
  }
  return hex;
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
