#include "batch/study_run.h"

#include <system_error>

#include "batch/batch_settings.h"

namespace gavrol::batch {

void WriteCodebook(const std::filesystem::path& path, const RunDescription& run,
                   const StudyOptions& study, const AnalysisOptions& analysis,
                   const StudyOutputs& outputs, const std::vector<exporting::CodebookFile>& extra) {
  exporting::Provenance provenance = {
      {"program", std::string("gavrol-batch ") + ProgramVersion()},
      {"command", run.command},
      {"command line", run.command_line},
      {"input file", study.input},
  };
  try {
    provenance.push_back({"input SHA-256", exporting::FileSha256(study.input)});
  } catch (const std::runtime_error& e) {
    // Standard input or a FIFO read once: there is nothing left to hash.
    provenance.push_back({"input SHA-256", std::string("not available (") + e.what() + ")"});
  }
  provenance.insert(provenance.end(), run.provenance.begin(), run.provenance.end());
  provenance.push_back({"time of the run (UTC)", exporting::RunTime()});
  const std::string summary_name = study.output.empty() ? "(standard output)" : study.output;
  const std::string daily_name = analysis.daily;
  std::vector<exporting::CodebookFile> files =
      outputs.CodebookFiles(summary_name, daily_name, run.daily_description);
  files.insert(files.end(), extra.begin(), extra.end());
  WriteWholeFile(
      path, exporting::CodebookText("Codebook: gavrol-batch " + run.command, provenance, files));
}

}  // namespace gavrol::batch
