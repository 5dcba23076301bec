#include "batch/bac_command.h"

#include <CLI/CLI.hpp>
#include <array>
#include <charconv>
#include <sstream>
#include <stdexcept>

#include "batch/analysis_outputs.h"
#include "batch/batch_cli.h"
#include "batch/batch_settings.h"
#include "batch/client_stream.h"
#include "batch/csv_input.h"
#include "batch/fields.h"
#include "batch/media.h"
#include "batch/outputs.h"
#include "core/numbers.h"
#include "export/codebook.h"
#include "outcomes/drink_units.h"

namespace gavrol::batch {

using outcomes::BacEquation;
using outcomes::BacEstimate;

namespace {

enum Column : std::size_t {
  kClientId,
  kSex,
  kWeightKg,
  kDrinks,
  kHours,
  kAge,
  kHeightCm,
  kOccasion
};

constexpr ColumnSpec kColumns[] = {
    {"client_id", true}, {"sex", true}, {"weight_kg", true},  {"drinks", true},
    {"hours", true},     {"age", false}, {"height_cm", false}, {"occasion", false},
};

float Store(long double value) { return static_cast<float>(value); }

std::string DoubleText(double value) {
  std::array<char, 64> buffer{};
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  (void)error;
  return std::string(buffer.data(), end);
}

// A number of the file that must be more than 0 (or at least 0).
float Positive(std::string_view text, std::string_view column, bool zero_allowed) {
  const float value = Take(ReadNumber(text), column);
  if (zero_allowed ? value < 0 : value <= 0) {
    throw Refusal{std::string(column) + ": must be " +
                  (zero_allowed ? "0 or more" : "greater than 0")};
  }
  return value;
}

// F, M, female or male, in any case: what study files write by habit.
FieldResult<char> ReadSexField(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == "f" || lower == "female") return 'F';
  if (lower == "m" || lower == "male") return 'M';
  return FieldProblem{"\"" + std::string(text) + "\" is not a sex (F, M, female or male)"};
}

std::optional<float> Optional(const ClientRow& row, std::size_t column, std::string_view name) {
  if (row.Field(column).empty()) return std::nullopt;
  return Positive(row.Field(column), name, false);
}

std::string NameList() {
  std::string names;
  for (const outcomes::DrinkDefinition& d : outcomes::DrinkDefinitions()) {
    names += (names.empty() ? "" : ", ") + d.name;
  }
  return names;
}

class OccasionScorer {
 public:
  OccasionScorer(const BacCommandOptions& options, TableOutput& table)
      : table_(table),
        writer_(*outcomes::FindDrinkDefinition(options.input_unit), BacEquations(options.models),
                Parameters(options)) {}

  // One occasion, written as one row per equation; throws Refusal, and then
  // writes nothing.
  void Score(const ClientRow& row) {
    BacOccasion occasion;
    occasion.client_id = row.Field(kClientId);
    if (occasion.client_id.empty()) throw Refusal{"client_id: is empty"};
    occasion.name = row.Field(kOccasion);
    occasion.line = row.line();
    occasion.drinker.sex = Take(ReadSexField(row.Field(kSex)), "sex");
    occasion.drinker.weight_kg = Positive(row.Field(kWeightKg), "weight_kg", false);
    occasion.drinks = Positive(row.Field(kDrinks), "drinks", true);
    occasion.hours = Positive(row.Field(kHours), "hours", true);
    occasion.drinker.age = Optional(row, kAge, "age");
    occasion.drinker.height_cm = Optional(row, kHeightCm, "height_cm");
    table_.Write(writer_.Rows(occasion));
  }

 private:
  static outcomes::WidmarkParameters Parameters(const BacCommandOptions& options) {
    outcomes::WidmarkParameters parameters;
    if (!options.beta.empty()) parameters.beta = Store(Val(options.beta) * 1000.0L);
    if (!options.r_men.empty()) parameters.r_men = Val(options.r_men);
    if (!options.r_women.empty()) parameters.r_women = Val(options.r_women);
    return parameters;
  }

