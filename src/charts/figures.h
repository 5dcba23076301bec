// The pictures of a study's results, drawn with cairo: the week's hourly
// BAC profile, the Form 90 calendar as a heat map, the study's distributions
// and the client report page. Values in, drawing on a cairo context out; the
// same drawing code makes the SVG, the PNG and the PDF (see surfaces.h).
// Each layout is a function of its own, so that a test can hold what was
// drawn against the values it was drawn from.
#pragma once

#include <cairo.h>

#include "charts/figure_values.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace gavrol::charts {

// The colours a test looks for: the curve, a heavy day's mark, the 90-day
// window and the reference lines, as 0-255 RGB.
struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb kCurveColour{0, 68, 136};
inline constexpr Rgb kReferenceColour{200, 30, 30};
inline constexpr Rgb kHeavyMarkColour{0, 0, 0};
inline constexpr Rgb kWindowColour{0, 90, 200};
inline constexpr Rgb kDrinkColour{220, 110, 0};

// The plot area and the scales of a profile drawn into `area`.
struct ProfileLayout {
  Box plot;
  double hours = 168;
  double y_max = 100;  // mg% at the top of the plot
  double y_step = 20;
  double X(double hour) const { return plot.x + plot.width * hour / hours; }
  double Y(double bac) const { return plot.y + plot.height * (1 - bac / y_max); }
};

ProfileLayout LayOutProfile(const WeekProfile& profile, Box area);
void DrawProfile(cairo_t* cr, const WeekProfile& profile, Box area);

struct CalendarLayout {
  Box grid;
  double cell = 10;
  int rows = 0;
  int first_weekday = 0;
  double max_drinks = 1;  // the darkest shade
  // The square of day `index`.
  Box Cell(int index) const;
};

CalendarLayout LayOutCalendar(const Calendar& calendar, Box area);
void DrawCalendar(cairo_t* cr, const Calendar& calendar, Box area);
// The shade of `drinks` on a scale whose darkest shade is `max_drinks`.
Rgb HeatShade(double drinks, double max_drinks);

void DrawDistributions(cairo_t* cr, const std::string& title,
                       std::span<const Distribution> distributions, Box area);
// The client counts of the ten bins 0-10, 10-20, ..., 90-100 (100 in the
// last), and the number of NA values.
std::pair<std::array<int, 10>, int> Bins(const std::vector<std::optional<double>>& values);

// A report page: a heading, a table of figures (a header row, then rows of
// a label and values), and the pictures below, each drawn into a 1200-unit
// wide box scaled to the page.
struct ReportPicture {
  double aspect = 0.5;  // height over width, at most
  std::function<void(cairo_t*, Box)> draw;
};

struct ReportPage {
  std::string heading;
  std::string subheading;
  std::vector<std::string> table_header;
  std::vector<std::vector<std::string>> table_rows;
  std::vector<ReportPicture> pictures;
  std::string footer;
};

void DrawReportPage(cairo_t* cr, const ReportPage& page, double width, double height);

}  // namespace gavrol::charts
