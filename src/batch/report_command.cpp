#include "batch/report_command.h"

#include <CLI/CLI.hpp>
#include <optional>
#include <sstream>
#include <system_error>

#include "batch/media.h"

namespace gavrol::batch {
namespace {

namespace fs = std::filesystem;

// The pages of the report: one document per client, or one for all.
class ReportPages : public ClientPages {
 public:
  // The documents are dated with the run's time, which the footer names.
  ReportPages(fs::path dir, charts::Paper paper, bool one_file, std::string footer)
      : media_(LoadMedia()),
        dir_(std::move(dir)),
        files_(dir_),
        paper_(paper),
        footer_(std::move(footer)),
        date_(exporting::RunTime()) {
    if (one_file) shared_ = media_.NewReport(paper_, date_);
  }

  void Client(const ClientPictures& client) override {
    if (shared_) {
      Drawn([&] { shared_->AddClientPage(client, footer_); });
      return;
    }
    std::string bytes;
    Drawn([&] {
      const std::unique_ptr<ReportDocument> document = media_.NewReport(paper_, date_);
      document->AddClientPage(client, footer_);
      bytes = document->Finish();
    });
    files_.Replace(client.stem + ".pdf", bytes);
  }

  void Finish() override {
    // A study without a client has no page: cairo would make a blank one.
    if (shared_ && shared_->pages() == 0) shared_.reset();
    if (shared_) {
      std::string bytes;
      Drawn([&] { bytes = shared_->Finish(); });
      shared_.reset();
      files_.Replace("report.pdf", bytes);
    }
    files_.Sync();
  }

 private:
  // A page cairo cannot make (out of memory) fails the run as a file that
  // cannot be written does.
  template <typename Draw>
  void Drawn(Draw&& draw) {
    try {
      draw();
    } catch (const std::runtime_error& e) {
      throw OutputError("cannot draw the report in " + dir_.string() + ": " + e.what());
    }
  }

  const Media& media_;
  fs::path dir_;
  OutputDirectory files_;
  charts::Paper paper_;
  std::string footer_;
  std::string date_;
  std::unique_ptr<ReportDocument> shared_;
};

void AddInput(CLI::App& command, StudyOptions& study, const std::string& what) {
  command.add_option("input", study.input, what)->required()->type_name("FILE");
  command.add_flag("--keep-going", study.keep_going,
                   "report on the valid clients and list the refused ones, instead of stopping "
                   "at the first bad input");
}

}  // namespace

std::unique_ptr<ReportCommand> AddReportCommand(CLI::App& app, bool with_options) {
  auto report = std::make_unique<ReportCommand>();
  report->command = app.add_subcommand(
      "report", "A PDF report per client for a clinician: the summary figures and the picture");
  if (!with_options) return report;
  CLI::App& command = *report->command;
  command.require_subcommand(1);
  command.fallthrough();
  command.add_option("--out", report->out_dir, "the directory of the PDF files")
      ->required()
      ->type_name("DIR");
  command.add_option("--paper", report->paper, "a4 (the default) or letter")
      ->check(CLI::IsMember({"a4", "letter"}, CLI::ignore_case))
      ->type_name("PAPER");
  command.add_flag("--one-file", report->one_file,
                   "one DIR/report.pdf for all clients instead of DIR/<client_id>.pdf each");

  report->weekly = command.add_subcommand("weekly", "Weekly BAC profiles, as gavrol-batch weekly");
  AddInput(*report->weekly, report->weekly_study,
           "one row per drink, as gavrol-batch weekly reads it");
  report->form90 = command.add_subcommand("form90", "Form 90 calendars, as gavrol-batch form90");
  AddInput(*report->form90, report->form90_study,
           "one row per client-day, as gavrol-batch form90 reads it");
  report->form90->add_flag("--missing-days-zero", report->form90_options.missing_days_zero,
                           "count a day of the period without a row as 0 standard drinks");
  // The outcomes command's own options; its files (-o, --daily, --plots)
  // are not written by a report.
  report->outcomes = AddOutcomesCommand(command, report->outcomes_request);
  return report;
}

namespace {

std::optional<charts::Paper> PaperOf(const std::string& name) {
  if (name == "a4" || name == "A4") return charts::Paper::kA4;
  return charts::Paper::kLetter;
}

void MakeDirectory(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    throw OutputError("cannot make the report directory " + dir + (ec ? ": " + ec.message() : ""));
  }
}

}  // namespace

int RunOutcomesReport(const ReportCommand& report, const std::string& command_line,
                      std::ostream& err) {
  // Before the directory is made: a report that cannot be drawn leaves none.
  const Media& media = LoadMedia();
  try {
    MakeDirectory(report.out_dir);
  } catch (const OutputError& e) {
    err << "gavrol-batch: " << e.what() << '\n';
    return kUsageError;
  }
  int status = kAllScored;
  {
    const OutcomesRequest& request = report.outcomes_request;
    ReportPages pages(report.out_dir, *PaperOf(report.paper), report.one_file,
                      "gavrol-batch " + std::string(ProgramVersion()) + " outcomes " +
                          request.input + ", " + exporting::RunTime() + "; input unit " +
                          request.input_unit);
    // The table of a report run goes nowhere.
    std::ostringstream no_table;
    status = RunOutcomes(request, no_table, err, &pages, command_line);
  }
  media.ReleaseFontCaches();
  return status;
}

int RunReport(const ReportCommand& report, const BatchSettings& settings,
              const RunDescription& weekly_run, const RunDescription& form90_run, std::ostream& out,
              std::ostream& err) {
  const Media& media = LoadMedia();
  MakeDirectory(report.out_dir);
  const charts::Paper paper = *PaperOf(report.paper);
  const bool weekly = report.weekly->parsed();
  const RunDescription& run = weekly ? weekly_run : form90_run;
  const StudyOptions& study = weekly ? report.weekly_study : report.form90_study;
  int status = kAllScored;
  {
    ReportPages pages(report.out_dir, paper, report.one_file,
                      "gavrol-batch " + std::string(ProgramVersion()) + " " + run.command + " " +
                          study.input + ", " + exporting::RunTime() + "; drink unit " +
                          settings.units.DrinkUnitName);
    const AnalysisOptions no_files;
    if (weekly) {
      status = ScoreStudy(study, no_files, run, out, err, nullptr, &pages, false,
                          [&](StudyOutputs& outputs) {
                            return WeeklyScorer(settings, report.weekly_options, outputs);
                          });
    } else {
      status = ScoreStudy(study, no_files, run, out, err, nullptr, &pages, false,
                          [&](StudyOutputs& outputs) {
                            return Form90Scorer(settings, report.form90_options, outputs, nullptr);
                          });
    }
  }
  media.ReleaseFontCaches();
  return status;
}

}  // namespace gavrol::batch