  TableOutput& table_;
  BacRowWriter writer_;
};

void Say(std::ostream& err, const std::string& message) {
  err << "gavrol-batch: " << message << '\n';
}

// What the table holds and how it was made, named in words.
void WriteBacCodebook(const std::filesystem::path& path, const BacCommandOptions& options) {
  const outcomes::DrinkDefinition& unit = *outcomes::FindDrinkDefinition(options.input_unit);
  const auto given = [](const std::string& text, const char* otherwise) {
    return text.empty() ? std::string(otherwise) : text;
  };
  exporting::Provenance provenance = {
      {"program", std::string("gavrol-batch ") + ProgramVersion()},
      {"command", "bac"},
      {"input file", options.input},
  };
  try {
    provenance.push_back({"input SHA-256", LoadDigest().FileSha256(options.input)});
  } catch (const std::runtime_error& e) {
    provenance.push_back({"input SHA-256", std::string("not available (") + e.what() + ")"});
  }
  provenance.push_back({"input unit", unit.name + ": " + unit.description + ", " +
                                          DoubleText(unit.grams) + " g of ethanol"});
  provenance.push_back({"equations", options.models});
  provenance.push_back({"widmark r", "men " + given(options.r_men, "0.68") + ", women " +
                                         given(options.r_women, "0.55")});
  provenance.push_back(
      {"elimination (widmark, watson)", given(options.beta, "0.015") + " % an hour"});
  provenance.push_back({"band " + std::string(outcomes::BandName()), outcomes::BandDefinition()});
  provenance.push_back({"time of the run (UTC)", exporting::RunTime()});
  const std::vector<exporting::Column> columns = BacTableColumns();
  const exporting::CodebookFile files[] = {
      {options.output.empty() ? "(standard output)" : options.output,
       "One row per occasion and equation.", exporting::Format::kCsv, columns}};
  std::ostringstream unused;
  TableOutput file(path, unused);
  file.Write(exporting::CodebookText("Codebook: gavrol-batch bac", provenance, files));
  file.Commit();
}

}  // namespace

BacRowWriter::BacRowWriter(const outcomes::DrinkDefinition& unit,
                           std::vector<outcomes::BacEquation> equations,
                           const outcomes::WidmarkParameters& parameters)
    : unit_(unit), equations_(std::move(equations)), parameters_(parameters) {
  AddField(provenance_, CsvField(unit_.name));
  AddField(provenance_, DoubleText(unit_.grams));
  AddField(provenance_, CsvField(std::string(outcomes::BandName())));
  AddField(provenance_, CsvField(outcomes::BandDefinition()));
  AddField(provenance_, ProgramVersion());
}

std::string BacRowWriter::HeaderLine() {
  return "client_id,model,peak_bac,peak_bac_low,peak_bac_high,occasion,line,sex,weight_kg,"
         "drinks,hours,age,height_cm,grams,r,beta,na_reason,input_unit,input_unit_grams,band,"
         "band_definition,program_version\r\n";
}

std::string BacRowWriter::Rows(const BacOccasion& occasion) const {
  const outcomes::Drinker& drinker = occasion.drinker;
  // The input's definition is applied once, here: grams from now on, but
  // the screens' own units go into the screens' equation as they stand.
  const float grams = Store(static_cast<long double>(occasion.drinks) * unit_.grams);
  outcomes::LegacyDrinks legacy{unit_.legacy_code, occasion.drinks};
  if (unit_.legacy_code == 0) {
    legacy = {'U', Store(static_cast<long double>(grams) / outcomes::LegacyUsDrinkGrams())};
  }

  std::string described;
  AddField(described, CsvField(occasion.name));
  AddField(described, std::to_string(occasion.line));
  const bool sex_known = drinker.sex == 'F' || drinker.sex == 'M';
  AddField(described, sex_known ? std::string(1, drinker.sex) : std::string("NA"));
  AddField(described, drinker.weight_kg > 0 ? SingleText(drinker.weight_kg) : std::string("NA"));
  AddField(described, SingleText(occasion.drinks));
  AddField(described, SingleText(occasion.hours));
  AddField(described, BacText(drinker.age));
  AddField(described, BacText(drinker.height_cm));
  AddField(described, SingleText(grams));

  std::string lines;
  for (BacEquation equation : equations_) {
    BacEstimate e;
    if (occasion.not_applied.empty()) {
      e = Estimate(equation, drinker, legacy, grams, occasion.hours);
    } else {
      e.na_reason = occasion.not_applied;
    }
    std::string line = CsvField(occasion.client_id);
    AddField(line, std::string(outcomes::EquationName(equation)));
    AddField(line, BacText(e.bac ? std::optional(e.bac->peak) : std::nullopt));
    AddField(line, BacText(e.bac ? std::optional(e.bac->low) : std::nullopt));
    AddField(line, BacText(e.bac ? std::optional(e.bac->high) : std::nullopt));
    line += described;
    AddField(line, BacText(e.r));
    AddField(line, occasion.not_applied.empty() ? SingleText(e.beta) : std::string("NA"));
    AddField(line, CsvField(e.na_reason));
    line += provenance_;
    line += "\r\n";
    lines += line;
  }
  return lines;
}

