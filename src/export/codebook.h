// The codebook written beside every analysis file: what each column holds
// (type, unit, definition, NA rule, value labels) and how the file was made
// (program version, definitions and constants, options, the input file and
// its SHA-256, the time), so that a file found years later still says what
// it is.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "export/table.h"

namespace gavrol::exporting {

using Provenance = std::vector<std::pair<std::string, std::string>>;

struct CodebookFile {
  std::string name;         // the file as the run named it
  std::string description;  // "one row per client", ...
  Format format = Format::kCsv;
  std::span<const Column> columns;
};

// Markdown: the provenance, then for each file a table of its columns.
std::string CodebookText(std::string_view title, const Provenance& provenance,
                         std::span<const CodebookFile> files);

// The SHA-256 of a file's bytes, in lower-case hex. Throws
// std::runtime_error when the file cannot be read. In the library
// gavrol_export_digest, which links libcrypto.
std::string FileSha256(const std::filesystem::path& path);

// The time of the run, UTC, ISO 8601 to the second; SOURCE_DATE_EPOCH (the
// reproducible-builds convention) stands in for the clock when it is set,
// so that a rerun can be compared byte for byte.
std::string RunTime();

}  // namespace gavrol::exporting
