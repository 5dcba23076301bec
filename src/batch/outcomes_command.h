// gavrol-batch outcomes: the standard outcome measures of a trial's daily
// drinking file, one row per client and visit, over the whole period and, when
// asked, over 30-day blocks and as change from the client's first visit. Days
// can be missing; every quantity is held in grams and reported in the drink
// definitions asked for.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/analysis_outputs.h"

namespace CLI {
class App;
}

namespace gavrol::batch {

struct OutcomesRequest {
  std::string input;
  std::string output;
  std::string input_unit;
  std::string report_units;  // U1,U2...
  std::vector<std::string> missing;
  bool missing_days_zero = false;
  std::string max_missing;
  std::string blocks;
  std::string change;
  std::string keep;  // COL1,COL2...
  std::optional<double> heavy_f_g;
  std::optional<double> heavy_m_g;
  std::optional<std::string> date_format;
  std::string shard;  // K/N
  // The peak BAC of every drinking day by these equations, to bac_days.
  std::string bac_models;
  std::string bac_days;
  bool keep_going = false;
  AnalysisOptions analysis;  // --format, --daily, --codebook, --plots
};

// Adds the command and its options to `app`; the request is filled when the
// command line is parsed. Without `with_options`, the command by its name and
// description only.
CLI::App* AddOutcomesCommand(CLI::App& app, OutcomesRequest& request,
                             bool with_options = true);

// Runs a parsed request: the exit status of gavrol-batch. `pages` (the
// report command's) takes each client-visit's page; no table is written then.
int RunOutcomes(const OutcomesRequest& request, std::ostream& out, std::ostream& err,
                ClientPages* pages = nullptr, const std::string& command_line = {});

}  // namespace gavrol::batch
