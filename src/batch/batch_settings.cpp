#include "batch/batch_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "batch/fields.h"
#include "calc/formulas.h"
#include "core/runtime_error.h"
#include "core/setup_record.h"

#ifndef GAVROL_VERSION
#define GAVROL_VERSION "unknown"
#endif
#ifndef GAVROL_INSTALLED_DATA_DIR
#define GAVROL_INSTALLED_DATA_DIR "/usr/local/share/gavrol"
#endif

namespace gavrol::batch {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSetupFileName = "SETUP.DAT";

// The record, read from a file that must be a plain file of a few bytes: a
// directory, a device (/dev/zero), a FIFO or a large file given by mistake
// is refused before anything is read, so that nothing hangs or fills memory.
SetupRecord ReadSetupRecord(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw SettingsError("cannot read " + file.string() + ": " + std::strerror(errno));
  struct stat st {};
  std::string why;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = "it is a directory";
  } else if (!S_ISREG(st.st_mode)) {
    why = "it is not a regular file (a device, a FIFO or a socket)";
  } else if (st.st_size > kLongestSetupFile) {
    why = "it is " + std::to_string(st.st_size) + " bytes long, and a SETUP.DAT is " +
          std::to_string(SetupRecord::kLength);
  }
  std::string bytes(static_cast<std::size_t>(SetupRecord::kLength), '\0');
  std::size_t got = 0;
  while (why.empty() && got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = std::strerror(errno);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!why.empty()) throw SettingsError("cannot read " + file.string() + ": " + why);
  bytes.resize(got);
  const SetupRecord record = SetupRecord::FromBytes(bytes);
  if (!record.HasValidSignature()) {
    throw SettingsError(file.string() + " is no SETUP.DAT of this system (its signature is wrong)");
  }
  return record;
}

// A whole-number field of the record, or why it cannot be read; `setting`
// keeps its value then.
std::optional<std::string> ReadWholeNumber(const std::string& field, float& setting) {
  try {
    setting = WholeNumberField(field);
    return std::nullopt;
  } catch (const RuntimeError& error) {
    return "\"" + field.substr(0, field.find_last_not_of(' ') + 1) +
           "\" cannot be read as a number (run-time error " + std::to_string(error.code()) + ")";
  }
}

// The record's fields as the settings of a run, as start-up reads them.
void ApplyRecord(const SetupRecord& record, BatchSettings& batch) {
  Settings& settings = batch.settings;
  settings.SystemPath = PathSetting(record.SystemPath());
  settings.CompressedPitch = record.CompressedPitch();
  batch.table_max_bac_problem = ReadWholeNumber(record.TableMaxBac(), settings.TableMaxBac);
  batch.table_drink_count_problem =
      ReadWholeNumber(record.TableDrinkCount(), settings.TableDrinkCount);
  settings.PrintProse = record.PrintProse();
  settings.ProseFileName = record.ProseFileName();
  settings.WeightUnit = record.WeightUnit();
  settings.DrinkUnitCode = record.DrinkUnitCode();
  settings.LiquidUnit = record.LiquidUnit();
  settings.ForegroundColor = record.ForegroundColor();
  settings.BackgroundColor = record.BackgroundColor();
  settings.HighlightColor = record.HighlightColor();
}

std::string Printable(char c) {
  if (c >= 0x20 && c < 0x7F) return std::string("\"") + c + "\"";
  return "byte " + std::to_string(static_cast<unsigned char>(c));
}

}  // namespace

std::optional<fs::path> InstalledSetupFile(const fs::path& executable) {
  const fs::path bin = executable.parent_path();
  for (const fs::path& dir :
       {bin / ".." / "share" / "gavrol", bin / "system", fs::path(GAVROL_INSTALLED_DATA_DIR)}) {
    std::error_code ec;
    if (fs::is_regular_file(dir / kSetupFileName, ec)) {
      return (dir / kSetupFileName).lexically_normal();
    }
  }
  return std::nullopt;
}

BatchSettings LoadBatchSettings(const SettingsChoice& choice, const fs::path& executable) {
  std::optional<fs::path> file = choice.setup_file;
  if (!file) file = InstalledSetupFile(executable);
  if (!file) {
    throw SettingsError(
        "cannot find the SETUP.DAT installed with the system; give one with --setup");
  }
  BatchSettings batch;
  ApplyRecord(ReadSetupRecord(*file), batch);
  if (batch.table_max_bac_problem) {
    batch.table_max_bac_problem =
        file->string() + ": its maximum BAC, " + *batch.table_max_bac_problem;
  }
  if (batch.table_drink_count_problem) {
    batch.table_drink_count_problem =
        file->string() + ": its number of SDU rows, " + *batch.table_drink_count_problem;
  }
  batch.system_dir = file->parent_path();
  if (choice.drink_unit) batch.settings.DrinkUnitCode = *choice.drink_unit;
  if (choice.weight_unit) batch.settings.WeightUnit = *choice.weight_unit;

  // An unknown code would leave the formulas without a drink unit, and a
  // weight unit other than P or K reads as pounds in one place and as
  // kilograms in another: neither can be scored with.
  DescribeDrinkUnit(batch.settings.DrinkUnitCode, batch.units);
  if (batch.units.DrinkUnitFactor == 0) {
    throw SettingsError("the drink-unit code " + Printable(batch.settings.DrinkUnitCode) + " of " +
                        file->string() + " is none of A, B, C, U, I");
  }
  if (batch.settings.WeightUnit != 'P' && batch.settings.WeightUnit != 'K') {
    throw SettingsError("the weight unit " + Printable(batch.settings.WeightUnit) + " of " +
                        file->string() + " is neither P nor K");
  }
  return batch;
}

std::string WeightUnitName(char weight_unit) { return weight_unit == 'K' ? "kilograms" : "pounds"; }

std::vector<std::pair<std::string, std::string>> ProvenanceColumns(const BatchSettings& batch) {
  const auto number = [](float value) { return SingleText(value); };
  return {
      {"drink_unit", batch.units.DrinkUnitName},
      {"drink_unit_size", batch.units.DrinkUnitSize},
      {"sdus_per_us_drink", number(batch.units.DrinkUnitFactor)},
      {"weight_unit", WeightUnitName(batch.settings.WeightUnit)},
      {"gender_constant_m", number(GenderConstant('M'))},
      {"gender_constant_f", number(GenderConstant('F'))},
      {"elimination_rate", std::to_string(EliminationRate)},
      {"program_version", ProgramVersion()},
  };
}

const char* ProgramVersion() { return GAVROL_VERSION; }

}  // namespace gavrol::batch
