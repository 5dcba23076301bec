#include "charts/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace gavrol::charts {
namespace {

// One font, which Debian ships in fonts-dejavu-core: the same glyphs on
// every machine that builds the pictures.
constexpr const char* kFont = "DejaVu Sans";

void Colour(cairo_t* cr, Rgb c, double alpha = 1) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

void Grey(cairo_t* cr, double level) { cairo_set_source_rgb(cr, level, level, level); }

void Font(cairo_t* cr, double size, bool bold = false) {
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

enum class Align { kLeft, kCentre, kRight };

// The text with every byte that is not part of well-formed UTF-8 (a name in
// some other character set) shown as "?": cairo refuses such text, and the
// whole picture with it.
std::string WellFormed(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xE  ? 3
                    : (c >> 3) == 0x1E ? 4
                                       : 0;
    bool ok = n > 0 && i + n <= text.size() && !(n == 1 && c == 0);
    for (std::size_t k = 1; ok && k < n; ++k) {
      ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (ok && n == 2) ok = c >= 0xC2;  // no over-long forms
    if (ok && n == 3) {
      const auto c1 = static_cast<unsigned char>(text[i + 1]);
      ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);  // nor surrogates
    }
    if (ok && n == 4) {
      const auto c1 = static_cast<unsigned char>(text[i + 1]);
      ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90) && c <= 0xF4;
    }
    if (ok) {
      out.append(text, i, n);
      i += n;
    } else {
      out += '?';
      ++i;
    }
  }
  return out;
}

// `text` with its baseline at y.
void Text(cairo_t* cr, const std::string& raw, double x, double y, Align align = Align::kLeft) {
  const std::string text = WellFormed(raw);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  if (align == Align::kCentre) x -= extents.x_advance / 2;
  if (align == Align::kRight) x -= extents.x_advance;
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
  cairo_new_path(cr);
}

// A picture's title, in bold, with its first baseline at y and within
// `width`: on one line where it fits, as nearly every title does; else
// broken after its ": " onto two lines, each made smaller only as far as it
// must be, so that a long client ID or visit never pushes the period's
// dates off the picture.
void Title(cairo_t* cr, const std::string& raw, double x, double y, double width) {
  constexpr double kSize = 16;
  const auto advance = [cr](const std::string& line) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, WellFormed(line).c_str(), &extents);
    return extents.x_advance;
  };
  Font(cr, kSize, true);
  if (advance(raw) <= width) {
    Text(cr, raw, x, y);
    return;
  }
  const std::size_t colon = raw.find(": ");
  const std::vector<std::string> lines =
      colon == std::string::npos
          ? std::vector<std::string>{raw}
          : std::vector<std::string>{raw.substr(0, colon + 1), raw.substr(colon + 2)};
  if (lines.size() == 2) y -= 6;  // clear of what stands below the title
  for (const std::string& line : lines) {
    Font(cr, kSize, true);
    const double wide = advance(line);
    if (wide > width) Font(cr, std::max(6.0, 0.99 * kSize * width / wide), true);
    Text(cr, line, x, y);
    y += kSize + 2;
  }
}

// Text turned a quarter left, centred on (x, y): a vertical axis title.
void VerticalText(cairo_t* cr, const std::string& text, double x, double y) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, -M_PI / 2);
  Text(cr, text, 0, 0, Align::kCentre);
  cairo_restore(cr);
}

void Line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A step of 1, 2 or 5 times a power of ten giving about `ticks` ticks.
double NiceStep(double range, int ticks) {
  const double raw = range / ticks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

void Background(cairo_t* cr, Box area) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, area.x, area.y, area.width, area.height);
  cairo_fill(cr);
}

// A drink's mark: a small triangle pointing up at the time axis.
void DrinkMark(cairo_t* cr, double x, double y, double size) {
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x - size / 2, y + size);
  cairo_line_to(cr, x + size / 2, y + size);
  cairo_close_path(cr);
  cairo_fill(cr);
}

}  // namespace