BacEstimate BacRowWriter::Estimate(BacEquation equation, const outcomes::Drinker& drinker,
                                   const outcomes::LegacyDrinks& legacy, float grams,
                                   float hours) const {
  switch (equation) {
    case BacEquation::kLegacy:
      return outcomes::LegacyPeak(drinker, legacy, hours);
    case BacEquation::kWidmark:
      return outcomes::WidmarkPeak(drinker, grams, hours, parameters_);
    case BacEquation::kWatson:
      return outcomes::WatsonPeak(drinker, grams, hours, parameters_);
  }
  return {};
}

std::vector<exporting::Column> BacTableColumns() {
  using exporting::ColumnType;
  const auto number = [](std::string name, std::string unit, std::string definition,
                         std::string na_rule = {}) {
    return exporting::Column{name, ColumnType::kNumber, name, std::move(unit),
                             std::move(definition), std::move(na_rule), {}};
  };
  const auto text = [](std::string name, std::string definition) {
    return exporting::Column{name, ColumnType::kText, name, "", std::move(definition), {}, {}};
  };
  const std::string na = "NA where the equation lacks its inputs: watson without age or "
                         "height_cm; every equation without the sex or the weight.";
  return {
      text("client_id", "The person."),
      text("model", "The equation: legacy (the screens' own), widmark or watson."),
      number("peak_bac", "mg%", "The BAC at the end of the hours, never below 0.", na),
      number("peak_bac_low", "mg%", "The band's low end: " + outcomes::BandDefinition() + ".", na),
      number("peak_bac_high", "mg%", "The band's high end (see peak_bac_low).", na),
      text("occasion", "The occasion's name as given (the date, for the day peaks)."),
      {"line", ColumnType::kInteger, "line", "", "The occasion's line in the input file.", {}, {}},
      text("sex", "F or M; NA when not known."),
      number("weight_kg", "kg", "The body weight.", "NA when not known."),
      number("drinks", "drinks", "The drinks, in the input unit."),
      number("hours", "hours", "The hours they were drunk over."),
      number("age", "years", "The age.", "NA when not given."),
      number("height_cm", "cm", "The height.", "NA when not given."),
      number("grams", "g", "The grams of ethanol the drinks hold."),
      number("r", "", "The distribution factor used.", "NA for legacy, which has none."),
      number("beta", "mg% an hour", "The elimination rate used.", "NA when no equation applies."),
      text("na_reason", "Why the estimate is NA; empty otherwise."),
      text("input_unit", "The drink definition of the drinks column."),
      number("input_unit_grams", "g", "Grams of ethanol in one drink of the input unit."),
      text("band", "The band's name."),
      text("band_definition", "The band's definition."),
      text("program_version", "The program's version."),
  };
}

std::vector<BacEquation> BacEquations(const std::string& list) {
  auto parsed = outcomes::ParseEquationList(list);
  if (auto* problem = std::get_if<std::string>(&parsed)) throw std::invalid_argument(*problem);
  return std::get<std::vector<BacEquation>>(std::move(parsed));
}

CLI::Validator BacModelsValidator() {
  return CLI::Validator(
      [](std::string& text) {
        auto parsed = outcomes::ParseEquationList(text);
        auto* problem = std::get_if<std::string>(&parsed);
        return problem != nullptr ? *problem : std::string();
      },
      "LIST");
}

std::string BacText(const std::optional<float>& value) {
  return value ? SingleText(*value) : std::string("NA");
}

