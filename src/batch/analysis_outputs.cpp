#include "batch/analysis_outputs.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <system_error>

#include "batch/client_stream.h"
#include "batch/media.h"

namespace gavrol::batch {
namespace fs = std::filesystem;
using exporting::Cell;
using exporting::Column;
using exporting::Format;

void AddAnalysisOptions(CLI::App& command, AnalysisOptions& options) {
  command
      .add_option("--format", options.format,
                  "the format of -o and --daily: csv (the default), jsonl (JSON Lines), sav "
                  "(SPSS) or dta (Stata)")
      ->check(CLI::IsMember({"csv", "jsonl", "sav", "dta"}))
      ->type_name("FORMAT");
  command
      .add_option("--daily", options.daily,
                  "also write the long file, one row per client and day (per hour for the "
                  "weekly profiles), in the same format")
      ->type_name("FILE");
  command
      .add_option("--codebook", options.codebook,
                  "write the codebook here instead of beside -o as FILE.codebook.md")
      ->type_name("FILE");
  command
      .add_option("--plots", options.plots,
                  "draw each client's picture to DIR/<client_id>.svg and .png, and the study's "
                  "distributions to DIR/study.svg and .png")
      ->type_name("DIR");
}

namespace {

void WritePictures(OutputDirectory& dir, const fs::path& shown, const std::string& stem,
                   const std::function<PictureFiles()>& draw) {
  PictureFiles files;
  try {
    files = draw();
  } catch (const std::runtime_error& e) {
    // cairo out of memory, say: the pictures cannot be made, as a file that
    // cannot be written.
    throw OutputError("cannot draw " + (shown / stem).string() + ": " + e.what());
  }
  dir.Replace(stem + ".svg", files.svg);
  dir.Replace(stem + ".png", files.png);
}

}  // namespace

StudyOutputs::StudyOutputs(Format format, TableOutput* table, TableOutput* daily,
                           std::optional<fs::path> plots_dir, ClientPages* pages)
    : format_(format),
      table_(table),
      daily_(daily),
      plots_dir_(std::move(plots_dir)),
      pages_(pages) {
  // Loaded before the first client is read and before any directory is
  // made: a run that cannot draw or write its files stops before it has
  // scored anyone or left anything behind.
  if (wants_pictures() || NeedsMedia(format_)) media_ = &LoadMedia();
  if (plots_dir_) {
    std::error_code ec;
    fs::create_directories(*plots_dir_, ec);
    if (ec || !fs::is_directory(*plots_dir_)) {
      throw OutputError("cannot make the plots directory " + plots_dir_->string() +
                        (ec ? ": " + ec.message() : ""));
    }
    plots_.emplace(*plots_dir_);
  }
}

StudyOutputs::~StudyOutputs() {
  // The report command releases them itself, once its documents are gone.
  if (plots_dir_ && pages_ == nullptr) media_->ReleaseFontCaches();
}

void StudyOutputs::Begin(std::vector<Column> summary, std::vector<Column> daily) {
  summary_columns_ = std::move(summary);
  daily_columns_ = std::move(daily);
  exporting::WriterOptions options;
  options.file_label = "gavrol-batch results";
  if (table_ != nullptr) {
    summary_writer_ = MakeAnalysisWriter(
        format_, summary_columns_, [this](std::string_view bytes) { table_->Write(bytes); },
        options);
  }
  if (daily_ != nullptr) {
    daily_writer_ = MakeAnalysisWriter(
        format_, daily_columns_, [this](std::string_view bytes) { daily_->Write(bytes); }, options);
  }
}

void StudyOutputs::Summary(std::span<const Cell> cells) {
  if (summary_writer_) summary_writer_->Row(cells);
}

void StudyOutputs::Daily(std::span<const Cell> cells) {
  if (daily_writer_) daily_writer_->Row(cells);
}

void StudyOutputs::Pictures(const ClientPictures& client) {
  if (plots_dir_) {
    WritePictures(*plots_, *plots_dir_, client.stem,
                  [&] { return media_->ClientPictureFiles(client); });
  }
  pda_.push_back(client.pda);
  phdd_.push_back(client.phdd);
  if (pages_ != nullptr) pages_->Client(client);
}

void StudyOutputs::Finish(const std::string& study_title) {
  try {
    if (summary_writer_) summary_writer_->Finish();
    if (daily_writer_) daily_writer_->Finish();
  } catch (const std::runtime_error& e) {
    throw OutputError(e.what());
  }
  if (plots_dir_) {
    const charts::Distribution distributions[] = {
        {"Percent days abstinent", pda_},
        {"Percent heavy drinking days", phdd_},
    };
    WritePictures(*plots_, *plots_dir_, "study",
                  [&] { return media_->StudyPictureFiles(study_title, distributions); });
    plots_->Sync();
  }
  if (pages_ != nullptr) pages_->Finish();
}

std::vector<exporting::CodebookFile> StudyOutputs::CodebookFiles(
    const std::string& summary_name, const std::string& summary_description,
    const std::string& daily_name, const std::string& daily_description) const {
  std::vector<exporting::CodebookFile> files;
  if (!summary_columns_.empty()) {
    files.push_back({summary_name, summary_description, format_, summary_columns_});
  }
  if (daily_ != nullptr) files.push_back({daily_name, daily_description, format_, daily_columns_});
  return files;
}

std::optional<fs::path> CodebookPath(const std::string& output, const std::string& codebook) {
  if (!codebook.empty()) return fs::path(codebook);
  if (output.empty()) return std::nullopt;
  // Nothing is put beside a device or a FIFO (/dev/null.codebook.md).
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(output, ec);
  if (!ec && fs::exists(status) && !fs::is_regular_file(status)) return std::nullopt;
  return fs::path(output + ".codebook.md");
}

void CheckFileStem(const std::string& stem) {
  if (stem.find('/') != std::string::npos || stem == "." || stem == "..") {
    throw Refusal{"client_id: " + Excerpt(stem) +
                  " cannot name the client's picture or report file"};
  }
  // A control character in a file name would be the terminal's to act on
  // when the directory is listed (an escape sequence, say).
  if (std::any_of(stem.begin(), stem.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
      })) {
    throw Refusal{"the file name " + Excerpt(stem) +
                  " holds a control character, so it cannot name the client's picture or report "
                  "file"};
  }
  // The longest name a file system takes is 255 bytes; after the stem come
  // the ending and the new copy's suffix (".svg.PID-N.new").
  constexpr std::size_t kLongestStem = 200;
  if (stem.size() > kLongestStem) {
    throw Refusal{"the file name " + Excerpt(stem) + " is longer than " +
                  std::to_string(kLongestStem) +
                  " bytes, so it cannot name the client's picture or report file"};
  }
}

}  // namespace gavrol::batch
