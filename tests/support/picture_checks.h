// Reading back what a picture drew: the vertices of an SVG file's stroked
// paths of one colour, a PNG's pixels, and the pages and text of a PDF (by
// poppler-utils' pdfinfo and pdftotext, when installed).
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "charts/figures.h"

namespace gavrol::charts {
inline std::ostream& operator<<(std::ostream& os, Rgb c) {
  return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}
}  // namespace gavrol::charts

namespace gavrol::testing {

using Point = std::pair<double, double>;

// "rgb(0%,26.666667%,53.333333%)", as cairo's SVG writes a stroke colour.
inline std::string SvgColour(charts::Rgb c) {
  const auto pct = [](int v) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", v * 100.0 / 255.0);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s + "%";
  };
  return "rgb(" + pct(c.r) + "," + pct(c.g) + "," + pct(c.b) + ")";
}

// The vertices of every path stroked in `colour` (moves and lines only).
inline std::vector<std::vector<Point>> StrokedPaths(const std::string& svg, charts::Rgb colour) {
  std::vector<std::vector<Point>> paths;
  const std::string stroke = "stroke:" + SvgColour(colour) + ";";
  const std::regex path_re("<path style=\"([^\"]*)\" d=\"([^\"]*)\"");
  for (std::sregex_iterator it(svg.begin(), svg.end(), path_re), end; it != end; ++it) {
    if ((*it)[1].str().find(stroke) == std::string::npos) continue;
    std::istringstream d((*it)[2].str());
    std::vector<Point> points;
    std::string op;
    while (d >> op) {
      if (op != "M" && op != "L") break;
      double x = 0, y = 0;
      d >> x >> y;
      points.emplace_back(x, y);
    }
    paths.push_back(points);
  }
  return paths;
}

// The distance from p to the segment a-b.
inline double SegmentDistance(Point p, Point a, Point b) {
  const double dx = b.first - a.first, dy = b.second - a.second;
  const double length2 = dx * dx + dy * dy;
  double t = length2 == 0 ? 0 : ((p.first - a.first) * dx + (p.second - a.second) * dy) / length2;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double ex = a.first + t * dx - p.first, ey = a.second + t * dy - p.second;
  return std::sqrt(ex * ex + ey * ey);
}

// The curve's points are the profile's: every vertex drawn is an hour's
// (X(h), Y(bac[h])), and every hour's point lies on the drawn line (cairo
// joins points that lie on one straight segment).
inline ::testing::AssertionResult CurveIsProfile(const std::vector<Point>& drawn,
                                                 const charts::ProfileLayout& layout,
                                                 const std::vector<double>& bac) {
  constexpr double kTolerance = 0.01;  // cairo keeps 1/256 of a unit
  for (const Point& p : drawn) {
    const double hour = (p.first - layout.plot.x) / layout.plot.width * layout.hours;
    const long h = std::lround(hour);
    if (std::abs(hour - static_cast<double>(h)) > 0.01 || h < 0 ||
        h >= static_cast<long>(bac.size())) {
      return ::testing::AssertionFailure() << "a vertex at x " << p.first << " is at no hour";
    }
    const double y = layout.Y(bac[static_cast<std::size_t>(h)]);
    if (std::abs(p.second - y) > kTolerance) {
      return ::testing::AssertionFailure() << "hour " << h << " drawn at y " << p.second
                                           << ", its BAC " << bac[h] << " is at y " << y;
    }
  }
  for (std::size_t h = 0; h < bac.size(); ++h) {
    const Point p{layout.X(static_cast<double>(h)), layout.Y(bac[h])};
    bool on = false;
    for (std::size_t i = 1; i < drawn.size() && !on; ++i) {
      on = SegmentDistance(p, drawn[i - 1], drawn[i]) <= kTolerance;
    }
    if (!on)
      return ::testing::AssertionFailure()
             << "hour " << h << " (" << bac[h] << ") is off the curve";
  }
  return ::testing::AssertionSuccess();
}

// A PNG's pixels.
class Pixels {
 public:
  explicit Pixels(const std::string& png) {
    struct Reader {
      const std::string* bytes;
      std::size_t at = 0;
    } reader{&png};
    surface_ = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
          auto* r = static_cast<Reader*>(closure);
          if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
          r->bytes->copy(reinterpret_cast<char*>(data), length, r->at);
          r->at += length;
          return CAIRO_STATUS_SUCCESS;
        },
        &reader);
  }
  ~Pixels() { cairo_surface_destroy(surface_); }
  Pixels(const Pixels&) = delete;
  Pixels& operator=(const Pixels&) = delete;

  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  charts::Rgb At(double x, double y) const {
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    const auto px = static_cast<int>(x), py = static_cast<int>(y);
    std::uint32_t v = 0;
    std::memcpy(&v, data + py * stride + px * 4, 4);
    return {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
            static_cast<int>(v & 255)};
  }

 private:
  cairo_surface_t* surface_ = nullptr;
};

// The standard output of a shell command, or none when it failed.
inline std::optional<std::string> CommandOutput(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return ::pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

inline bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The page count pdfinfo gives; -1 when it cannot.
inline int PdfPages(const std::string& path) {
  const auto info = CommandOutput("pdfinfo '" + path + "'");
  if (!info) return -1;
  const std::size_t at = info->find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info->c_str() + at + 6);
}

inline std::string PdfText(const std::string& path) {
  return CommandOutput("pdftotext -layout '" + path + "' -").value_or("");
}

}  // namespace gavrol::testing
