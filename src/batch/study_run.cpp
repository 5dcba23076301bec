#include "batch/study_run.h"

#include <sstream>
#include <system_error>

#include "batch/batch_settings.h"
#include "batch/media.h"

namespace gavrol::batch {

void RollBack(AppendOutput* records, std::ostream& err) {
  if (records == nullptr) return;
  try {
    records->Rollback();
  } catch (const OutputError& e) {
    SayAboutStudy(err, e.what());
  }
}

std::string StoppedOutputs(const StudyOptions& study, const TableOutput* table,
                           const AppendOutput* records) {
  std::string text = "no table was written";
  if (table == nullptr) {
    text = "no report was finished";
  } else if (study.output.empty()) {
    text = "the table on standard output is incomplete";
  } else if (table->in_place()) {
    text = "the table written to " + study.output + " is incomplete";
  }
  if (records != nullptr) text += ", and nothing was added to the records file";
  return text;
}

void WriteCodebook(TableOutput& file, const RunDescription& run, const StudyOptions& study,
                   const AnalysisOptions& analysis, const StudyOutputs& outputs,
                   const std::vector<exporting::CodebookFile>& extra) {
  exporting::Provenance provenance = {
      {"program", std::string("gavrol-batch ") + ProgramVersion()},
      {"command", run.command},
      {"command line", run.command_line},
      {"input file", study.input},
  };
  try {
    provenance.push_back({"input SHA-256", LoadDigest().FileSha256(study.input)});
  } catch (const std::runtime_error& e) {
    // Standard input or a FIFO read once: there is nothing left to hash.
    provenance.push_back({"input SHA-256", std::string("not available (") + e.what() + ")"});
  }
  provenance.insert(provenance.end(), run.provenance.begin(), run.provenance.end());
  provenance.push_back({"time of the run (UTC)", exporting::RunTime()});
  const std::string summary_name = study.output.empty() ? "(standard output)" : study.output;
  const std::string daily_name = analysis.daily;
  std::vector<exporting::CodebookFile> files =
      outputs.CodebookFiles(summary_name, run.summary_description, daily_name,
                            run.daily_description);
  files.insert(files.end(), extra.begin(), extra.end());
  // Replaced as the tables are: whole, or not at all.
  file.Write(exporting::CodebookText("Codebook: gavrol-batch " + run.command, provenance, files));
  file.Ready();
}

std::optional<std::filesystem::path> CheckedCodebookPath(const std::string& input,
                                                         const std::string& output,
                                                         const std::string& codebook) {
  const std::optional<std::filesystem::path> path = CodebookPath(output, codebook);
  // The one beside -o too: a study named TABLE.codebook.md is no codebook.
  if (path) RefuseOutputOverInput(input, path->string(), codebook.empty() ? "the codebook" : "--codebook");
  return path;
}

}  // namespace gavrol::batch
