// The pictures drawn from known values: the SVG's curve is the profile, the
// PNG's pixels hold the marks where the values put them, the PDF's pages
// hold the text.
#include "charts/figures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "charts/surfaces.h"
#include "support/picture_checks.h"

namespace gavrol {
namespace {

using charts::Rgb;
using ::testing::HasSubstr;
using testing::Pixels;

// Whatever the tests drew, the font caches go at the end, as a run's do.
class FontCaches : public ::testing::Environment {
 public:
  void TearDown() override { charts::ReleaseFontCaches(); }
};
const auto* const kFontCaches = ::testing::AddGlobalTestEnvironment(new FontCaches);

constexpr charts::Box kArea{0, 0, 1200, 600};

// A week with a rise on Friday night, a plateau and a fall: straight
// stretches that cairo joins, and single hours that it cannot.
charts::WeekProfile Week() {
  charts::WeekProfile profile;
  profile.title = "Client T-1";
  profile.bac.assign(169, 0.0);
  const double friday[] = {12.5, 48.25, 91.75, 91.75, 91.75, 75.0, 58.25, 41.5, 24.75, 8.0};
  for (std::size_t k = 0; k < std::size(friday); ++k) profile.bac[4 * 24 + 20 + k] = friday[k];
  profile.bac[30] = 33.3333;
  profile.drink_hours = {30 - 0.5, 115.25, 116};
  profile.day_names = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                       "Friday", "Saturday", "Sunday"};
  profile.max_bac = 96.4;
  profile.max_hour = 116.33;
  profile.max_text = "Weekly maximum: 96.4 mg% (Friday 8:19 pm)";
  return profile;
}

std::vector<testing::Point> Curve(const std::string& svg) {
  std::vector<testing::Point> longest;
  for (const auto& path : testing::StrokedPaths(svg, charts::kCurveColour)) {
    if (path.size() > longest.size()) longest = path;
  }
  return longest;
}

TEST(ProfilePictureTest, TheSvgCurveIsTheProfile) {
  const charts::WeekProfile week = Week();
  const std::string svg =
      charts::SvgBytes(1200, 600, [&](cairo_t* cr) { charts::DrawProfile(cr, week, kArea); });
  const charts::ProfileLayout layout = charts::LayOutProfile(week, kArea);
  EXPECT_TRUE(testing::CurveIsProfile(Curve(svg), layout, week.bac));

  // And a different profile is not: one hour moved is found.
  std::vector<double> other = week.bac;
  other[100] = 5;
  EXPECT_FALSE(testing::CurveIsProfile(Curve(svg), layout, other));
  // Drawn again after other pictures, the same bytes.
  (void)charts::SvgBytes(100, 100, [](cairo_t*) {});
  EXPECT_TRUE(svg == charts::SvgBytes(1200, 600,
                                      [&](cairo_t* cr) { charts::DrawProfile(cr, week, kArea); }));
}

TEST(ProfilePictureTest, TextThatIsNotUtf8IsDrawnNotRefused) {
  // A name in another character set (Latin-1 "Müller"), and a lone lead byte.
  charts::WeekProfile week = Week();
  week.title = "Client M\xFCller \xE2";
  EXPECT_NO_THROW(
      charts::SvgBytes(1200, 600, [&](cairo_t* cr) { charts::DrawProfile(cr, week, kArea); }));
}

TEST(ProfilePictureTest, TheScaleKeepsBothReferenceLinesAndTheHighestValue) {
  charts::WeekProfile week = Week();
  EXPECT_EQ(charts::LayOutProfile(week, kArea).y_max, 120);  // 100 at least, 5 % headroom
  week.bac[50] = 312;
  const charts::ProfileLayout high = charts::LayOutProfile(week, kArea);
  EXPECT_GE(high.y_max, 312);
  EXPECT_LE(high.y_max, 400);  // the next step of 100
  // A band's high edge counts too.
  week.high.assign(169, 0.0);
  week.low.assign(169, 0.0);
  week.high[60] = 450;
  EXPECT_GE(charts::LayOutProfile(week, kArea).y_max, 450);
}

TEST(ProfilePictureTest, PngPixelsAtTheReferenceLinesTheCurveAndTheBand) {
  charts::WeekProfile week = Week();
  // A band round the Friday curve, 10 mg% either side.
  week.low = week.bac;
  week.high = week.bac;
  for (std::size_t h = 0; h < week.bac.size(); ++h) {
    week.low[h] = std::max(0.0, week.bac[h] - 10);
    week.high[h] = week.bac[h] + 10;
  }
  week.band_label = "model range";
  const charts::ProfileLayout layout = charts::LayOutProfile(week, kArea);
  const Pixels png(
      charts::PngBytes(1200, 600, [&](cairo_t* cr) { charts::DrawProfile(cr, week, kArea); }));
  ASSERT_TRUE(png.ok());
  ASSERT_EQ(png.width(), 1200);
  const auto reddish = [](Rgb c) { return c.r > 150 && c.g < 130 && c.b < 130; };
  for (const double reference : {50.0, 80.0}) {
    SCOPED_TRACE(reference);
    // Inside the first dash, on Monday, where the curve lies at 0.
    EXPECT_PRED1(reddish, png.At(layout.plot.x + 3, layout.Y(reference)));
    EXPECT_FALSE(reddish(png.At(layout.plot.x + 3, layout.Y(reference) + 5)));
  }
  // On the plateau, the curve's own colour; 7 mg% above it, inside the band
  // (a pale tint of it); far above, the white of the plot.
  const double x = layout.X(118);
  EXPECT_EQ(png.At(x, layout.Y(91.75)), charts::kCurveColour);
  const Rgb band = png.At(x, layout.Y(98.75));
  EXPECT_LT(band.r, 255);
  EXPECT_GT(band.r, 150);
  EXPECT_GT(band.b, band.r);
  EXPECT_EQ(png.At(x, layout.Y(115)), (Rgb{255, 255, 255}));
}

// Ten days from a Wednesday: a heavy day, a missing day, a day without a
// drink; a window of five days from the second day.
charts::Calendar TenDays() {
  charts::Calendar calendar;
  calendar.title = "Client C-1";
  calendar.unit = "SECs a day";
  calendar.first_weekday = 2;
  for (int i = 0; i < 10; ++i) calendar.days.push_back({static_cast<double>(i % 4), false});
  calendar.days[3] = {9.0, true};
  calendar.days[5] = {std::nullopt, false};
  calendar.week_labels = {"2021-03-03", "2021-03-08"};
  calendar.window_first = 1;
  calendar.window_days = 5;
  return calendar;
}

TEST(CalendarPictureTest, PngPixelsAtTheMarksTheShadesAndTheWindow) {
  const charts::Calendar calendar = TenDays();
  const charts::Box area{0, 0, 640, 420};
  const charts::CalendarLayout layout = charts::LayOutCalendar(calendar, area);
  EXPECT_EQ(layout.rows, 2);
  EXPECT_EQ(layout.max_drinks, 9);
  const Pixels png(
      charts::PngBytes(640, 420, [&](cairo_t* cr) { charts::DrawCalendar(cr, calendar, area); }));
  ASSERT_TRUE(png.ok());
  const auto centre = [&](int i) {
    const charts::Box b = layout.Cell(i);
    return std::pair{b.x + b.width / 2, b.y + b.height / 2};
  };
  // Day 3 is a Saturday: the last-but-one column of the first row.
  EXPECT_EQ(layout.Cell(3).x, layout.grid.x + 5 * layout.cell);
  const auto [hx, hy] = centre(3);
  EXPECT_EQ(png.At(hx, hy), charts::kHeavyMarkColour);
  // Round the mark, the darkest shade.
  EXPECT_EQ(png.At(layout.Cell(3).x + 3, layout.Cell(3).y + 3), charts::HeatShade(9, 9));
  // A day of 2 drinks has its shade at its centre; a day of none is white.
  const auto [sx, sy] = centre(2);
  EXPECT_EQ(png.At(sx, sy), charts::HeatShade(2, 9));
  const auto [zx, zy] = centre(4);
  EXPECT_EQ(png.At(zx, zy), (Rgb{255, 255, 255}));
  // The missing day is hatched: both white and grey along its diagonal.
  const charts::Box missing = layout.Cell(5);
  int white = 0, grey = 0;
  for (int k = 2; k < static_cast<int>(missing.width) - 2; ++k) {
    const Rgb c = png.At(missing.x + k, missing.y + missing.height / 2);
    if (c == Rgb{255, 255, 255}) ++white;
    if (c.r == c.g && c.g == c.b && c.r < 200) ++grey;
  }
  EXPECT_GT(white, 0);
  EXPECT_GT(grey, 0);
  // The window's outline: above its first day (the top row's edge), and not
  // above day 0, outside it.
  const charts::Box first = layout.Cell(1);
  EXPECT_EQ(png.At(first.x + first.width / 2, first.y), charts::kWindowColour);
  const charts::Box outside = layout.Cell(0);
  EXPECT_FALSE(png.At(outside.x + outside.width / 2, outside.y) == charts::kWindowColour);
}

// A client ID and visit as long as a study may give them: the title keeps
// to the picture (its dates are not cut off at the edge), on two lines; a
// short title keeps its one line.
TEST(CalendarPictureTest, ALongTitleStaysInsideThePicture) {
  const charts::Box area{0, 0, 640, 420};
  const auto ink = [&](const std::string& title, int x0, int x1, int y0, int y1) {
    charts::Calendar calendar = TenDays();
    calendar.title = title;
    const Pixels png(
        charts::PngBytes(640, 420, [&](cairo_t* cr) { charts::DrawCalendar(cr, calendar, area); }));
    EXPECT_TRUE(png.ok());
    int dark = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const Rgb c = png.At(x, y);
        if (c.r + c.g + c.b < 3 * 128) ++dark;
      }
    }
    return dark;
  };
  const std::string long_title =
      "Client SITE01-0001-ABCDEFGHIJ, visit baseline: drinks per day, 2026-01-01 to 2026-02-14";
  EXPECT_EQ(ink(long_title, 620, 640, 0, 50), 0);  // the right margin stays clear
  EXPECT_GT(ink(long_title, 20, 300, 26, 44), 0);  // the second line
  EXPECT_GT(ink("Client C-1: drinks per day", 20, 200, 8, 30), 0);
  EXPECT_EQ(ink("Client C-1: drinks per day", 20, 300, 31, 44), 0);
}

