// The files the pictures are drawn into: SVG, PNG and PDF bytes from the
// same drawing code. The bytes are returned rather than written, so that the
// caller decides where they go and what a failed write means.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>

#include "charts/figure_values.h"

namespace gavrol::charts {

using Drawing = std::function<void(cairo_t* cr)>;

// `width` x `height` in points (SVG) or pixels (PNG).
std::string SvgBytes(double width, double height, const Drawing& draw);
std::string PngBytes(int width, int height, const Drawing& draw);

// Frees the font caches cairo and fontconfig keep for the life of the
// process, once no surface is left: a run that drew leaves nothing behind
// (and the leak checker of the sanitised builds sees nothing left).
void ReleaseFontCaches();

// In points.
double PaperWidth(Paper paper);
double PaperHeight(Paper paper);

// A PDF of pages of one paper size.
class PdfDocument {
 public:
  // `creation_date` (ISO 8601, "2025-01-01T00:00:00Z"), when given, is the
  // date the document names instead of the clock's, so that a rerun with
  // the same date gives the same bytes.
  explicit PdfDocument(Paper paper, const std::string& creation_date = {});
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // Draws one page, given the page's width and height.
  void AddPage(const std::function<void(cairo_t*, double width, double height)>& draw);
  // The document's bytes; no page can be added afterwards.
  std::string Finish();
  int pages() const { return pages_; }

 private:
  Paper paper_;
  std::string bytes_;
  cairo_surface_t* surface_ = nullptr;
  int pages_ = 0;
};

}  // namespace gavrol::charts
