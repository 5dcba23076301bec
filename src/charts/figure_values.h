// The values a study's pictures are drawn from (a week's BAC profile, a
// Form 90 calendar, a measure's distribution over the clients), apart from
// the drawing: the scorers fill them in without seeing the drawing library,
// which gavrol-batch loads only for a run that draws.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace gavrol::charts {

struct Box {
  double x = 0, y = 0, width = 0, height = 0;
};

// The week's blood alcohol, hour by hour.
struct WeekProfile {
  std::string title;
  std::vector<double> bac;  // mg%, at week hours 0, 1, 2, ...
  // A band round the curve (a model's low and high estimates), as long as
  // `bac`; empty for none.
  std::vector<double> low, high;
  std::string band_label;
  std::vector<double> drink_hours;       // week hours of the drinks
  std::array<std::string, 7> day_names;  // of the week's days, first to last
  double max_bac = 0;
  double max_hour = 0;
  std::string max_text;  // "Weekly maximum: 93 mg% (Saturday 10:49 pm)"
};

// A calendar of daily drinks.
struct CalendarDay {
  std::optional<double> drinks;  // none: a missing day
  bool heavy = false;
};

struct Calendar {
  std::string title;
  std::string unit;       // what the drinks count, for the legend
  int first_weekday = 0;  // of days[0]: 0 Monday ... 6 Sunday
  std::vector<CalendarDay> days;
  std::vector<std::string> week_labels;  // one per row: the date of its first cell in use
  // The heaviest 90-day window, as indices into `days`; -1 for none.
  int window_first = -1;
  int window_days = 0;
};

// The distribution of one per-cent measure over the study's clients.
struct Distribution {
  std::string title;
  std::vector<std::optional<double>> values;  // per cent; none: NA
};

// The paper a report is printed on.
enum class Paper { kA4, kLetter };

}  // namespace gavrol::charts
