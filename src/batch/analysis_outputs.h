// What a scoring command writes for analysis besides its results table: the
// table in the format asked (CSV, JSON Lines, SPSS, Stata), the long daily
// file, the codebook beside them, each client's pictures and the study's
// distributions, and the pages of a client report. The scorers hand over
// rows of cells and the values to draw; everything about files is here.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch/outputs.h"
#include "batch/pictures.h"
#include "export/codebook.h"
#include "export/table.h"

namespace CLI {
class App;
}

namespace gavrol::batch {

class Media;

// The options every scoring command shares, as given.
struct AnalysisOptions {
  std::string format = "csv";
  std::string daily;     // --daily FILE
  std::string codebook;  // --codebook FILE
  std::string plots;     // --plots DIR
};

// Adds --format, --daily, --codebook and --plots to `command`.
void AddAnalysisOptions(CLI::App& command, AnalysisOptions& options);

// Where a client report's pages go (the report command).
class ClientPages {
 public:
  virtual ~ClientPages() = default;
  virtual void Client(const ClientPictures& client) = 0;
  // The run ended well.
  virtual void Finish() = 0;
};

class StudyOutputs {
 public:
  // `table` may be null (a report run writes no table); `daily` is the
  // file of --daily, or null; `pages` may be null.
  StudyOutputs(exporting::Format format, TableOutput* table, TableOutput* daily,
               std::optional<std::filesystem::path> plots_dir, ClientPages* pages);
  ~StudyOutputs();
  StudyOutputs(const StudyOutputs&) = delete;
  StudyOutputs& operator=(const StudyOutputs&) = delete;

  // The columns of the two files; writes what comes before the first row.
  void Begin(std::vector<exporting::Column> summary, std::vector<exporting::Column> daily);

  void Summary(std::span<const exporting::Cell> cells);
  bool wants_daily() const { return daily_ != nullptr; }
  void Daily(std::span<const exporting::Cell> cells);
  bool wants_pictures() const { return plots_dir_.has_value() || pages_ != nullptr; }
  // Draws the client's pictures into the plots directory and the report.
  void Pictures(const ClientPictures& client);

  // All clients are in: the held rows, the study's pictures, the pages.
  void Finish(const std::string& study_title);

  // The files written, for the codebook.
  std::vector<exporting::CodebookFile> CodebookFiles(const std::string& summary_name,
                                                     const std::string& summary_description,
                                                     const std::string& daily_name,
                                                     const std::string& daily_description) const;

 private:
  exporting::Format format_;
  TableOutput* table_;
  TableOutput* daily_;
  std::optional<std::filesystem::path> plots_dir_;
  std::optional<OutputDirectory> plots_;
  ClientPages* pages_;
  // The pictures module, when the run draws or writes SPSS or Stata.
  const Media* media_ = nullptr;
  std::vector<exporting::Column> summary_columns_, daily_columns_;
  std::unique_ptr<exporting::TableWriter> summary_writer_, daily_writer_;
  std::vector<std::optional<double>> pda_, phdd_;
};

// The codebook of a run: beside `output` as OUTPUT.codebook.md (the callers
// give the daily file when the table goes to standard output), or at
// `codebook` when given; none when neither names a file.
std::optional<std::filesystem::path> CodebookPath(const std::string& output,
                                                  const std::string& codebook);

// A client's ID as the name of its files: refused when it holds a "/" or
// is "." or "..".
void CheckFileStem(const std::string& stem);

}  // namespace gavrol::batch
