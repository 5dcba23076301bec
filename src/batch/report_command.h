// gavrol-batch report: a PDF per client (or one for the study) for a
// clinician, holding the client's summary figures in a table and the
// client's picture, on A4 or US Letter.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "batch/batch_settings.h"
#include "batch/form90_scoring.h"
#include "batch/outcomes_command.h"
#include "batch/study_run.h"
#include "batch/weekly_scoring.h"

namespace CLI {
class App;
}

namespace gavrol::batch {

struct ReportCommand {
  CLI::App* command = nullptr;
  CLI::App* weekly = nullptr;
  CLI::App* form90 = nullptr;
  CLI::App* outcomes = nullptr;
  OutcomesRequest outcomes_request;
  StudyOptions weekly_study, form90_study;
  WeeklyOptions weekly_options;
  Form90Options form90_options;
  std::string out_dir;
  std::string paper = "a4";
  bool one_file = false;
};

// Registers `report weekly|form90|outcomes STUDY.csv --out DIR [--paper a4|letter]
// [--one-file]` with the scoring commands' own options; without
// `with_options`, the command by its name and description only.
std::unique_ptr<ReportCommand> AddReportCommand(CLI::App& app, bool with_options = true);

// Runs a parsed `report outcomes`, which needs no SETUP.DAT; the exit status.
int RunOutcomesReport(const ReportCommand& report, const std::string& command_line,
                      std::ostream& err);

// Runs a parsed `report weekly` or `report form90`; the exit status.
int RunReport(const ReportCommand& report, const BatchSettings& settings,
              const RunDescription& weekly_run, const RunDescription& form90_run, std::ostream& out,
              std::ostream& err);

}  // namespace gavrol::batch
