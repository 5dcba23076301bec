#include "charts/surfaces.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fontconfig/fontconfig.h>
#include <png.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace gavrol::charts {
namespace {

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void Check(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string("cairo: ") + what + ": " + cairo_status_to_string(status));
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

namespace {

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

void FlushPng(png_structp) {}

// The image as an 8-bit RGB PNG. libpng reports a failure by longjmp, so
// nothing here owns memory that a jump past it would leak: the caller owns
// the output and the row buffer. The "up" filter at zlib level 3 writes a
// chart's flat colours four times faster than libpng's default search of
// every filter (which cairo's own PNG writer uses), for files about a third
// larger.
bool EncodePng(cairo_surface_t* image, std::string* out, unsigned char* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  png_set_write_fn(png, out, &AppendPng, &FlushPng);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // cairo's RGB24 pixel: a native-endian 32-bit word 0x00RRGGBB.
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<unsigned char>(pixels[x] >> 16);
      row[3 * x + 1] = static_cast<unsigned char>(pixels[x] >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(pixels[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string PngBytes(int width, int height, const Drawing& draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  std::string bytes;
  try {
    Check(cairo_surface_status(surface), "PNG");
    DrawOn(surface, draw);
    cairo_surface_flush(surface);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    if (!EncodePng(surface, &bytes, row.data())) {
      throw std::runtime_error("libpng: cannot write the PNG");
    }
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
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE, creation_date.c_str());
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
