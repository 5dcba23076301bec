#include "batch/batch_cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/analysis_outputs.h"
#include "batch/bac_command.h"
#include "batch/bac_table_command.h"
#include "batch/batch_settings.h"
#include "batch/client_stream.h"
#include "batch/csv_input.h"
#include "batch/form90_scoring.h"
#include "batch/interruption.h"
#include "batch/media.h"
#include "batch/outcomes_command.h"
#include "batch/outputs.h"
#include "batch/report_command.h"
#include "batch/study_run.h"
#include "batch/weekly_scoring.h"
#include "core/runtime_error.h"
#include "outcomes/drink_units.h"
#include "outcomes/measures.h"

namespace gavrol::batch {
namespace {

namespace fs = std::filesystem;

struct CommonOptions {
  std::string setup;
  std::string drink_unit;
  std::string weight_unit;
};

void Say(std::ostream& err, const std::string& message) {
  err << "gavrol-batch: " << message << '\n';
}

// A one-letter code of an option, which may be typed in either case.
char Code(const std::string& option) {
  const char c = option[0];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

SettingsChoice Choice(const CommonOptions& common) {
  SettingsChoice choice;
  if (!common.setup.empty()) choice.setup_file = common.setup;
  if (!common.drink_unit.empty()) choice.drink_unit = Code(common.drink_unit);
  if (!common.weight_unit.empty()) choice.weight_unit = Code(common.weight_unit);
  return choice;
}

// The command line as given, for the codebook.
std::string CommandLine(int argc, const char* const* argv) {
  std::string line = "gavrol-batch";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    line += ' ';
    line += arg.find_first_of(" \t'\"") == std::string::npos ? arg : "'" + arg + "'";
  }
  return line;
}

// What the codebook says the run computed with.
exporting::Provenance RunProvenance(const BatchSettings& settings) {
  exporting::Provenance provenance;
  for (const auto& [name, value] : ProvenanceColumns(settings)) provenance.push_back({name, value});
  const outcomes::DrinkDefinition& unit =
      *outcomes::FindLegacyDrinkDefinition(settings.settings.DrinkUnitCode);
  provenance.push_back({"drink definition", unit.name + ": " + unit.description + ", " +
                                                exporting::DecimalText(unit.grams) +
                                                " g of ethanol"});
  provenance.push_back({"ethanol density",
                        exporting::DecimalText(outcomes::kEthanolDensity) + " g/ml"});
  const outcomes::HeavyCutoffs heavy;
  provenance.push_back({"heavy drinking day", "at least " + exporting::DecimalText(heavy.female_g) +
                                                  " g (women), " +
                                                  exporting::DecimalText(heavy.male_g) +
                                                  " g (men)"});
  return provenance;
}

void AddStudyOptions(CLI::App& command, StudyOptions& study, const std::string& what) {
  command.add_option("input", study.input, what + "; - for standard input")
      ->required()
      ->type_name("FILE");
  command
      .add_option("-o,--output", study.output,
                  "the results table (CSV); standard output when not given")
      ->type_name("FILE");
  command.add_flag("--keep-going", study.keep_going,
                   "score the valid clients and list the refused ones, instead of stopping at "
                   "the first bad input");
}

// Whether a command's options are worth building. Declaring them costs a
// run more than a whole BAC table does, so only a command the command line
// names gets its options; the rest are there by name and description. With
// no command named (--help, --version, a mistake) every one gets them, so
// that help and error messages read as always. A word that only happens to
// be a command's name (a file called "report") just builds one more.
class NamedCommands {
 public:
  NamedCommands(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) words_.emplace_back(argv[i]);
    all_ = std::none_of(std::begin(kCommands), std::end(kCommands), [this](std::string_view name) {
      return Names(name);
    });
  }
  bool operator()(std::string_view command) const { return all_ || Names(command); }

