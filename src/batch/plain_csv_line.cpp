#include "batch/plain_csv_line.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace gavrol::batch {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The field from `first` to `last`, without the blanks round it.
std::string_view Trimmed(const char* first, const char* last) {
  while (first != last && IsBlank(*first)) ++first;
  while (last != first && IsBlank(last[-1])) --last;
  return {first, static_cast<std::size_t>(last - first)};
}

constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t Spread(char c) {
  return 0x0101010101010101ULL * static_cast<unsigned char>(c);
}

// 0x80 in each byte of `word` that is `c`, 0 in every other: exact, since
// no carry crosses from one byte into the next.
std::uint64_t BytesEqual(std::uint64_t word, std::uint64_t c) {
  const std::uint64_t x = word ^ c;
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The eight bytes of `data` from `at`; those past `size` read as 0, which is
// none of the bytes looked for.
std::uint64_t WordAt(const char* data, std::size_t at, std::size_t size) {
  std::uint64_t word = 0;
  if (size - at >= 8) {
    std::memcpy(&word, data + at, 8);  // a constant size: one load
  } else {
    std::memcpy(&word, data + at, size - at);
  }
  return word;
}

// The scalar split, for the machines whose words do not hold the first byte
// lowest.
bool SplitByBytes(std::string_view line, std::vector<std::string_view>& fields) {
  const char* const end = line.data() + line.size();
  const char* start = line.data();
  for (;;) {
    const char* stop = start;
    for (; stop != end && *stop != ','; ++stop) {
      if (*stop == '"' || *stop == '\r') return false;
    }
    fields.push_back(Trimmed(start, stop));
    if (stop == end) return true;
    start = stop + 1;
  }
}

}  // namespace

bool SplitPlainLine(std::string_view line, std::vector<std::string_view>& fields) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  fields.clear();
  if constexpr (std::endian::native != std::endian::little) {
    return SplitByBytes(line, fields);
  } else {
    // Eight bytes at a time: the commas, quotes and carriage returns of a
    // word are found together, and the fields cut at each comma in turn. A
    // quote needs the parser's rules and a carriage return inside the line
    // would end a row there; either hands the line to the parser.
    const char* const data = line.data();
    const std::size_t size = line.size();
    std::size_t start = 0;
    for (std::size_t at = 0; at < size; at += 8) {
      const std::uint64_t word = WordAt(data, at, size);
      if ((BytesEqual(word, Spread('"')) | BytesEqual(word, Spread('\r'))) != 0) return false;
      for (std::uint64_t commas = BytesEqual(word, Spread(',')); commas != 0;
           commas &= commas - 1) {
        const std::size_t comma = at + static_cast<std::size_t>(std::countr_zero(commas)) / 8;
        fields.push_back(Trimmed(data + start, data + comma));
        start = comma + 1;
      }
    }
    fields.push_back(Trimmed(data + start, data + size));
    return true;
  }
}

std::size_t SplitPlainLineAt(std::string_view text, std::vector<std::string_view>& fields) {
  fields.clear();
  if constexpr (std::endian::native != std::endian::little) {
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) return 0;
    return SplitPlainLine(text.substr(0, newline + 1), fields) ? newline + 1 : 0;
  } else {
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t start = 0;
    for (std::size_t at = 0; at < size; at += 8) {
      const std::uint64_t word = WordAt(data, at, size);
      const std::uint64_t newlines = BytesEqual(word, Spread('\n'));
      const std::uint64_t stops = newlines | BytesEqual(word, Spread('\r'));
      // The bytes before the first line end or carriage return of the word
      // are the line's.
      const std::uint64_t before = stops == 0 ? ~std::uint64_t{0} : (stops & -stops) - 1;
      if ((BytesEqual(word, Spread('"')) & before) != 0) return 0;
      for (std::uint64_t commas = BytesEqual(word, Spread(',')) & before; commas != 0;
           commas &= commas - 1) {
        const std::size_t comma = at + static_cast<std::size_t>(std::countr_zero(commas)) / 8;
        fields.push_back(Trimmed(data + start, data + comma));
        start = comma + 1;
      }
      if (stops == 0) continue;
      std::size_t end = at + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
      std::size_t length = end + 1;
      if ((newlines & (stops & -stops)) == 0) {
        // A carriage return: the line's end only as the first half of "\r\n".
        if (end + 1 >= size || data[end + 1] != '\n') return 0;
        length = end + 2;
      }
      fields.push_back(Trimmed(data + start, data + end));
      return length;
    }
    return 0;
  }
}

}  // namespace gavrol::batch
