// A study file scored client by client into the table, the analysis files,
// the pictures, the records or the report files, all or nothing: a run that
// stops at bad input leaves no half table or daily file and adds nothing to
// the records.
#pragma once

#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "batch/analysis_outputs.h"
#include "batch/batch_cli.h"
#include "batch/client_stream.h"
#include "batch/csv_input.h"
#include "batch/interruption.h"
#include "batch/media.h"
#include "batch/outputs.h"

namespace gavrol::batch {

struct StudyOptions {
  std::string input;
  std::string output;
  bool keep_going = false;
};

// What the run was and what the codebook says of it.
struct RunDescription {
  std::string command;       // "form90"
  std::string command_line;  // as given
  std::string study_title;   // for the study's pictures
  std::string daily_description;
  exporting::Provenance provenance;  // the settings and definitions computed with
  std::string summary_description = "The results: one row per client.";
};

inline void SayAboutStudy(std::ostream& err, const std::string& message) {
  err << "gavrol-batch: " << message << '\n';
}

// Writes the codebook of a run that ended well to `file` and readies it;
// the caller commits it with the run's other outputs.
// `extra`: files the run wrote besides the table and the daily file.
void WriteCodebook(TableOutput& file, const RunDescription& run, const StudyOptions& study,
                   const AnalysisOptions& analysis, const StudyOutputs& outputs,
                   const std::vector<exporting::CodebookFile>& extra = {});

// The codebook a run writes (`output`: the file it goes beside), refused
// when it would take the place of the study file.
std::optional<std::filesystem::path> CheckedCodebookPath(const std::string& input,
                                                         const std::string& output,
                                                         const std::string& codebook);

// Puts the records file back as it was; a failure there is said, not thrown
// over the failure being reported.
void RollBack(AppendOutput* records, std::ostream& err);

// What became of the outputs of a run that stopped; `table` is null for a
// report run.
std::string StoppedOutputs(const StudyOptions& study, const TableOutput* table,
                           const AppendOutput* records);

// `make_scorer(outputs)` builds the scorer, which hands its columns to
// `outputs` first. `table_wanted` false: no results table (a report run).
template <typename MakeScorer>
int ScoreStudy(const StudyOptions& study, const AnalysisOptions& analysis,
               const RunDescription& run, std::ostream& out, std::ostream& err,
               AppendOutput* records, ClientPages* pages, bool table_wanted,
               MakeScorer&& make_scorer) {
  CsvInput input(study.input);
  if (table_wanted && !study.output.empty()) {
    RefuseOutputOverInput(study.input, study.output, "-o");
  }
  if (!analysis.daily.empty()) RefuseOutputOverInput(study.input, analysis.daily, "--daily");
  const std::optional<std::filesystem::path> codebook_path =
      table_wanted ? CheckedCodebookPath(study.input,
                                         study.output.empty() ? analysis.daily : study.output,
                                         analysis.codebook)
                   : std::nullopt;
  // The codebook's SHA-256 module, before any client is scored.
  if (codebook_path) LoadDigest();
  const exporting::Format format = *exporting::ParseFormat(analysis.format);
  std::optional<TableOutput> table, daily, codebook;
  if (table_wanted) table.emplace(study.output, out);
  if (!analysis.daily.empty()) daily.emplace(analysis.daily, out);
  std::optional<std::filesystem::path> plots;
  if (!analysis.plots.empty()) plots = analysis.plots;
  std::optional<StudyOutputs> outputs;
  const auto discard = [&] {
    if (table) table->Discard();
    if (daily) daily->Discard();
    if (codebook) codebook->Discard();
  };
  const auto stopped = [&] {
    return StoppedOutputs(study, table ? &*table : nullptr, records);
  };
  StreamResult result;
  try {
    outputs.emplace(format, table ? &*table : nullptr, daily ? &*daily : nullptr, plots, pages);
    auto scorer = make_scorer(*outputs);
    result = ScoreClients(input, scorer, {study.keep_going}, err);
    if (!result.stopped) {
      // The SPSS and Stata bytes, the study's pictures, the report's pages.
      outputs->Finish(run.study_title);
      scorer.Done();
      // Every file is whole on the disk before the first takes its place,
      // so that a full disk met by the last leaves them all as they were.
      if (records != nullptr) records->Ready();
      if (daily) daily->Ready();
      if (table) table->Ready();
      if (codebook_path) {
        std::ostringstream unused;
        codebook.emplace(*codebook_path, unused);
        WriteCodebook(*codebook, run, study, analysis, *outputs);
      }
      if (daily) daily->Commit();
      if (table) table->Commit();
      if (codebook) codebook->Commit();
      if (records != nullptr) records->Commit();
    }
  } catch (const OutputError& e) {
    // A file that cannot be read or written half-way: nothing of the run is
    // kept, as when it stops at bad input.
    discard();
    RollBack(records, err);
    SayAboutStudy(err, e.what());
    SayAboutStudy(err, input.path() + ": stopped; " + stopped());
    return kUsageError;
  } catch (const InputFileError& e) {
    discard();
    RollBack(records, err);
    SayAboutStudy(err, e.what());
    SayAboutStudy(err, input.path() + ": stopped; " + stopped());
    return kUsageError;
  } catch (const Interrupted& e) {
    discard();
    RollBack(records, err);
    SayAboutStudy(err, input.path() + ": stopped by signal " + std::to_string(e.signal) + "; " +
                           stopped());
    return 128 + e.signal;
  } catch (...) {
    RollBack(records, err);
    throw;
  }
  if (result.stopped) {
    discard();
    RollBack(records, err);
    SayAboutStudy(err, input.path() + ": stopped at bad input; " + stopped() +
                           (study.keep_going || result.beyond_keep_going
                                ? ""
                                : " (--keep-going scores the other clients)"));
    return kInputRefused;
  }
  SayAboutStudy(err, input.path() + ": " + SummaryText(result));
  return result.refused.empty() ? kAllScored : kInputRefused;
}

}  // namespace gavrol::batch