CLI::App* AddBacCommand(CLI::App& app, BacCommandOptions& options, bool with_options) {
  CLI::App* bac = app.add_subcommand(
      "bac",
      "Peak BAC of drinking occasions by several equations side by side, each with its band");
  if (!with_options) return bac;
  bac->add_option("input", options.input,
                  "one row per occasion: client_id, sex, weight_kg, drinks, hours [, age, "
                  "height_cm, occasion]")
      ->required()
      ->type_name("FILE");
  bac->add_option("-o,--output", options.output,
                  "the results table (CSV); standard output when not given")
      ->type_name("FILE");
  std::vector<std::string> names;
  for (const outcomes::DrinkDefinition& d : outcomes::DrinkDefinitions()) names.push_back(d.name);
  bac->add_option("--input-unit", options.input_unit,
                  "the drink definition of the drinks column: " + NameList())
      ->required()
      ->check(CLI::IsMember(names))
      ->type_name("UNIT");
  bac->add_option("--bac-models", options.models,
                  "the equations, in the order wanted: legacy, widmark, watson (default: all)")
      ->check(BacModelsValidator())
      ->type_name("LIST");
  bac->add_option("--beta", options.beta,
                  "the elimination rate of widmark and watson, in % an hour (default 0.015)")
      ->check(CLI::NonNegativeNumber)
      ->type_name("RATE");
  bac->add_option("--r-men", options.r_men, "Widmark's r for men (default 0.68)")
      ->check(CLI::PositiveNumber)
      ->type_name("R");
  bac->add_option("--r-women", options.r_women, "Widmark's r for women (default 0.55)")
      ->check(CLI::PositiveNumber)
      ->type_name("R");
  bac->add_option("--codebook", options.codebook,
                  "the codebook of the table (default: beside -o, as OUT.csv.codebook.md)")
      ->type_name("FILE");
  bac->add_flag("--keep-going", options.keep_going,
                "score the valid occasions and list the refused ones, instead of stopping at "
                "the first bad input");
  return bac;
}

int RunBacCommand(const BacCommandOptions& options, std::ostream& out, std::ostream& err) {
  CsvInput input(options.input);
  if (!options.output.empty()) RefuseOutputOverInput(options.input, options.output, "-o");
  if (!options.codebook.empty()) {
    RefuseOutputOverInput(options.input, options.codebook, "--codebook");
  }
  // The codebook's SHA-256 module, before any occasion is scored.
  if (CodebookPath(options.output, options.codebook)) LoadDigest();
  TableOutput table(options.output, out);
  OccasionScorer scorer(options, table);
  const auto at = [&](long line) { return input.path() + ":" + std::to_string(line) + ": "; };

  CsvRow row;
  std::vector<int> index;
  if (!input.Next(row)) {
    table.Discard();
    Say(err, input.path() + ": the file is empty; its first line must name the columns");
    return kInputRefused;
  }
  if (auto problem = MapColumns(row, kColumns, nullptr, index)) {
    table.Discard();
    Say(err, at(row.line) + *problem);
    return kInputRefused;
  }
  table.Write(BacRowWriter::HeaderLine());
  const std::size_t width = row.fields.size();
  long scored = 0;
  std::vector<long> refused;
  while (input.Next(row)) {
    std::string problem = row.problem;
    if (problem.empty() && row.fields.size() != width) {
      problem = "has " + std::to_string(row.fields.size()) + " fields where the header names " +
                std::to_string(width);
    }
    if (problem.empty()) {
      const ClientRow occasion(row, index);
      try {
        scorer.Score(occasion);
        ++scored;
        continue;
      } catch (const Refusal& refusal) {
        const std::string_view id = occasion.Field(kClientId);
        problem = "client " + (id.empty() ? std::string("\"\"") : Excerpt(id)) + ": " +
                  refusal.reason;
      }
    }
    Say(err, at(row.line) + problem);
    refused.push_back(row.line);
    if (!options.keep_going) {
      table.Discard();
      Say(err, input.path() + ": stopped at bad input; " +
                   (options.output.empty()
                        ? std::string("the table on standard output is incomplete")
                        : "no table was written") +
                   " (--keep-going scores the other occasions)");
      return kInputRefused;
    }
  }
  table.Commit();
  if (const auto path = CodebookPath(options.output, options.codebook)) {
    WriteBacCodebook(*path, options);
  }
  std::string summary = input.path() + ": " + std::to_string(scored) +
                        (scored == 1 ? " occasion scored" : " occasions scored");
  if (!refused.empty()) {
    summary += ", " + std::to_string(refused.size()) + " refused (line";
    summary += refused.size() == 1 ? " " : "s ";
    for (std::size_t i = 0; i < refused.size(); ++i) {
      summary += (i == 0 ? "" : ", ") + std::to_string(refused[i]);
    }
    summary += ")";
  }
  Say(err, summary);
  return refused.empty() ? kAllScored : kInputRefused;
}

}  // namespace gavrol::batch
