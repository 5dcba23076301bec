// gavrol-batch and the screens appending to one records file at once: real
// programs, the batch scorer beside several instances of the program in
// --script mode. Every record in the file is whole, and a stopped batch run
// takes back its own records only.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <map>
#include <string>
#include <vector>

#include "batch_support.h"
#include "form90/calendar.h"

namespace gavrol {
namespace {

using testing::Study;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kHeader[] = "client_id,begin_date,final_date,date,sdus,peak_bac\n";

std::string UsDate(std::int32_t day) { return FormatFileDate(day).insert(4, "-").insert(2, "-"); }

// A client whose period is `days` days (the final date less the begin
// date), with `rows` rows, one a day; fewer rows than days leave days
// without a row (bad input).
std::string Client(const std::string& id, int days, int rows) {
  const std::int32_t begin = DayNumberOf(1, 1, 91);
  std::string text;
  for (int k = 0; k < rows; ++k) {
    text += id + "," + UsDate(begin) + "," + UsDate(begin + days) + "," + UsDate(begin + k) + "," +
            std::to_string(k % 7) + ",\n";
  }
  return text;
}

// Starts `binary` ARGS in `cwd`, its output to `log`.
pid_t Start(const std::string& binary, const std::vector<std::string>& args,
            const std::filesystem::path& cwd, const std::string& log) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    std::string program = binary;
    argv.push_back(program.data());
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The client IDs of the records of a records file, counted; "torn" counts
// anything that is not a whole record.
std::map<std::string, int> RecordIds(const std::string& file) {
  std::map<std::string, int> ids;
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < file.size()) {
    const std::size_t end = file.find("\r\n", at);
    if (end == std::string::npos) {
      ++ids["torn"];
      break;
    }
    lines.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  if (lines.size() % 18 != 0) ++ids["torn"];
  for (std::size_t r = 0; r + 18 <= lines.size(); r += 18) {
    const std::string& first = lines[r];
    bool whole = first.size() >= 48 && first[11] == ' ' && first[20] == ' ';
    for (std::size_t i = 1; i < 18; ++i) whole = whole && lines[r + i].starts_with("   ");
    if (!whole) {
      ++ids["torn"];
      continue;
    }
    std::string id = first.substr(0, 11);
    id.erase(id.find_last_not_of(' ') + 1);
    ++ids[id.empty() ? "screen" : id];
  }
  return ids;
}

class BatchAndScreens : public ::testing::Test {
 protected:
  // Runs the batch on `input` with --records match.f90 while `instances`
  // screens each append `appends` records to the same file; returns the
  // batch's status.
  int RunTogether(const std::string& input, int instances, int appends) {
    const std::uintmax_t initial_size =
        std::filesystem::exists(study.File("match.f90")) ? std::filesystem::file_size(study.File("match.f90")) : 0;
    std::string keys = "tdF";
    for (int i = 0; i < appends; ++i) keys += "AD";
    const std::string script = study.Write("keys.txt", keys);
    const pid_t batch = Start(GAVROL_BATCH_BINARY,
                              {"--setup", study.Setup(), "form90", input, "-o", study.File("table.csv"),
                               "--records", study.File("match.f90")},
                              study.path(), study.File("batch.log"));
    // The screens start once the batch has appended its first block, so
    // that their records land between its blocks.
    for (int i = 0; i < 2000 && !(std::filesystem::exists(study.File("match.f90")) &&
                                  std::filesystem::file_size(study.File("match.f90")) > initial_size);
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<pid_t> screens;
    for (int i = 0; i < instances; ++i) {
      screens.push_back(Start(GAVROL_BINARY, {"--script", script}, study.path(),
                              study.File("screen" + std::to_string(i) + ".log")));
    }
    for (pid_t pid : screens) EXPECT_EQ(Wait(pid), 0);
    return Wait(batch);
  }

  Study study;
};

TEST_F(BatchAndScreens, EveryRecordOfBothLandsWhole) {
  constexpr int kClients = 3000, kInstances = 4, kAppends = 8;
  std::string input = kHeader;
  for (int c = 0; c < kClients; ++c) input += Client("C" + std::to_string(c), 10, 10);
  EXPECT_EQ(RunTogether(study.Write("days.csv", input), kInstances, kAppends), 0)
      << study.Read("batch.log");
  const std::map<std::string, int> ids = RecordIds(study.Read("match.f90"));
  EXPECT_EQ(ids.count("torn"), 0u);
  EXPECT_EQ(ids.at("screen"), kInstances * kAppends);
  EXPECT_EQ(ids.size(), kClients + 1u);
  for (const auto& [id, count] : ids) EXPECT_EQ(count, id == "screen" ? kInstances * kAppends : 1) << id;
  // How many of the screens' records landed between two of the batch's
  // blocks (not asserted: it depends on timing).
  const std::string file = study.Read("match.f90");
  const std::size_t first_batch = file.find("C0 ");
  const std::size_t last_batch = file.rfind("C" + std::to_string(kClients - 1) + " ");
  int between = 0;
  for (std::size_t at = file.find("\r\n           ", first_batch); at != std::string::npos && at < last_batch;
       at = file.find("\r\n           ", at + 1)) {
    ++between;
  }
  EXPECT_GT(between, 0) << "the screens ran while the batch appended";
  std::printf("batch and screens on one records file: %d batch records and %d screen records, "
              "all whole, %d screen records between batch blocks\n",
              kClients, kInstances * kAppends, between);
}

TEST_F(BatchAndScreens, AStoppedBatchTakesBackOnlyItsOwnRecords) {
  constexpr int kClients = 3000, kInstances = 4, kAppends = 8;
  // The user's own first line and a record of an earlier run stay too.
  study.Write("match.f90", "kept by the user\r\n");
  std::string input = kHeader;
  for (int c = 0; c < kClients; ++c) input += Client("C" + std::to_string(c), 10, 10);
  input += Client("BAD", 10, 9);  // a day without a row: the run stops here
  EXPECT_EQ(RunTogether(study.Write("days.csv", input), kInstances, kAppends), 1)
      << study.Read("batch.log");
  EXPECT_THAT(study.Read("batch.log"), HasSubstr("nothing was added to the records file"));
  const std::string file = study.Read("match.f90");
  ASSERT_TRUE(file.starts_with("kept by the user\r\n"));
  const std::map<std::string, int> ids = RecordIds(file.substr(18));
  EXPECT_EQ(ids.count("torn"), 0u);
  EXPECT_EQ(ids.size(), 1u) << "only the screens' records are left";
  EXPECT_EQ(ids.count("screen") ? ids.at("screen") : 0, kInstances * kAppends);
}

TEST(BatchRecords, ADeviceIsNeverCutBack) {
  Study study;
  const std::string input =
      study.Write("days.csv", kHeader + Client("A", 10, 10) + Client("B", 10, 9));
  const auto run = testing::RunBatchHere(
      {"--setup", study.Setup(), "form90", input, "-o", study.File("t.csv"), "--records", "/dev/null"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, Not(HasSubstr("cut back")));
  EXPECT_THAT(run.err, HasSubstr("stopped at bad input"));
}

}  // namespace
}  // namespace gavrol
