#include "form90/form90_record.h"

#include <string_view>

#include "core/numbers.h"
#include "form90/calendar.h"

namespace gavrol {
namespace {

constexpr int kValuesPerLine = 12;
constexpr int kDailyValuesWritten = 180;

// The fields of one line, single blanks between them.
std::string Fields(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += ' ';
    line += field;
  }
  return line;
}

std::string Using(float value, std::string_view mask) { return FormatUsing(value, mask); }

// Entries 8, 10 ... 16 and 18, 20 ... 26 for the period (first = 8), or
// 9, 11 ... 27 for the window (first = 9).
std::string RangeFields(const SummaryStats& s, int first) {
  return Fields({Using(s[first], "###.##"), Using(s[first + 2], "###"), Using(s[first + 4], "###"),
                 Using(s[first + 6], "###"), Using(s[first + 8], "###"),
                 Using(s[first + 10], "###.##"), Using(s[first + 12], "###.##"),
                 Using(s[first + 14], "###.##"), Using(s[first + 16], "###.##"),
                 Using(s[first + 18], "###.##")});
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is (with `whole`) or begins (without) a record's first
// line: an 11-character client ID, then dates of eight digits, one blank
// before each.
bool FirstLineLike(std::string_view text, bool whole) {
  constexpr std::string_view kShape = "IIIIIIIIIII dddddddd dddddddd dddddddd dddddddd ";
  if (whole && text.size() < kShape.size()) return false;
  for (std::size_t i = 0; i < text.size() && i < kShape.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') return false;
    if (kShape[i] == ' ' && c != ' ') return false;
    if (kShape[i] == 'd' && !IsDigit(c)) return false;
  }
  return true;
}

// Whether `text` is (or begins) one of the lines of numbers: three blanks,
// then numbers and blanks.
bool NumberLineLike(std::string_view text, bool whole) {
  if (whole && text.size() < 4) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i < 3 ? c != ' ' : !(IsDigit(c) || c == ' ' || c == '.' || c == '-' || c == '%' ||
                               c == '+' || c == 'E' || c == 'D')) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::size_t TornRecordTail(std::string_view end, bool whole_file) {
  // The cut line after the last line end, and the complete lines before it
  // (the offsets of their starts, nearest first), as far back as a cut
  // record and the whole record before it can reach.
  const std::size_t last_end = end.rfind("\r\n");
  const std::size_t cut_start = last_end == std::string_view::npos ? 0 : last_end + 2;
  std::string_view cut = end.substr(cut_start);
  if (!cut.empty() && cut.back() == '\r') cut.remove_suffix(1);  // cut between CR and LF
  constexpr std::size_t kReach = 2 * kForm90RecordLines;
  std::vector<std::size_t> starts;
  bool reached_start = cut_start == 0;  // the first line of `end` is among them
  for (std::size_t line_end = cut_start; line_end >= 2 && starts.size() < kReach;) {
    const std::size_t cr = line_end - 2;
    const std::size_t previous = cr == 0 ? std::string_view::npos : end.rfind("\r\n", cr - 1);
    if (previous == std::string_view::npos && !whole_file) break;  // its start is not in view
    const std::size_t start = previous == std::string_view::npos ? 0 : previous + 2;
    starts.push_back(start);
    line_end = start;
    if (start == 0) reached_start = true;
  }
  auto line_at = [&](std::size_t k) {  // the k-th complete line from the end (from 0)
    const std::size_t stop = k == 0 ? cut_start : starts[k - 1];
    return end.substr(starts[k], stop - starts[k] - 2);
  };
  // Whether complete lines k .. k+17 are a whole record.
  auto whole_record_at = [&](std::size_t k) {
    if (k + kForm90RecordLines > starts.size()) return false;
    if (!FirstLineLike(line_at(k + kForm90RecordLines - 1), true)) return false;
    for (std::size_t i = k; i < k + kForm90RecordLines - 1; ++i) {
      if (!NumberLineLike(line_at(i), true)) return false;
    }
    return true;
  };
  // The cut record's first line is `whole_lines` complete lines before the
  // cut line (0: the cut line itself).
  for (std::size_t whole_lines = 0; whole_lines < kForm90RecordLines && whole_lines <= starts.size();
       ++whole_lines) {
    if (whole_lines == 0 && cut.empty()) continue;
    const bool first_whole = whole_lines > 0;
    if (!FirstLineLike(first_whole ? line_at(whole_lines - 1) : cut, first_whole)) continue;
    bool numbers = !first_whole || cut.empty() || NumberLineLike(cut, false);
    for (std::size_t k = 0; numbers && first_whole && k + 1 < whole_lines; ++k) {
      numbers = NumberLineLike(line_at(k), true);
    }
    if (!numbers) continue;
    const std::size_t begin = first_whole ? starts[whole_lines - 1] : cut_start;
    // At the start of the file (a cut line must then show the blank after
    // the ID, so that a few bytes a user left without a line end are not
    // taken for a record), or right after a whole record.
    if (begin == 0) {
      if (whole_file && reached_start && (first_whole || cut.size() > 11)) return end.size();
    } else if (whole_record_at(whole_lines)) {
      return end.size() - begin;
    }
  }
  return 0;
}

std::string DailyValueText(float value) {
  std::string text = FormatUsing(value, "##.## ");
  if (!text.empty() && text.front() == '%') text.erase(0, 1);
  return text;
}

std::vector<std::string> Form90RecordLines(const Form90Data& data) {
  const SummaryStats& s = data.summary;
  std::string window_first = kNoWindowDate;
  std::string window_after = kNoWindowDate;
  if (data.window_offset != -1) {
    window_first = FormatFileDate(data.begin_day + data.window_offset);
    window_after = FormatFileDate(data.begin_day + data.window_offset + kWindowDays);
  }

  std::vector<std::string> lines;
  lines.push_back(Fields({StringMask(data.client_id, 11), FormatFileDate(data.begin_day),
                          FormatFileDate(data.final_day), window_first, window_after,
                          Using(s[1], "###"), Using(data.peak_bac, "####.##"),
                          Using(s[2], "####.##"), Using(s[4], "###"), Using(s[6], "###")}));
  lines.push_back("   " + Fields({RangeFields(s, 8), Using(s[3], "####.##"), Using(s[5], "###"),
                                  Using(s[7], "###")}));
  lines.push_back("   " + RangeFields(s, 9));

  std::string line = "   ";
  for (int j = 1; j <= kDailyValuesWritten; ++j) {
    line += DailyValueText(data.daily_secs[j]);
    if (j % kValuesPerLine == 0) {
      lines.push_back(line + " ");
      line = "   ";
    }
  }
  return lines;
}

}  // namespace gavrol
