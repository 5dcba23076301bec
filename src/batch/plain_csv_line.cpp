#include "batch/plain_csv_line.h"

#include <cstring>

namespace gavrol::batch {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool SplitPlainLine(std::string_view line, std::vector<std::string>& fields, std::size_t& count) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  // A quote needs the parser's rules; a carriage return inside the line
  // would end a row there.
  if (line.find_first_of("\"\r") != std::string_view::npos) return false;
  std::size_t n = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
    std::size_t first = start;
    std::size_t last = end;
    while (first < last && IsBlank(line[first])) ++first;
    while (last > first && IsBlank(line[last - 1])) --last;
    if (n < fields.size()) {
      fields[n].assign(line.data() + first, last - first);
    } else {
      fields.emplace_back(line.data() + first, last - first);
    }
    ++n;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  count = n;
  return true;
}

}  // namespace gavrol::batch
