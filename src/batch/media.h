// The pictures, the report pages and the SPSS and Stata files of
// gavrol-batch come from a module of their own, gavrol-batch-media.so: the
// drawing library (cairo, and through it fontconfig, freetype, pixman, png,
// the X libraries...) and libreadstat are loaded and bound only by a run
// that draws or writes those files, not by every start of the program. A
// BAC table or a CSV run is mostly starting the program, and pays for every
// library linked.
//
// The module is found by a fixed rule, never by anything the user or the
// environment can change: beside the running program (/proc/self/exe; the
// build tree), or else in the private library directory set at build time,
// relative to the program's own directory. A module of another build (a
// different interface, compiler or build type) is refused by its build
// token rather than called.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "batch/pictures.h"
#include "charts/figure_values.h"
#include "export/table.h"

namespace gavrol::batch {

// An SVG and a PNG of the same drawing.
struct PictureFiles {
  std::string svg, png;
};

// A PDF of report pages, one client to a page.
class ReportDocument {
 public:
  virtual ~ReportDocument() = default;
  // The client's heading, table and picture, with `footer` at the foot.
  virtual void AddClientPage(const ClientPictures& client, const std::string& footer) = 0;
  virtual int pages() const = 0;
  // The document's bytes; no page can be added afterwards.
  virtual std::string Finish() = 0;
};

// What the module does. Each drawing call throws std::runtime_error when the
// drawing library fails (out of memory).
class Media {
 public:
  // The client's picture at PictureSizeOf(client).
  virtual PictureFiles ClientPictureFiles(const ClientPictures& client) const = 0;
  // The study's distributions at kStudyPictureSize.
  virtual PictureFiles StudyPictureFiles(
      const std::string& title, std::span<const charts::Distribution> distributions) const = 0;
  // `creation_date`: see charts::PdfDocument.
  virtual std::unique_ptr<ReportDocument> NewReport(charts::Paper paper,
                                                    const std::string& creation_date) const = 0;
  // An SPSS or Stata writer, as exporting::MakeTableWriter makes it.
  virtual std::unique_ptr<exporting::TableWriter> StatisticsWriter(
      exporting::Format format, std::vector<exporting::Column> columns, exporting::ByteSink sink,
      const exporting::WriterOptions& options) const = 0;
  // Frees the font caches once nothing drawn is left (charts::ReleaseFontCaches).
  virtual void ReleaseFontCaches() const = 0;

 protected:
  ~Media() = default;
};

// A module cannot be loaded, or is not this build's: the run cannot make
// what it was asked for. The text is one line naming the module's file. Not
// a std::runtime_error, which the drawing and hashing callers take for a
// failure of one file: this one stops the run.
class ModuleError : public std::exception {
 public:
  explicit ModuleError(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// The module, loaded on the first call and kept for the life of the
// process. Throws ModuleError.
const Media& LoadMedia();

// The SHA-256 of the input a codebook names comes from OpenSSL's libcrypto,
// a large library of its own (some 3,000 symbol and 15,000 relative
// relocations at every start), in gavrol-batch-digest.so, found and checked
// as the media module is.
class Digest {
 public:
  // As exporting::FileSha256: throws std::runtime_error when the file
  // cannot be read.
  virtual std::string FileSha256(const std::filesystem::path& path) const = 0;

 protected:
  ~Digest() = default;
};

// Loaded on the first call; throws ModuleError.
const Digest& LoadDigest();

// The writer of `format`: CSV and JSON Lines by the program itself, SPSS
// and Stata by the module (loaded here if it is not yet).
std::unique_ptr<exporting::TableWriter> MakeAnalysisWriter(
    exporting::Format format, std::vector<exporting::Column> columns, exporting::ByteSink sink,
    const exporting::WriterOptions& options = {});

// Whether a file of `format` needs the module.
constexpr bool NeedsMedia(exporting::Format format) {
  return format == exporting::Format::kSav || format == exporting::Format::kDta;
}

// A module's entry points, as C symbols: its build token, compared before
// anything else is called, and the Media or Digest it provides.
inline constexpr char kModuleBuildSymbol[] = "gavrol_batch_module_build";
inline constexpr char kMediaSymbol[] = "gavrol_batch_media";
inline constexpr char kDigestSymbol[] = "gavrol_batch_digest";

}  // namespace gavrol::batch
