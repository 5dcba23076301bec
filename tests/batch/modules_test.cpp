// gavrol-batch's private modules: the program links none of the drawing,
// statistics-file and crypto libraries; a run that needs no module runs
// without one, and a run that needs one it cannot load, or one of another
// build, stops with status 2 and one line naming the module, before
// anything is written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "batch_support.h"
#include "support/picture_checks.h"

namespace gavrol {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::RunChild;
using testing::Study;

std::string NeededLibraries(const std::string& file) {
  const auto dynamic = testing::CommandOutput("readelf -d '" + file + "'");
  EXPECT_TRUE(dynamic) << "readelf -d " << file;
  std::string needed;
  std::istringstream lines(dynamic.value_or(""));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("(NEEDED)") != std::string::npos) needed += line.substr(line.find('[')) + "\n";
  }
  return needed;
}

TEST(ModulesTest, TheProgramLinksNoneOfTheModulesLibrariesAndTheModulesDo) {
  const std::string program = NeededLibraries(GAVROL_BATCH_BINARY);
  EXPECT_THAT(program, HasSubstr("[libstdc++.so"));
  for (const char* library : {"cairo", "readstat", "crypto", "png", "fontconfig", "pixman"}) {
    EXPECT_THAT(program, Not(HasSubstr(library))) << program;
  }
  // The package's Depends come from what the modules link.
  EXPECT_THAT(NeededLibraries(GAVROL_BATCH_MEDIA),
              AllOf(HasSubstr("[libcairo.so"), HasSubstr("[libreadstat.so")));
  EXPECT_THAT(NeededLibraries(GAVROL_BATCH_DIGEST), HasSubstr("[libcrypto.so"));
}

// A copy of the program in a directory of its own, where it finds no
// module beside it and none in the private directory relative to it.
class ModulesMissingTest : public ::testing::Test {
 protected:
  ModulesMissingTest() {
    fs::create_directory(study_.path() / "bin");
    fs::copy_file(GAVROL_BATCH_BINARY, program_);
    // One client of 12 days.
    std::string days = "client_id,begin_date,final_date,date,sdus\n";
    for (int day = 1; day <= 12; ++day) {
      days += "A-1,03-01-2021,03-12-2021,03-" + std::string(day < 10 ? "0" : "") +
              std::to_string(day) + "-2021," + (day == 2 ? "7" : "1") + "\n";
    }
    study_.Write("days.csv", days);
  }

  testing::BatchRun Run(std::vector<std::string> args, const std::string& binary = {}) const {
    args.insert(args.begin(), {"--setup", study_.Setup()});
    return RunChild(binary.empty() ? program_ : binary, args, study_.path());
  }

  void Beside(const std::string& module, const std::string& name) const {
    fs::copy_file(module, study_.path() / "bin" / name);
  }

  Study study_;
  std::string program_ = (study_.path() / "bin" / "gavrol-batch").string();
};

TEST_F(ModulesMissingTest, ARunThatNeedsNoModuleScoresAsTheBuildTreesProgramDoes) {
  const auto table = Run({"form90", "days.csv"});
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.out, Run({"form90", "days.csv"}, GAVROL_BATCH_BINARY).out);
  EXPECT_THAT(table.out, HasSubstr("A-1,"));
  const auto bac = Run({"bac-table", "--gender", "M", "--weight", "150", "-o", "table.txt"});
  EXPECT_EQ(bac.status, 0) << bac.err;
  EXPECT_TRUE(study_.Exists("table.txt"));
}