ProfileLayout LayOutProfile(const WeekProfile& profile, Box area) {
  ProfileLayout layout;
  const double left = 70, right = 30, top = 56, bottom = 78;
  layout.plot = {area.x + left, area.y + top, area.width - left - right,
                 area.height - top - bottom};
  layout.hours = std::max<double>(168, static_cast<double>(profile.bac.size()) - 1);
  double highest = 100;  // both reference lines always in view
  for (const double v : profile.bac) highest = std::max(highest, v);
  for (const double v : profile.high) highest = std::max(highest, v);
  layout.y_step = NiceStep(highest, 6);
  layout.y_max = std::ceil(highest * 1.05 / layout.y_step) * layout.y_step;
  return layout;
}

void DrawProfile(cairo_t* cr, const WeekProfile& profile, Box area) {
  const ProfileLayout layout = LayOutProfile(profile, area);
  const Box& plot = layout.plot;
  cairo_save(cr);
  Background(cr, area);

  Grey(cr, 0);
  Font(cr, 16, true);
  Text(cr, profile.title, area.x + 20, area.y + 26);

  // Days: a shaded band every other day, a line at each midnight, the
  // day's name under its middle.
  for (int day = 0; day < 7; ++day) {
    const double x0 = layout.X(24.0 * day), x1 = layout.X(24.0 * (day + 1));
    if (day % 2 == 1) {
      cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
      cairo_rectangle(cr, x0, plot.y, x1 - x0, plot.height);
      cairo_fill(cr);
    }
    Grey(cr, 0);
    Font(cr, 12);
    Text(cr, profile.day_names[static_cast<std::size_t>(day)], (x0 + x1) / 2,
         plot.y + plot.height + 34, Align::kCentre);
  }
  // Hour ticks every 6 hours, labelled at noon and midnight.
  cairo_set_line_width(cr, 1);
  Font(cr, 11);
  for (int hour = 0; hour <= 168; hour += 6) {
    const double x = layout.X(hour);
    Grey(cr, 0);
    Line(cr, x, plot.y + plot.height, x, plot.y + plot.height + (hour % 24 == 0 ? 8 : 4));
    if (hour % 12 == 0 && hour < 168) {
      Text(cr, hour % 24 == 0 ? "0h" : "12h", x, plot.y + plot.height + 19, Align::kCentre);
    }
  }
  // Value grid and axis labels.
  for (double v = 0; v <= layout.y_max + 1e-9; v += layout.y_step) {
    const double y = layout.Y(v);
    Grey(cr, 0.85);
    Line(cr, plot.x, y, plot.x + plot.width, y);
    Grey(cr, 0);
    Text(cr, Number(v), plot.x - 8, y + 4, Align::kRight);
  }
  Font(cr, 12);
  VerticalText(cr, "BAC (mg%)", area.x + 18, plot.y + plot.height / 2);
  Text(cr, "Day of the week (hours from each day's 12:00 am)", plot.x + plot.width / 2,
       plot.y + plot.height + 58, Align::kCentre);

  // The reference lines, labelled at the right end.
  for (const double reference : {50.0, 80.0}) {
    const double y = layout.Y(reference);
    Colour(cr, kReferenceColour);
    cairo_set_line_width(cr, 1.5);
    const double dash[] = {6, 4};
    cairo_set_dash(cr, dash, 2, 0);
    Line(cr, plot.x, y, plot.x + plot.width, y);
    cairo_set_dash(cr, nullptr, 0, 0);
    Font(cr, 11);
    Text(cr, Number(reference) + " mg%", plot.x + plot.width - 4, y - 4, Align::kRight);
  }

  // The band, under the curve.
  if (!profile.low.empty() && profile.low.size() == profile.high.size()) {
    Colour(cr, kCurveColour, 0.18);
    for (std::size_t h = 0; h < profile.high.size(); ++h) {
      const double x = layout.X(static_cast<double>(h)), y = layout.Y(profile.high[h]);
      if (h == 0) {
        cairo_move_to(cr, x, y);
      } else {
        cairo_line_to(cr, x, y);
      }
    }
    for (std::size_t h = profile.low.size(); h-- > 0;) {
      cairo_line_to(cr, layout.X(static_cast<double>(h)), layout.Y(profile.low[h]));
    }
    cairo_close_path(cr);
    cairo_fill(cr);
  }

  // The curve: one point an hour, in device units (no transformation), so
  // the file's path holds the drawn points themselves.
  Colour(cr, kCurveColour);
  cairo_set_line_width(cr, 2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (std::size_t h = 0; h < profile.bac.size(); ++h) {
    const double x = layout.X(static_cast<double>(h)), y = layout.Y(profile.bac[h]);
    if (h == 0) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  cairo_stroke(cr);

  // The drinks, on the time axis.
  Colour(cr, kDrinkColour);
  for (const double hour : profile.drink_hours) {
    if (hour >= 0 && hour <= layout.hours) {
      DrinkMark(cr, layout.X(hour), plot.y + plot.height - 11, 11);
    }
  }

  // The weekly maximum, marked and named.
  if (profile.max_bac > 0) {
    const double x = layout.X(profile.max_hour), y = layout.Y(profile.max_bac);
    Grey(cr, 0);
    cairo_arc(cr, x, y, 4, 0, 2 * M_PI);
    cairo_fill(cr);
    Font(cr, 11, true);
    const bool left = x > plot.x + plot.width * 0.6;
    Text(cr, profile.max_text, left ? x - 8 : x + 8, std::max(y - 8, plot.y + 12),
         left ? Align::kRight : Align::kLeft);
  }
  // Frame.
  Grey(cr, 0);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, plot.x, plot.y, plot.width, plot.height);
  cairo_stroke(cr);

  // Legend, above the plot on the right.
  Font(cr, 11);
  double lx = plot.x + plot.width - 470;
  const double ly = area.y + 40;
  Colour(cr, kCurveColour);
  cairo_set_line_width(cr, 2);
  Line(cr, lx, ly - 4, lx + 24, ly - 4);
  Grey(cr, 0);
  Text(cr, "BAC at each hour", lx + 30, ly);
  lx += 140;
  Colour(cr, kDrinkColour);
  DrinkMark(cr, lx + 8, ly - 11, 11);
  Grey(cr, 0);
  Text(cr, "a drink", lx + 20, ly);
  lx += 80;
  Colour(cr, kReferenceColour);
  cairo_set_line_width(cr, 1.5);
  const double dash[] = {6, 4};
  cairo_set_dash(cr, dash, 2, 0);
  Line(cr, lx, ly - 4, lx + 24, ly - 4);
  cairo_set_dash(cr, nullptr, 0, 0);
  Grey(cr, 0);
  Text(cr, "reference levels", lx + 30, ly);
  if (!profile.low.empty()) {
    lx += 130;
    Colour(cr, kCurveColour, 0.18);
    cairo_rectangle(cr, lx, ly - 10, 24, 10);
    cairo_fill(cr);
    Grey(cr, 0);
    Text(cr, profile.band_label, lx + 30, ly);
  }
  cairo_restore(cr);
}

Box CalendarLayout::Cell(int index) const {
  const int slot = index + first_weekday;
  return {grid.x + (slot % 7) * cell, grid.y + (slot / 7) * cell, cell, cell};
}

CalendarLayout LayOutCalendar(const Calendar& calendar, Box area) {
  CalendarLayout layout;
  layout.first_weekday = calendar.first_weekday;
  const int days = static_cast<int>(calendar.days.size());
  layout.rows = std::max(1, (days + calendar.first_weekday + 6) / 7);
  const double left = 110, top = 70, legend = 230, bottom = 20;
  layout.cell =
      std::min((area.width - left - legend) / 7, (area.height - top - bottom) / layout.rows);
  layout.cell = std::floor(std::max(layout.cell, 4.0));
  layout.grid = {area.x + left, area.y + top, layout.cell * 7, layout.cell * layout.rows};
  double most = 0;
  for (const CalendarDay& day : calendar.days) most = std::max(most, day.drinks.value_or(0));
  layout.max_drinks = most > 0 ? most : 1;
  return layout;
}

Rgb HeatShade(double drinks, double max_drinks) {
  if (drinks <= 0) return {255, 255, 255};
  // From a pale yellow to a dark red, by the share of the heaviest day.
  const double t = std::clamp(drinks / max_drinks, 0.0, 1.0);
  const Rgb light{255, 230, 160}, dark{150, 0, 20};
  const auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
  return {mix(light.r, dark.r), mix(light.g, dark.g), mix(light.b, dark.b)};
}

void DrawCalendar(cairo_t* cr, const Calendar& calendar, Box area) {
  const CalendarLayout layout = LayOutCalendar(calendar, area);
  const double c = layout.cell;
  cairo_save(cr);
  Background(cr, area);
  Grey(cr, 0);
  Title(cr, calendar.title, area.x + 20, area.y + 26, area.width - 40);

  static const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  Font(cr, std::min(12.0, c * 0.45));
  for (int d = 0; d < 7; ++d) {
    Text(cr, kDays[d], layout.grid.x + (d + 0.5) * c, layout.grid.y - 8, Align::kCentre);
  }
  Font(cr, std::min(11.0, c * 0.45));
  for (int row = 0; row < layout.rows && row < static_cast<int>(calendar.week_labels.size());
       ++row) {
    Text(cr, calendar.week_labels[static_cast<std::size_t>(row)], layout.grid.x - 8,
         layout.grid.y + (row + 0.5) * c + 4, Align::kRight);
  }
  Font(cr, 12);
  VerticalText(cr, "Week (date of its first day)", area.x + 16,
               layout.grid.y + layout.grid.height / 2);

  for (int i = 0; i < static_cast<int>(calendar.days.size()); ++i) {
    const CalendarDay& day = calendar.days[static_cast<std::size_t>(i)];
    const Box b = layout.Cell(i);
    if (day.drinks) {
      Colour(cr, HeatShade(*day.drinks, layout.max_drinks));
      cairo_rectangle(cr, b.x, b.y, b.width, b.height);
      cairo_fill(cr);
    } else {
      // A missing day: hatched, never a shade a number could have.
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_rectangle(cr, b.x, b.y, b.width, b.height);
      cairo_fill_preserve(cr);
      cairo_save(cr);
      cairo_clip(cr);
      Grey(cr, 0.45);
      cairo_set_line_width(cr, 1);
      for (double k = -b.width; k < b.width; k += b.width / 4) {
        Line(cr, b.x + k, b.y + b.height, b.x + k + b.height, b.y);
      }
      cairo_restore(cr);
    }
    if (day.heavy) {
      // A black dot ringed in white: visible on the darkest shade.
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_arc(cr, b.x + c / 2, b.y + c / 2, c * 0.2 + 1.5, 0, 2 * M_PI);
      cairo_fill(cr);
      Colour(cr, kHeavyMarkColour);
      cairo_arc(cr, b.x + c / 2, b.y + c / 2, c * 0.2, 0, 2 * M_PI);
      cairo_fill(cr);
    }
    Grey(cr, 0.75);
    cairo_set_line_width(cr, 0.5);
    cairo_rectangle(cr, b.x, b.y, b.width, b.height);
    cairo_stroke(cr);
  }

  // The window: the outline of its cells, the edges each shares with a
  // cell outside it.
  if (calendar.window_first >= 0 && calendar.window_days > 0) {
    const int first = calendar.window_first, last = first + calendar.window_days - 1;
    const auto inside = [&](int slot) {
      const int i = slot - layout.first_weekday;
      return i >= first && i <= last;
    };
    Colour(cr, kWindowColour);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    for (int i = first; i <= last; ++i) {
      const Box b = layout.Cell(i);
      const int slot = i + layout.first_weekday;
      if (slot % 7 == 0 || !inside(slot - 1)) Line(cr, b.x, b.y, b.x, b.y + c);
      if (slot % 7 == 6 || !inside(slot + 1)) Line(cr, b.x + c, b.y, b.x + c, b.y + c);
      if (!inside(slot - 7)) Line(cr, b.x, b.y, b.x + c, b.y);
      if (!inside(slot + 7)) Line(cr, b.x, b.y + c, b.x + c, b.y + c);
    }
  }

  // Legend: the shade scale, then the marks.
  const double lx = layout.grid.x + layout.grid.width + 30;
  double ly = layout.grid.y + 10;
  Grey(cr, 0);
  Font(cr, 12, true);
  Text(cr, calendar.unit, lx, ly);
  Font(cr, 11);
  for (int step = 0; step <= 4; ++step) {
    const double value = layout.max_drinks * step / 4;
    ly += 22;
    Colour(cr, HeatShade(value, layout.max_drinks));
    cairo_rectangle(cr, lx, ly - 12, 16, 16);
    cairo_fill_preserve(cr);
    Grey(cr, 0.6);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
    Grey(cr, 0);
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    Text(cr, text, lx + 24, ly);
  }
  ly += 30;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, lx, ly - 12, 16, 16);
  cairo_fill_preserve(cr);
  cairo_save(cr);
  cairo_clip_preserve(cr);
  Grey(cr, 0.45);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  for (double k = -16; k < 16; k += 4) Line(cr, lx + k, ly + 4, lx + k + 16, ly - 12);
  cairo_restore(cr);
  Grey(cr, 0);
  Text(cr, "missing day", lx + 24, ly);
  ly += 24;
  Colour(cr, kHeavyMarkColour);
  cairo_arc(cr, lx + 8, ly - 4, 4, 0, 2 * M_PI);
  cairo_fill(cr);
  Text(cr, "heavy drinking day", lx + 24, ly);
  ly += 24;
  Colour(cr, kWindowColour);
  cairo_set_line_width(cr, 3);
  cairo_rectangle(cr, lx, ly - 12, 16, 16);
  cairo_stroke(cr);
  Grey(cr, 0);
  Text(cr, "heaviest 90-day window", lx + 24, ly);
  cairo_restore(cr);
}

