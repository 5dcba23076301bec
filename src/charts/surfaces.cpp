#include "charts/surfaces.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fontconfig/fontconfig.h>

#include <stdexcept>

namespace gavrol::charts {
namespace {

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void Check(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string("cairo: ") + what + ": " +
                             cairo_status_to_string(status));
  }
}

void DrawOn(cairo_surface_t* surface, const Drawing& draw) {
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  Check(status, "drawing");
}

}  // namespace

std::string SvgBytes(double width, double height, const Drawing& draw) {
  std::string bytes;
  cairo_surface_t* surface = cairo_svg_surface_create_for_stream(&Append, &bytes, width, height);
  // Pixels, as the PNG of the same drawing has: a browser shows both alike.
  cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
  try {
    DrawOn(surface, draw);
  } catch (...) {
    cairo_surface_destroy(surface);
    throw;
  }
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  Check(status, "SVG");
  // cairo numbers the drawing's group by a count kept for the whole process;
  // the same drawing gets the same name, so the same input gives the same
  // file however many pictures the run drew before it.
  const std::string group = "<g id=\"surface";
  if (const std::size_t at = bytes.find(group); at != std::string::npos) {
    const std::size_t digits = at + group.size();
    const std::size_t end = bytes.find('"', digits);
    if (end != std::string::npos) bytes.replace(digits, end - digits, "1");
  }
  return bytes;
}

std::string PngBytes(int width, int height, const Drawing& draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  std::string bytes;
  try {
    DrawOn(surface, draw);
    Check(cairo_surface_write_to_png_stream(surface, &Append, &bytes), "PNG");
  } catch (...) {
    cairo_surface_destroy(surface);
    throw;
  }
  cairo_surface_destroy(surface);
  return bytes;
}

void ReleaseFontCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

double PaperWidth(Paper paper) { return paper == Paper::kA4 ? 595.276 : 612; }
double PaperHeight(Paper paper) { return paper == Paper::kA4 ? 841.89 : 792; }

PdfDocument::PdfDocument(Paper paper, const std::string& creation_date) : paper_(paper) {
  surface_ =
      cairo_pdf_surface_create_for_stream(&Append, &bytes_, PaperWidth(paper), PaperHeight(paper));
  Check(cairo_surface_status(surface_), "PDF");
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "gavrol-batch");
  if (!creation_date.empty()) {
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE,
                                   creation_date.c_str());
  }
}

PdfDocument::~PdfDocument() {
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

void PdfDocument::AddPage(const std::function<void(cairo_t*, double, double)>& draw) {
  if (surface_ == nullptr) throw std::logic_error("the PDF is finished");
  const double width = PaperWidth(paper_);
  const double height = PaperHeight(paper_);
  DrawOn(surface_, [&](cairo_t* cr) {
    draw(cr, width, height);
    cairo_show_page(cr);
  });
  ++pages_;
}

std::string PdfDocument::Finish() {
  if (surface_ == nullptr) return bytes_;
  cairo_surface_finish(surface_);
  const cairo_status_t status = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  Check(status, "PDF");
  return bytes_;
}

}  // namespace gavrol::charts
