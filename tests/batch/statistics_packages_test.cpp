// The analysis files opened by the statistics environments analysts use:
// pandas reads the CSV table and the Stata daily file, R reads the CSV and
// the SPSS daily file, readstat's own converter both. Each is skipped,
// saying so, where it is not installed (python3-pandas; r-base-core with
// r-cran-foreign; readstat).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "batch_support.h"
#include "support/picture_checks.h"

namespace gavrol {
namespace {

using testing::CommandOutput;
using testing::RunBatchHere;
using testing::Study;

// Two clients of 12 days from 1 March 2021; the man drinks 7 SDUs (82 g,
// heavy) on day 2, the client without sex 3 SDUs on day 1.
std::string Days() {
  std::string text = "client_id,begin_date,final_date,date,sdus,sex\n";
  for (const std::string id : {"M-1", "U-2"}) {
    for (int day = 1; day <= 12; ++day) {
      const char* sdus = id == "M-1" && day == 2 ? "7" : id == "U-2" && day == 1 ? "3" : "0";
      text += id + ",03-01-2021,03-13-2021,03-" + (day < 10 ? "0" : "") + std::to_string(day) +
              "-2021," + sdus + "," + (id == "M-1" ? "M" : "") + "\n";
    }
  }
  return text;
}

// Writes the table (CSV) and the daily file in `format`; the daily file's path.
std::string Score(const Study& study, const std::string& format) {
  const std::string input = study.Write("days.csv", Days());
  const auto run =
      RunBatchHere({"--setup", study.Setup(), "form90", input, "-o", study.File("table.csv")});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto daily =
      RunBatchHere({"--setup", study.Setup(), "form90", input, "--format", format, "-o",
                    study.File("t." + format), "--daily", study.File("daily." + format)});
  EXPECT_EQ(daily.status, 0) << daily.err;
  return study.File("daily." + format);
}

// The first Python that has pandas: the one on the PATH, or Debian's own
// (python3-pandas installs for it, whatever else the PATH finds first).
std::optional<std::string> PythonWithPandas() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    if (CommandOutput(std::string(python) + " -c 'import pandas' 2>/dev/null")) return python;
  }
  return std::nullopt;
}

TEST(StatisticsPackagesTest, PandasReadsTheCsvTableAndTheStataDailyFile) {
  const std::optional<std::string> python = PythonWithPandas();
  if (!python) GTEST_SKIP() << "python3 with pandas (Debian python3-pandas) is not installed";
  Study study;
  const std::string daily = Score(study, "dta");
  const std::string script =
      "import pandas as pd\n"
      "t = pd.read_csv('" +
      study.File("table.csv") +
      "')\n"
      "d = pd.read_stata('" +
      daily +
      "', convert_categoricals=False)\n"
      "print(len(t), t['pct_days_abstinent_period'].tolist())\n"
      "print(len(d), int(d['heavy'].isna().sum()), d.loc[1, 'heavy'], round(d.loc[1, 'grams'], "
      "3))\n"
      "print(pd.read_stata('" +
      daily + "')['known'].iloc[0])\n";
  study.Write("read.py", script);
  const auto out = CommandOutput(*python + " '" + study.File("read.py") + "' 2>&1");
  ASSERT_TRUE(out.has_value());
  // 11 abstinent of 12 days each; 24 days, the 12 of the client without
  // sex NA; the man's day 2 heavy at 7 x 11.667 g; the known flag labelled.
  EXPECT_EQ(*out,
            "2 [91.66667, 91.66667]\n"
            "24 12 1.0 81.667\n"
            "yes\n");
}

TEST(StatisticsPackagesTest, RReadsTheCsvTableAndTheSpssDailyFile) {
  if (!CommandOutput("Rscript -e 'library(foreign)' >/dev/null 2>&1")) {
    GTEST_SKIP() << "R with the foreign package (Debian r-base-core, r-cran-foreign) is not "
                    "installed";
  }
  Study study;
  const std::string daily = Score(study, "sav");
  const std::string script =
      "library(foreign)\n"
      "t <- read.csv('" +
      study.File("table.csv") +
      "')\n"
      "d <- read.spss('" +
      daily +
      "', to.data.frame = TRUE, use.value.labels = FALSE)\n"
      "cat(nrow(t), t$client_id, '\\n')\n"
      "cat(nrow(d), sum(is.na(d$heavy)), d$heavy[2], round(d$grams[2], 3), '\\n')\n"
      "cat(attr(d, 'variable.labels')[['grams']], '\\n')\n";
  study.Write("read.R", script);
  const auto out = CommandOutput("Rscript '" + study.File("read.R") + "' 2>&1");
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out,
            "2 M-1 U-2 \n"
            "24 12 1 81.667 \n"
            "Grams of ethanol (g) \n");
}

TEST(StatisticsPackagesTest, ReadstatsOwnConverterSeesNaAsMissing) {
  if (!testing::HaveProgram("readstat")) {
    GTEST_SKIP() << "readstat's converter (Debian readstat) is not installed";
  }
  for (const std::string format : {"sav", "dta"}) {
    SCOPED_TRACE(format);
    Study study;
    const std::string daily = Score(study, format);
    const std::string csv = study.File("daily_" + format + ".csv");
    ASSERT_TRUE(CommandOutput("readstat '" + daily + "' '" + csv + "' 2>&1"));
    const std::vector<std::string> lines =
        testing::Lines(study.Read(csv.substr(csv.rfind('/') + 1)));
    ASSERT_EQ(lines.size(), 25u);
    // The heavy flag: 1 on the man's second day; empty (missing), not 0, for
    // the client without sex.
    EXPECT_THAT(lines[0], ::testing::EndsWith("\"grams\",\"heavy\""));
    EXPECT_THAT(lines[2], ::testing::ContainsRegex(",1(\\.000000)?$"));
    EXPECT_THAT(lines[13], ::testing::EndsWith(","));
  }
}

}  // namespace
}  // namespace gavrol