std::pair<std::array<int, 10>, int> Bins(const std::vector<std::optional<double>>& values) {
  std::array<int, 10> bins{};
  int na = 0;
  for (const auto& value : values) {
    if (!value || !std::isfinite(*value)) {
      ++na;
      continue;
    }
    const int bin = std::clamp(static_cast<int>(std::floor(*value / 10)), 0, 9);
    ++bins[static_cast<std::size_t>(bin)];
  }
  return {bins, na};
}

void DrawDistributions(cairo_t* cr, const std::string& title,
                       std::span<const Distribution> distributions, Box area) {
  cairo_save(cr);
  Background(cr, area);
  Grey(cr, 0);
  Font(cr, 16, true);
  Text(cr, title, area.x + 20, area.y + 26);
  const double panels = static_cast<double>(std::max<std::size_t>(1, distributions.size()));
  const double panel_width = area.width / panels;
  for (std::size_t p = 0; p < distributions.size(); ++p) {
    const Distribution& d = distributions[p];
    const auto [bins, na] = Bins(d.values);
    const Box plot{area.x + static_cast<double>(p) * panel_width + 70, area.y + 80,
                   panel_width - 100, area.height - 150};
    int most = 1;
    for (const int n : bins) most = std::max(most, n);
    const double step = std::max(1.0, NiceStep(most, 5));
    const double top = std::ceil(most / step) * step;
    Font(cr, 13, true);
    Grey(cr, 0);
    Text(cr, d.title, plot.x + plot.width / 2, plot.y - 22, Align::kCentre);
    Font(cr, 10);
    for (double v = 0; v <= top + 1e-9; v += step) {
      const double y = plot.y + plot.height * (1 - v / top);
      Grey(cr, 0.85);
      cairo_set_line_width(cr, 1);
      Line(cr, plot.x, y, plot.x + plot.width, y);
      Grey(cr, 0);
      Text(cr, Number(v), plot.x - 6, y + 4, Align::kRight);
    }
    const double bar = plot.width / 10;
    for (int b = 0; b < 10; ++b) {
      const double h = plot.height * bins[static_cast<std::size_t>(b)] / top;
      Colour(cr, kCurveColour);
      cairo_rectangle(cr, plot.x + b * bar + 1, plot.y + plot.height - h, bar - 2, h);
      cairo_fill(cr);
      Grey(cr, 0);
      Text(cr, Number(b * 10), plot.x + b * bar, plot.y + plot.height + 16, Align::kCentre);
    }
    Text(cr, "100", plot.x + plot.width, plot.y + plot.height + 16, Align::kCentre);
    Grey(cr, 0);
    cairo_rectangle(cr, plot.x, plot.y, plot.width, plot.height);
    cairo_stroke(cr);
    Font(cr, 12);
    Text(cr, "per cent of the known days", plot.x + plot.width / 2, plot.y + plot.height + 38,
         Align::kCentre);
    VerticalText(cr, "clients", plot.x - 44, plot.y + plot.height / 2);
    Font(cr, 11);
    Text(cr,
         "n = " + std::to_string(d.values.size() - static_cast<std::size_t>(na)) + " clients" +
             (na > 0 ? ", " + std::to_string(na) + " NA (not drawn)" : ""),
         plot.x + plot.width / 2, plot.y + plot.height + 58, Align::kCentre);
  }
  cairo_restore(cr);
}

