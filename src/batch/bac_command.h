// gavrol-batch bac: the peak BAC of drinking occasions (so many drinks over
// so many hours, as the peak-BAC calculator asks) by several equations side
// by side, each with its band, one table row per occasion and equation.
//
//   gavrol-batch bac OCCASIONS.csv -o OUT.csv --input-unit UNIT [--bac-models LIST]
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "outcomes/bac_models.h"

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
  bool keep_going = false;
};

// Adds the command and its options to `app`; they are read into `options`.
CLI::App* AddBacCommand(CLI::App& app, BacCommandOptions& options);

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
