// gavrol-batch-media.so: the drawing of a study's pictures and report pages
// (cairo) and the SPSS and Stata writers (libreadstat), behind the Media
// interface of batch/media.h. The program loads it with dlopen only for a
// run that needs it, and calls nothing here before the build token matched.
#include <cairo.h>

#include <algorithm>

#include "batch/media.h"
#include "charts/figures.h"
#include "charts/surfaces.h"

namespace gavrol::batch {
namespace {

// Drawn at `size`, scaled to fit `area` and centred in it.
void DrawClientPicture(cairo_t* cr, const ClientPictures& client, charts::Box area,
                       PictureSize size) {
  const double scale = std::min(area.width / size.width, area.height / size.height);
  cairo_save(cr);
  cairo_translate(cr, area.x + (area.width - size.width * scale) / 2,
                  area.y + (area.height - size.height * scale) / 2);
  cairo_scale(cr, scale, scale);
  const charts::Box box{0, 0, static_cast<double>(size.width), static_cast<double>(size.height)};
  if (client.profile) charts::DrawProfile(cr, *client.profile, box);
  if (client.calendar) charts::DrawCalendar(cr, *client.calendar, box);
  cairo_restore(cr);
}

PictureFiles Files(PictureSize size, const charts::Drawing& draw) {
  PictureFiles files;
  files.svg = charts::SvgBytes(size.width, size.height, draw);
  files.png = charts::PngBytes(size.width, size.height, draw);
  return files;
}

class PdfReport : public ReportDocument {
 public:
  PdfReport(charts::Paper paper, const std::string& creation_date)
      : document_(paper, creation_date) {}

  void AddClientPage(const ClientPictures& client, const std::string& footer) override {
    charts::ReportPage page;
    page.heading = "Client report: " + client.stem;
    page.subheading = client.subheading;
    page.table_header = client.table_header;
    page.table_rows = client.table_rows;
    const PictureSize size = PictureSizeOf(client, /*on_page=*/true);
    page.pictures.push_back({static_cast<double>(size.height) / size.width,
                             [&client, size](cairo_t* cr, charts::Box box) {
                               DrawClientPicture(cr, client, box, size);
                             }});
    page.footer = footer;
    document_.AddPage([&](cairo_t* cr, double width, double height) {
      charts::DrawReportPage(cr, page, width, height);
    });
  }

  int pages() const override { return document_.pages(); }
  std::string Finish() override { return document_.Finish(); }

 private:
  charts::PdfDocument document_;
};

class MediaModule final : public Media {
 public:
  PictureFiles ClientPictureFiles(const ClientPictures& client) const override {
    const PictureSize size = PictureSizeOf(client);
    return Files(size, [&](cairo_t* cr) {
      DrawClientPicture(cr, client,
                        {0, 0, static_cast<double>(size.width), static_cast<double>(size.height)},
                        size);
    });
  }

  PictureFiles StudyPictureFiles(
      const std::string& title,
      std::span<const charts::Distribution> distributions) const override {
    const PictureSize size = kStudyPictureSize;
    return Files(size, [&](cairo_t* cr) {
      charts::DrawDistributions(
          cr, title, distributions,
          {0, 0, static_cast<double>(size.width), static_cast<double>(size.height)});
    });
  }

  std::unique_ptr<ReportDocument> NewReport(charts::Paper paper,
                                            const std::string& creation_date) const override {
    return std::make_unique<PdfReport>(paper, creation_date);
  }

  std::unique_ptr<exporting::TableWriter> StatisticsWriter(
      exporting::Format format, std::vector<exporting::Column> columns, exporting::ByteSink sink,
      const exporting::WriterOptions& options) const override {
    return exporting::MakeTableWriter(format, std::move(columns), std::move(sink), options);
  }

  void ReleaseFontCaches() const override { charts::ReleaseFontCaches(); }
};

const MediaModule kModule;

}  // namespace
}  // namespace gavrol::batch

// The only symbols the module exports.
extern "C" __attribute__((visibility("default"))) const char* gavrol_batch_module_build() {
  return GAVROL_MEDIA_BUILD;
}

extern "C" __attribute__((visibility("default"))) const gavrol::batch::Media* gavrol_batch_media() {
  return &gavrol::batch::kModule;
}