TEST_F(ModulesMissingTest, ARunThatNeedsAModuleStopsNamingItBeforeWritingAnything) {
  const std::string media = "cannot load the pictures and statistics-files module ";
  const std::string digest = "cannot load the SHA-256 module ";
  const struct {
    std::vector<std::string> args;
    std::string module;
    std::string left_out;  // what the run must not have made
  } cases[] = {
      // The codebook beside -o needs the SHA-256 of the input; it is
      // loaded first, and is missing first.
      {{"form90", "days.csv", "-o", "t.csv"}, digest, "t.csv"},
      {{"form90", "days.csv", "--format", "sav", "-o", "t.sav"}, digest, "t.sav"},
      // From here on the SHA-256 module is there.
      {{"form90", "days.csv", "--format", "sav", "-o", "t.sav"}, media, "t.sav"},
      {{"form90", "days.csv", "--format", "dta"}, media, ""},
      {{"form90", "days.csv", "--plots", "pictures"}, media, "pictures"},
      {{"report", "form90", "days.csv", "--out", "report"}, media, "report"},
  };
  for (const auto& c : cases) {
    if (c.module == media && !fs::exists(study_.path() / "bin" / "gavrol-batch-digest.so")) {
      Beside(GAVROL_BATCH_DIGEST, "gavrol-batch-digest.so");
    }
    const auto run = Run(c.args);
    const std::string file = c.module == digest ? "gavrol-batch-digest.so" : "gavrol-batch-media.so";
    const std::string shown = c.args[0] + " " + c.args[2];
    EXPECT_EQ(run.status, 2) << shown;
    // One line: the module's path in the private directory, and the loader's reason.
    EXPECT_THAT(run.err, AllOf(StartsWith("gavrol-batch: " + c.module + study_.path().string()),
                               HasSubstr("/gavrol/" + file + ": "),
                               HasSubstr("No such file or directory"), EndsWith("\n")))
        << shown;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    if (!c.left_out.empty()) {
      EXPECT_FALSE(study_.Exists(c.left_out)) << c.left_out;
    }
  }
}

TEST_F(ModulesMissingTest, AnOutcomesRunWhoseCodebookCannotBeHashedDrawsAndWritesNothing) {
  // The codebook is written last, once every client is scored and drawn:
  // its module is needed from the start all the same.
  std::string days = "client_id,date,drinks\n";
  for (const char* client : {"C1", "C2"}) {
    for (int day = 1; day <= 9; ++day) {
      days += std::string(client) + ",2026-05-0" + std::to_string(day) + ",2\n";
    }
  }
  study_.Write("outcomes.csv", days);
  Beside(GAVROL_BATCH_MEDIA, "gavrol-batch-media.so");
  const auto run = Run({"outcomes", "outcomes.csv", "--input-unit", "US14", "-o", "t.csv",
                        "--plots", "pictures"});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, AllOf(StartsWith("gavrol-batch: cannot load the SHA-256 module "),
                             HasSubstr("/gavrol/gavrol-batch-digest.so: ")));
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_FALSE(study_.Exists("pictures"));
  EXPECT_FALSE(study_.Exists("t.csv"));
  // With the module there, the same run writes them all.
  Beside(GAVROL_BATCH_DIGEST, "gavrol-batch-digest.so");
  const auto whole = Run({"outcomes", "outcomes.csv", "--input-unit", "US14", "-o", "t.csv",
                          "--plots", "pictures"});
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_TRUE(study_.Exists("pictures/C1.svg"));
  EXPECT_THAT(study_.Read("t.csv.codebook.md"), HasSubstr("- input SHA-256: "));
}

TEST_F(ModulesMissingTest, AModuleOfAnotherBuildIsRefusedAndARunThatNeedsNoneNeverLoadsIt) {
  // The stale module would trap if anything but its token were called.
  Beside(GAVROL_STALE_MODULE, "gavrol-batch-media.so");
  Beside(GAVROL_BATCH_DIGEST, "gavrol-batch-digest.so");
  const auto table = Run({"form90", "days.csv", "-o", "t.csv"});
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_THAT(study_.Read("t.csv.codebook.md"), HasSubstr("- input SHA-256: "));

  const auto sav = Run({"form90", "days.csv", "--format", "sav", "-o", "t.sav"});
  EXPECT_EQ(sav.status, 2);
  EXPECT_EQ(sav.err, "gavrol-batch: cannot load the pictures and statistics-files module " +
                         (study_.path() / "bin" / "gavrol-batch-media.so").string() +
                         ": it was built for another gavrol-batch (build 0.00-stale, this "
                         "program's is " +
                         GAVROL_MODULE_BUILD_TOKEN + ")\n");
  EXPECT_FALSE(study_.Exists("t.sav"));
}

}  // namespace
}  // namespace gavrol
