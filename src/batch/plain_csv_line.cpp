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
  if (std::memchr(line.data(), '"', line.size()) != nullptr ||
      std::memchr(line.data(), '\r', line.size()) != nullptr) {
    return false;
  }
  std::size_t n = 0;
  const char* const end = line.data() + line.size();
  const char* start = line.data();
  for (;;) {
    const char* stop = start;
    while (stop != end && *stop != ',') ++stop;
    const char* first = start;
    const char* last = stop;
    while (first != last && IsBlank(*first)) ++first;
    while (last != first && IsBlank(last[-1])) --last;
    const auto length = static_cast<std::size_t>(last - first);
    if (n < fields.size()) {
      fields[n].assign(first, length);
    } else {
      fields.emplace_back(first, length);
    }
    ++n;
    if (stop == end) break;
    start = stop + 1;
  }
  count = n;
  return true;
}

}  // namespace gavrol::batch