 private:
  static constexpr std::string_view kCommands[] = {"form90", "weekly",   "bac-table",
                                                   "bac",    "outcomes", "report"};
  bool Names(std::string_view command) const {
    return std::find(words_.begin(), words_.end(), command) != words_.end();
  }
  std::vector<std::string_view> words_;
  bool all_ = true;
};

int RunCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               const fs::path& executable) {
  const NamedCommands named(argc, argv);
  CLI::App app{
      "Scores whole studies with the calculations of the Gavrol program, without its "
      "screen, writing the same results and files.",
      "gavrol-batch"};
  app.set_version_flag("--version", std::string("gavrol-batch ") + ProgramVersion());
  app.require_subcommand(1);
  app.fallthrough();
  app.footer(
      "Exit status: 0 all scored; 1 bad input (the run stopped, or clients were refused); "
      "2 bad options or unusable files. See docs/batch.md.");

  CommonOptions common;
  app.add_option("--setup", common.setup,
                 "the SETUP.DAT to compute with (default: the one installed with the system)")
      ->type_name("FILE");
  app.add_option("--drink-unit", common.drink_unit,
                 "the drink-unit definition: A Australian, B British, C Canadian, U United "
                 "States, I International")
      ->check(CLI::IsMember({"A", "B", "C", "U", "I"}, CLI::ignore_case))
      ->type_name("CODE");
  app.add_option("--weight-unit", common.weight_unit, "P pounds, K kilograms")
      ->check(CLI::IsMember({"P", "K"}, CLI::ignore_case))
      ->type_name("CODE");

  StudyOptions form90_study;
  std::string records_file;
  Form90Options form90_options;
  CLI::App* form90 = app.add_subcommand(
      "form90", "Form 90 summaries: the 90-day window and the 27 summary entries per client");
  AnalysisOptions form90_analysis;
  if (named("form90")) {
    AddStudyOptions(*form90, form90_study,
                    "one row per client-day: client_id, begin_date, final_date, date, sdus "
                    "[, peak_bac] [, sex]");
    AddAnalysisOptions(*form90, form90_analysis);
    form90
        ->add_option("--records", records_file,
                     "also append each client's 18-line record, as \"ASCII file out\" does")
        ->type_name("FILE");
    form90->add_flag("--missing-days-zero", form90_options.missing_days_zero,
                     "count a day of the period without a row as 0 standard drinks");
  }

  StudyOptions weekly_study;
  std::string report_dir;
  WeeklyOptions weekly_options;
  CLI::App* weekly = app.add_subcommand(
      "weekly", "Weekly BAC profiles: the maxima, the 168 hourly values and the SDU total");
  AnalysisOptions weekly_analysis;
  std::string weekly_bac_models;
  if (named("weekly")) {
    AddStudyOptions(*weekly, weekly_study,
                    "one row per drink: client_id, [name,] gender, weight, begin_day, weekday, "
                    "time, sdus");
    AddAnalysisOptions(*weekly, weekly_analysis);
    weekly
        ->add_option("--report", report_dir,
                     "also write each client's report to DIR/<client_id>.txt, as the disk-file "
                     "destination does")
        ->check(CLI::ExistingDirectory)
        ->type_name("DIR");
    weekly->add_flag("--drink-data", weekly_options.drink_data,
                     "the reports include the drink list (\"Include drink data\")");
    weekly
        ->add_option("--bac-models", weekly_bac_models,
                     "also each equation's hourly curve and band (legacy, widmark, watson; "
                     "watson takes the optional age and height_cm columns)")
        ->check(BacModelsValidator())
        ->type_name("LIST");
  }

  BacTableRequest table_request;
  std::string table_output;
  std::string compressed;
  std::string prose_file;
  CLI::App* bac_table =
      app.add_subcommand("bac-table", "The BAC tables of one person, as a disk file");
  if (named("bac-table")) {
    bac_table->add_option("--gender", table_request.gender, "F or M")
        ->required()
        ->check(CLI::IsMember({"F", "M"}, CLI::ignore_case));
    bac_table
        ->add_option("--weight", table_request.weight_text, "the body weight, in the weight unit")
        ->required();
    bac_table->add_option("--name", table_request.name, "the name printed on the tables");
    bac_table->add_option("--id", table_request.id, "the ID printed on the tables");
    bac_table
        ->add_option("-o,--output", table_output, "the table file; standard output when not given")
        ->type_name("FILE");
    bac_table
        ->add_option("--compressed", compressed,
                     "Y: one page of hours 0-25 (compressed pitch); N: two pages")
        ->check(CLI::IsMember({"Y", "N"}, CLI::ignore_case));
    bac_table->add_option("--max-bac", table_request.max_bac, "the largest BAC printed as a number")
        ->check(CLI::Range(100, 2000));
    bac_table->add_option("--drinks", table_request.drink_count, "the number of SDU rows")
        ->check(CLI::Range(10, 50));
    CLI::Option* prose = bac_table->add_option(
        "--prose", prose_file, "the prose printed after the tables (default: the settings' file)");
    bac_table->add_flag("--no-prose", table_request.no_prose, "print no prose after the tables")
        ->excludes(prose);
  }

  BacCommandOptions bac_options;
  CLI::App* bac = AddBacCommand(app, bac_options, named("bac"));
  OutcomesRequest outcomes_request;
  CLI::App* outcomes = AddOutcomesCommand(app, outcomes_request, named("outcomes"));
  const std::unique_ptr<ReportCommand> report = AddReportCommand(app, named("report"));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e, out, err);
    return status == 0 ? kAllScored : kUsageError;
  }
  if (!compressed.empty()) table_request.compressed_pitch = Code(compressed);
  if (!prose_file.empty()) table_request.prose_file = prose_file;
  if (outcomes->parsed()) {
    return RunOutcomes(outcomes_request, out, err, nullptr, CommandLine(argc, argv));
  }
  if (report->outcomes != nullptr && report->outcomes->parsed()) return RunOutcomesReport(*report, CommandLine(argc, argv), err);

  try {
    if (bac->parsed()) return RunBacCommand(bac_options, out, err);
    const BatchSettings settings = LoadBatchSettings(Choice(common), executable);
    const RunDescription form90_run{"form90", CommandLine(argc, argv),
                                    "Form 90 study: " + form90_study.input,
                                    "One row per client and day of the analysed period.",
                                    RunProvenance(settings)};
    if (form90->parsed()) {
      std::optional<AppendOutput> records;
      if (!records_file.empty()) {
        RefuseOutputOverInput(form90_study.input, records_file, "--records");
        records.emplace(records_file);
      }
      return ScoreStudy(form90_study, form90_analysis, form90_run, out, err,
                        records ? &*records : nullptr, nullptr, true, [&](StudyOutputs& outputs) {
                          return Form90Scorer(settings, form90_options, outputs,
                                              records ? &*records : nullptr);
                        });
    }
    const RunDescription weekly_run{"weekly", CommandLine(argc, argv),
                                    "Weekly study: " + weekly_study.input,
                                    "One row per client and hour of the week (168 rows a client).",
                                    RunProvenance(settings)};
    if (report->command->parsed()) {
      return RunReport(*report, settings, weekly_run, form90_run, out, err);
    }
    if (weekly->parsed()) {
      if (!report_dir.empty()) weekly_options.report_dir = report_dir;
      if (!weekly_bac_models.empty()) weekly_options.bac_models = BacEquations(weekly_bac_models);
      return ScoreStudy(weekly_study, weekly_analysis, weekly_run, out, err, nullptr, nullptr, true,
                        [&](StudyOutputs& outputs) {
                          return WeeklyScorer(settings, weekly_options, outputs);
                        });
    }
    try {
      const std::string text = BacTableText(settings, table_request);
      TableOutput file(table_output, out);
      file.Write(text);
      file.Commit();
      return kAllScored;
    } catch (const Refusal& refusal) {
      Say(err, "bac-table: " + refusal.reason);
      return kInputRefused;
    }
  } catch (const SettingsError& e) {
    Say(err, e.what());
  } catch (const InputFileError& e) {
    Say(err, e.what());
  } catch (const OutputError& e) {
    Say(err, e.what());
  }
  return kUsageError;
}

}  // namespace

int RunBatch(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
             const fs::path& executable) {
  // Whatever fails, the run ends with a message and an exit status of its
  // own, never with an exception that aborts it (and leaves its new copies).
  const InterruptionGuard signals;
  try {
    return RunCommand(argc, argv, out, err, executable);
  } catch (const Interrupted& e) {
    Say(err, "stopped by signal " + std::to_string(e.signal));
    return 128 + e.signal;
  } catch (const RuntimeError& e) {
    Say(err, "run-time error " + std::to_string(e.code()) + ": " + e.what());
  } catch (const Refusal& refusal) {
    Say(err, refusal.reason);
  } catch (const ModuleError& e) {
    Say(err, e.what());
  } catch (const std::bad_alloc&) {
    Say(err, "out of memory");
  } catch (const std::exception& e) {
    Say(err, std::string("failed: ") + e.what());
  } catch (...) {
    Say(err, "failed for an unknown reason");
  }
  return kUsageError;
}

}  // namespace gavrol::batch
