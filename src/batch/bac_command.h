// gavrol-batch bac: the peak BAC of drinking occasions (so many drinks over
// so many hours, as the peak-BAC calculator asks) by several equations side
// by side, each with its band, one table row per occasion and equation.
//
//   gavrol-batch bac OCCASIONS.csv -o OUT.csv --input-unit UNIT [--bac-models LIST]
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "export/table.h"
#include "outcomes/bac_models.h"
#include "outcomes/drink_units.h"

namespace CLI {
class App;
class Validator;
}

namespace gavrol::batch {

struct BacCommandOptions {
  std::string input;
  std::string output;
  std::string input_unit;
  std::string models = "legacy,widmark,watson";
  std::string beta;     // % an hour, as typed; empty: Widmark's 0.015
  std::string r_men;    // empty: 0.68
  std::string r_women;  // empty: 0.55
  std::string codebook;  // empty: beside -o
  bool keep_going = false;
};

// One drinking occasion: so many drinks of the input's unit over so many
// hours.
struct BacOccasion {
  std::string client_id;
  std::string name;  // the occasion's own name, or empty
  long line = 0;     // in the input file
  outcomes::Drinker drinker;
  float drinks = 0;
  float hours = 0;
  // When not empty, no equation can be applied (the sex or the weight is
  // not known): every row is NA, for this reason.
  std::string not_applied;
};

// The rows of the bac table: one per occasion and equation.
class BacRowWriter {
 public:
  BacRowWriter(const outcomes::DrinkDefinition& unit, std::vector<outcomes::BacEquation> equations,
               const outcomes::WidmarkParameters& parameters);
  // CR LF included.
  static std::string HeaderLine();
  std::string Rows(const BacOccasion& occasion) const;

 private:
  outcomes::BacEstimate Estimate(outcomes::BacEquation equation, const outcomes::Drinker& drinker,
                                 const outcomes::LegacyDrinks& legacy, float grams,
                                 float hours) const;

  const outcomes::DrinkDefinition& unit_;
  std::vector<outcomes::BacEquation> equations_;
  outcomes::WidmarkParameters parameters_;
  std::string provenance_;
};

// The columns of the bac table, for codebooks.
std::vector<exporting::Column> BacTableColumns();

// Adds the command and its options to `app`; they are read into `options`.
// Without `with_options`, the command by its name and description only.
CLI::App* AddBacCommand(CLI::App& app, BacCommandOptions& options, bool with_options = true);

// Scores the occasions file. Exit statuses as every command's (batch_cli.h).
// Throws InputFileError or OutputError for files that cannot be used.
int RunBacCommand(const BacCommandOptions& options, std::ostream& out, std::ostream& err);

// The equations of a --bac-models list; throws std::invalid_argument with
// the reason for a list that names none or an unknown one.
std::vector<outcomes::BacEquation> BacEquations(const std::string& list);

// The check of a --bac-models option.
CLI::Validator BacModelsValidator();

// A value of an estimate's column: its number, or NA.
std::string BacText(const std::optional<float>& value);

}  // namespace gavrol::batch
