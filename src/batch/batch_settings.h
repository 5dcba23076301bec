// The settings a batch run computes with: read from a SETUP.DAT (the one given,
// or the one installed with the system), then changed by options, and the
// columns that name them in every output table.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/settings.h"

namespace gavrol::batch {

// Settings that cannot be used: an unreadable SETUP.DAT, a wrong signature,
// a unit code the formulas do not know.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SettingsChoice {
  std::optional<std::filesystem::path> setup_file;  // --setup
  std::optional<char> drink_unit;                   // --drink-unit
  std::optional<char> weight_unit;                  // --weight-unit
};

struct BatchSettings {
  Settings settings;
  UnitDescriptions units;
  // The directory of the SETUP.DAT read, where the prose file is looked for.
  std::filesystem::path system_dir;
  // A number field of the record that cannot be read (too large for a
  // single, "9E99"): why, for a command that needs it. The setting keeps
  // the value it had, as at the program's start-up after its error message.
  std::optional<std::string> table_max_bac_problem;
  std::optional<std::string> table_drink_count_problem;
};

// A SETUP.DAT is one 51-byte record; a file much longer than that, or one
// that is no regular file, is none.
inline constexpr long kLongestSetupFile = 4096;

// The SETUP.DAT installed with the system, seen from the running program at
// `executable`: ../share/gavrol beside its bin/ directory, system/ beside it
// (the build tree), else the data directory compiled in.
std::optional<std::filesystem::path> InstalledSetupFile(const std::filesystem::path& executable);

// Reads the record's settings as start-up does and applies the choices;
// the drink-unit description follows the drink-unit code in force.
BatchSettings LoadBatchSettings(const SettingsChoice& choice,
                                const std::filesystem::path& executable);

// "pounds" or "kilograms".
std::string WeightUnitName(char weight_unit);

// The columns that say what a table was computed with, name and value.
std::vector<std::pair<std::string, std::string>> ProvenanceColumns(const BatchSettings& settings);

// The program version every output names.
const char* ProgramVersion();

}  // namespace gavrol::batch