TEST(CalendarPictureTest, ShadesGrowDarkerWithTheDrinks) {
  EXPECT_EQ(charts::HeatShade(0, 8), (Rgb{255, 255, 255}));
  int last = 3 * 256;
  for (const double drinks : {0.5, 2.0, 4.0, 8.0}) {
    const Rgb c = charts::HeatShade(drinks, 8);
    EXPECT_LT(c.r + c.g + c.b, last) << drinks;
    last = c.r + c.g + c.b;
  }
  EXPECT_EQ(charts::HeatShade(8, 8), charts::HeatShade(20, 8));  // beyond the scale: the darkest
}

TEST(StudyDistributionTest, BinsOfTenPerCentWithNaApart) {
  const std::vector<std::optional<double>> values = {0,   9.99,         10,           55.5, 99.9,
                                                     100, std::nullopt, std::nullopt, 42};
  const auto [bins, na] = charts::Bins(values);
  EXPECT_EQ(na, 2);
  const std::array<int, 10> expected = {2, 1, 0, 0, 1, 1, 0, 0, 0, 2};
  EXPECT_EQ(bins, expected);
}

TEST(ReportPageTest, PdfPagesHoldTheFiguresOnEitherPaper) {
  if (!testing::HaveProgram("pdfinfo") || !testing::HaveProgram("pdftotext")) {
    GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext) is not installed";
  }
  const charts::WeekProfile week = Week();
  for (const charts::Paper paper : {charts::Paper::kA4, charts::Paper::kLetter}) {
    charts::PdfDocument document(paper);
    for (const char* id : {"AB-1", "AB-2"}) {
      charts::ReportPage page;
      page.heading = std::string("Client report: ") + id;
      page.table_header = {"Weekly BAC summary", "BAC (mg%)", "Time"};
      page.table_rows = {{"Weekly maximum", "96.4", "8:19 pm"}};
      page.pictures.push_back(
          {0.5, [&](cairo_t* cr, charts::Box box) { charts::DrawProfile(cr, week, box); }});
      document.AddPage(
          [&](cairo_t* cr, double w, double h) { charts::DrawReportPage(cr, page, w, h); });
    }
    EXPECT_EQ(document.pages(), 2);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("gavrol_report_" + std::to_string(::getpid()) + ".pdf"))
                                 .string();
    std::ofstream(path, std::ios::binary) << document.Finish();
    EXPECT_EQ(testing::PdfPages(path), 2);
    const auto info = testing::CommandOutput("pdfinfo '" + path + "'").value_or("");
    EXPECT_THAT(info, HasSubstr(paper == charts::Paper::kA4 ? "(A4)" : "(letter)"));
    const std::string text = testing::PdfText(path);
    EXPECT_THAT(text, HasSubstr("Client report: AB-1"));
    EXPECT_THAT(text, HasSubstr("Client report: AB-2"));
    EXPECT_THAT(text, ::testing::ContainsRegex("Weekly maximum +96.4 +8:19 pm"));
    EXPECT_THAT(text, HasSubstr("BAC (mg%)"));
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace gavrol