void DrawReportPage(cairo_t* cr, const ReportPage& page, double width, double height) {
  const double margin = 48;
  cairo_save(cr);
  Background(cr, {0, 0, width, height});
  Grey(cr, 0);
  Font(cr, 18, true);
  Text(cr, page.heading, margin, margin + 10);
  Font(cr, 10);
  Text(cr, page.subheading, margin, margin + 30);
  double y = margin + 50;
  // The figures: the label on the left, each value right-aligned in a
  // column of its own, ruled every line.
  const double row = 14;
  const double label_width = (width - 2 * margin) * 0.55;
  const std::size_t values = page.table_header.empty() ? 1 : page.table_header.size() - 1;
  const double value_width = (width - 2 * margin - label_width) / static_cast<double>(values);
  const auto table_row = [&](const std::vector<std::string>& cells, bool bold) {
    Font(cr, 9, bold);
    Grey(cr, 0);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i == 0) {
        Text(cr, cells[i], margin + 2, y + 10);
      } else {
        Text(cr, cells[i], margin + label_width + static_cast<double>(i) * value_width - 4, y + 10,
             Align::kRight);
      }
    }
    Grey(cr, 0.8);
    cairo_set_line_width(cr, 0.5);
    Line(cr, margin, y + row - 1, width - margin, y + row - 1);
    y += row;
  };
  if (!page.table_header.empty()) table_row(page.table_header, true);
  for (const auto& cells : page.table_rows) table_row(cells, false);
  y += 16;
  const double footer = 30;
  const double room = height - margin - footer - y;
  const double each = page.pictures.empty() ? 0 : room / static_cast<double>(page.pictures.size());
  for (const auto& picture : page.pictures) {
    // Each picture the page's width, as tall as its shape asks and the
    // page allows.
    const double w = width - 2 * margin;
    const double h = std::min(each - 10, w * picture.aspect);
    const double scale = w / 1200;
    cairo_save(cr);
    cairo_translate(cr, margin, y);
    cairo_scale(cr, scale, scale);
    picture.draw(cr, {0, 0, 1200, h / scale});
    cairo_restore(cr);
    y += h + 10;
  }
  Grey(cr, 0.3);
  Font(cr, 8);
  Text(cr, page.footer, margin, height - margin + 10);
  cairo_restore(cr);
}

}  // namespace gavrol::charts
