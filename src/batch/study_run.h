// A study file scored client by client into the table, the analysis files,
// the pictures, the records or the report files, all or nothing: a run that
// stops at bad input leaves no half table or daily file and adds nothing to
// the records.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "batch/analysis_outputs.h"
#include "batch/batch_cli.h"
#include "batch/client_stream.h"
#include "batch/csv_input.h"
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
};

inline void SayAboutStudy(std::ostream& err, const std::string& message) {
  err << "gavrol-batch: " << message << '\n';
}

// Writes the codebook of a run that ended well.
// `extra`: files the run wrote besides the table and the daily file.
void WriteCodebook(const std::filesystem::path& path, const RunDescription& run,
                   const StudyOptions& study, const AnalysisOptions& analysis,
                   const StudyOutputs& outputs,
                   const std::vector<exporting::CodebookFile>& extra = {});

// `make_scorer(outputs)` builds the scorer, which hands its columns to
// `outputs` first. `table` false: no results table (a report run).
template <typename MakeScorer>
int ScoreStudy(const StudyOptions& study, const AnalysisOptions& analysis,
               const RunDescription& run, std::ostream& out, std::ostream& err,
               AppendOutput* records, ClientPages* pages, bool table_wanted,
               MakeScorer&& make_scorer) {
  CsvInput input(study.input);
  const exporting::Format format = *exporting::ParseFormat(analysis.format);
  std::optional<TableOutput> table, daily;
  if (table_wanted) table.emplace(study.output, out);
  if (!analysis.daily.empty()) daily.emplace(analysis.daily, out);
  std::optional<std::filesystem::path> plots;
  if (!analysis.plots.empty()) plots = analysis.plots;
  StudyOutputs outputs(format, table ? &*table : nullptr, daily ? &*daily : nullptr, plots, pages);
  auto scorer = make_scorer(outputs);
  const auto discard = [&] {
    if (table) table->Discard();
    if (daily) daily->Discard();
    if (records != nullptr) records->Rollback();
  };
  StreamResult result;
  try {
    result = ScoreClients(input, scorer, {study.keep_going}, err);
  } catch (...) {
    // A file that fails half-way adds no half record either.
    discard();
    throw;
  }
  if (result.stopped) {
    discard();
    SayAboutStudy(
        err, study.input + ": stopped at bad input; " +
                 (!table_wanted          ? std::string("no report was finished")
                  : study.output.empty() ? std::string("the table on standard output is incomplete")
                                         : "no table was written") +
                 (records != nullptr ? ", and nothing was added to the records file" : "") +
                 (study.keep_going || result.beyond_keep_going
                      ? ""
                      : " (--keep-going scores the other clients)"));
    return kInputRefused;
  }
  try {
    outputs.Finish(run.study_title);
  } catch (...) {
    discard();
    throw;
  }
  if (table) table->Commit();
  if (daily) daily->Commit();
  if (records != nullptr) records->Commit();
  if (table_wanted) {
    if (const auto path =
            CodebookPath(study.output.empty() ? analysis.daily : study.output, analysis.codebook)) {
      WriteCodebook(*path, run, study, analysis, outputs);
    }
  }
  std::string summary = study.input + ": " + std::to_string(result.scored) +
                        (result.scored == 1 ? " client scored" : " clients scored");
  if (!result.refused.empty()) {
    std::string ids;
    for (const std::string& id : result.refused) ids += (ids.empty() ? "" : ", ") + id;
    summary += ", " + std::to_string(result.refused.size()) + " refused: " + ids;
  }
  SayAboutStudy(err, summary);
  return result.refused.empty() ? kAllScored : kInputRefused;
}

}  // namespace gavrol::batch
