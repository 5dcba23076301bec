#include "form90/form90_screen.h"

#include <optional>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "form90/calendar.h"
#include "form90/date_entry.h"
#include "form90/drink_entry.h"
#include "form90/record_output.h"
#include "form90/summary_report.h"
#include "form90/summary_stats.h"
#include "ui/primitives.h"

namespace gavrol {
namespace {

const std::vector<std::string> kMenuItems = {
    "Name                   :", "Client ID              :", "Begin date (mm-dd-yyyy):",
    "Final date (mm-dd-yyyy):", "Input drink data        ", "Output summary          ",
    "ASCII file out          ", "Exit                    ",
};
constexpr const char* kMenuTitle = "         Form 90        ";

// The day the screen starts from, and the one a typed text that is no
// calendar date leaves: "Tuesday January 1, 1901" cannot pass for a date of
// an assessment.
constexpr std::int32_t kFirstDay = 1;

void ShowDates(Program& program, const Form90Data& data) {
  WriteAt(program, 7, 37, FormatDate(data.begin_day, true));
  WriteAt(program, 8, 37, FormatDate(data.final_day, true));
}

// Replaces `value` with a non-empty entry and shows it padded to `shown`.
void EnterText(Program& program, int row, int width, int shown, std::string& value) {
  std::string text = FieldInput(program, row, 37, width);
  if (!text.empty()) value = text;
  WriteAt(program, row, 37, StringMask(value, shown));
}

void EnterDate(Program& program, int row, std::int32_t& day) {
  WriteAt(program, row, 37, std::string(34, ' '));
  std::string text = FieldInput(program, row, 37, 11);
  // A text that is no date keeps the date as it was, after saying so.
  if (!text.empty()) day = EnteredDate(program, text).value_or(day);
  WriteAt(program, row, 37, FormatDate(day, true));
}

bool PeriodIsValid(const Form90Data& data) {
  const std::int64_t days = static_cast<std::int64_t>(data.final_day) - data.begin_day;
  return days >= kShortestPeriod && days <= kLongestPeriod;
}

void OutputSummary(Program& program, Form90Data& data) {
  DrawBox(program, 15, 15, 3, 30);
  WriteAt(program, 16, 23, "Message:");
  WriteAt(program, 17, 17, "Maximizing 90-day window    ");
  SummarizePeriod(data, [&] { WriteAt(program, 17, 17, "Computing summary statistics"); });
  data.summarised = Form90Summarised{data.client_id, data.begin_day, data.final_day, data.daily_secs};
  program.console.Clear();
  SummaryReport(program, data);
}

// What changed since the last Output summary, as the screen names it; empty
// when nothing did, or when there was none (the record then carries its
// zeros, as it always has).
std::string ChangedSinceSummary(const Form90Data& data) {
  if (!data.summarised) return {};
  const Form90Summarised& s = *data.summarised;
  std::string changed;
  auto add = [&](const char* what) { changed += changed.empty() ? what : std::string(", ") + what; };
  if (s.client_id != data.client_id) add("the ID");
  if (s.begin_day != data.begin_day || s.final_day != data.final_day) add("the dates");
  if (s.daily_secs != data.daily_secs) add("the days");
  return changed;
}

// A record must not pass off the statistics of other data as its own: when
// the data changed since the summary, the user is told and decides.
bool RecordMayBeWritten(Program& program, const Form90Data& data) {
  const std::string changed = ChangedSinceSummary(data);
  if (changed.empty()) return true;
  program.console.Beep();
  WriteAt(program, 15, 10, "Changed since the last Output summary: " + changed + ".");
  WriteAt(program, 16, 10, "The record would carry the statistics of the earlier data.");
  WriteAt(program, 17, 10, "Write it anyway (Y/N)?");
  const std::string answer = FieldInput(program, 17, 33, 1);
  for (int row = 15; row <= 17; ++row) WriteAt(program, row, 1, std::string(80, ' '));
  return answer == "Y" || answer == "y";
}

}  // namespace

void Form90Screen(Program& program, Form90Data& data, const SduCalculator& calculate_sdus) {
  if (data.begin_day == 0) data.begin_day = kFirstDay;
  if (data.final_day == 0) data.final_day = kFirstDay;
  int selection = 1;
  program.console.Clear();
  for (;;) {
    WriteAt(program, 5, 37, data.client_name);
    WriteAt(program, 6, 37, data.client_id);
    ShowDates(program, data);
    switch (MenuSelect(program, 4, 10, kMenuItems, kMenuTitle, selection)) {
      case 'N':
        EnterText(program, 5, 25, 26, data.client_name);
        break;
      case 'C':
        EnterText(program, 6, 10, 11, data.client_id);
        break;
      case 'B':
        EnterDate(program, 7, data.begin_day);
        break;
      case 'F':
        EnterDate(program, 8, data.final_day);
        break;
      case 'I':
        if (PeriodIsValid(data)) {
          InputDrinkInfo(program, data, calculate_sdus);
        } else {
          BadDataMessage(program);
        }
        program.console.Clear();
        break;
      case 'O':
        if (PeriodIsValid(data)) {
          OutputSummary(program, data);
        } else {
          BadDataMessage(program);
        }
        program.console.Clear();
        break;
      case 'A':
        if (RecordMayBeWritten(program, data)) WriteForm90Record(program, data);
        program.console.Clear();
        break;
      case 'E':
        return;
      default:
        break;
    }
  }
}

}  // namespace gavrol
