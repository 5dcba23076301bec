#include "batch/bac_table_command.h"

#include "batch/client_stream.h"
#include "batch/outputs.h"
#include "calc/bac_table_writer.h"
#include "platform/files.h"

namespace gavrol::batch {
namespace {

// The prose file is read by the program's own text-file reading, so that its
// lines come out as the screen copies them; a failure names the file.
class ProseErrors : public ErrorHandler {
 public:
  explicit ProseErrors(std::string name) : name_(std::move(name)) {}
  Recovery Handle(const RuntimeError& error) override {
    std::string what = "error " + std::to_string(error.code());
    if (error.code() == kFileNotFound || error.code() == kPathNotFound) what = "no such file";
    if (error.code() == kPermissionDenied) what = "access denied";
    throw Refusal{"cannot read the prose file " + name_ + " (" + what +
                  "); name another with --prose, or leave it out with --no-prose"};
  }

 private:
  std::string name_;
};

// A prose file is a text of a few pages. One that is no regular file (a
// FIFO would hang the run, /dev/zero would fill memory) or is far longer is
// refused before it is opened.
constexpr std::uintmax_t kLongestProse = std::uintmax_t{1} << 20;

void CopyProse(const std::filesystem::path& path, TextSink& out) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!ec && !std::filesystem::is_regular_file(status)) {
    throw Refusal{"the prose file " + path.string() +
                  " is not a regular file; name another with --prose, or leave it out with "
                  "--no-prose"};
  }
  if (!ec && std::filesystem::file_size(path, ec) > kLongestProse && !ec) {
    throw Refusal{"the prose file " + path.string() + " is longer than " +
                  std::to_string(kLongestProse) +
                  " bytes, too long for prose; name another with --prose, or leave it out with "
                  "--no-prose"};
  }
  ProseErrors errors(path.string());
  FileSystem files(errors);
  TextFile prose = files.OpenText(path.string(), TextMode::kInput);
  while (!prose.AtEnd()) out.WriteLine(prose.ReadLine());
  prose.Close();
}

}  // namespace

std::string BacTableText(const BatchSettings& batch, const BacTableRequest& request) {
  // A table setting the SETUP.DAT gives unreadably is not guessed at.
  if (batch.table_max_bac_problem && !request.max_bac) {
    throw SettingsError(*batch.table_max_bac_problem + "; give one with --max-bac");
  }
  if (batch.table_drink_count_problem && !request.drink_count) {
    throw SettingsError(*batch.table_drink_count_problem + "; give one with --drinks");
  }
  Settings settings = batch.settings;
  if (request.compressed_pitch) settings.CompressedPitch = *request.compressed_pitch;
  if (request.max_bac) settings.TableMaxBac = static_cast<float>(*request.max_bac);
  if (request.drink_count) settings.TableDrinkCount = static_cast<float>(*request.drink_count);
  if (request.no_prose) settings.PrintProse = 'N';
  if (request.prose_file) settings.PrintProse = 'Y';

  BacTablePerson person;
  person.gender = std::string(1, Take(ReadGender(request.gender), "--gender"));
  person.name = Take(ReadProgramText(request.name, 25), "--name");
  person.id = Take(ReadProgramText(request.id, 10), "--id");
  person.weight_text = request.weight_text;
  person.weight = Take(ReadNumber(request.weight_text), "--weight");
  if (person.weight <= 0) throw Refusal{"--weight: must be greater than 0"};

  StringSink out;
  RefuseOnError errors;
  WriteBacTables(person, settings, batch.units, errors,
                 [&](std::string_view line) { out.WriteLine(line); });
  if (settings.PrintProse == 'Y') {
    CopyProse(request.prose_file.value_or(batch.system_dir / ProseFileName(settings)), out);
  }
  return std::move(out.text());
}

}  // namespace gavrol::batch
