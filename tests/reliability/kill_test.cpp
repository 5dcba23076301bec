// SIGKILL at random points while the program writes its files: the real
// program in --script mode, killed after a random delay, hundreds of times.
// Afterwards every file is its old content or a new one, whole: each file
// is compared with the contents a run without a kill leaves at each of its
// steps. A killed replacement may leave its new copy (NAME.new) beside the
// file; the next replacement removes it.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "form90/form90_record.h"
#include "library/beverage_file.h"
#include "support/run_program.h"

namespace gavrol {
namespace {

using testing::ReadFile;
using testing::SystemCopy;
using testing::WriteFile;
using Clock = std::chrono::steady_clock;

// Runs the program on `script` in `dir`; kills it with SIGKILL after
// `delay` unless it has ended. True when it was killed.
bool RunAndKill(const std::filesystem::path& dir, const std::string& script,
                std::chrono::microseconds delay) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::string binary = GAVROL_BINARY, flag = "--script";
    std::string script_copy = script;
    char* argv[] = {binary.data(), flag.data(), script_copy.data(), nullptr};
    execv(binary.c_str(), argv);
    _exit(127);
  }
  const Clock::time_point deadline = Clock::now() + delay;
  int status = 0;
  while (Clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// One operation that writes a file, done again and again through the script.
struct Operation {
  const char* what;
  std::string file;
  std::string start;               // keys to the main menu
  std::vector<std::string> units;  // each writes the file once, back to the main menu
  // For files that grow with every unit, whole records are checked instead
  // of whole states (see WholeRecords).
  bool records = false;
};

std::vector<std::string> Times(int n, const std::vector<std::string>& units) {
  std::vector<std::string> all;
  for (int i = 0; i < n; ++i) all.insert(all.end(), units.begin(), units.end());
  return all;
}

std::string Joined(const std::vector<std::string>& parts, std::size_t count) {
  std::string all;
  for (std::size_t i = 0; i < count; ++i) all += parts[i];
  return all;
}

// The records of a library or of match.f90 are whole: the library holds
// the installed beverages plus some of the added ones, each record as it
// was written (sorted or, killed between the write and the sort, not);
// match.f90 holds nothing but copies of the one record.
bool WholeRecords(const std::string& file, const std::string& installed, const std::string& added) {
  if (added.size() != 45) {  // match.f90: `added` is one record
    if (added.empty() || file.size() % added.size() != 0) return false;
    for (std::size_t at = 0; at < file.size(); at += added.size()) {
      if (file.compare(at, added.size(), added) != 0) return false;
    }
    return true;
  }
  if (file.size() != 4500) return false;
  std::multiset<std::string> expected, got;
  int free_slots = 0;
  for (std::size_t at = 0; at < 4500; at += 45) {
    const std::string record = installed.substr(at, 45);
    if (IsFree(record)) {
      ++free_slots;
    } else {
      expected.insert(record);
    }
    got.insert(file.substr(at, 45));
  }
  const std::string free_record = EncodeBeverage(FreeBeverage());
  int added_count = 0;
  for (const std::string& record : got) {
    if (record == added) {
      ++added_count;
    } else if (record == free_record) {
    } else if (expected.count(record) == 0) {
      return false;
    }
  }
  std::multiset<std::string> kept;
  for (const std::string& record : got) {
    if (record != added && record != free_record) kept.insert(record);
  }
  return kept == expected && added_count <= free_slots &&
         static_cast<int>(got.count(free_record)) == free_slots - added_count;
}

class KillTest : public ::testing::TestWithParam<Operation> {
 protected:
  void SetUp() override {
    const Operation& op = GetParam();
    SystemCopy system;
    installed_ = ReadFile(system.path() / op.file);  // missing reads as ""
    states_.insert(installed_);
    // Without a kill: the file after every unit of the script. A file of
    // records needs only the first, which gives its one added record.
    const std::size_t prefixes = op.records ? 1 : op.units.size();
    const auto start = Clock::now();
    for (std::size_t n = 1; n <= prefixes; ++n) {
      SystemCopy step;
      EXPECT_FALSE(RunAndKill(step.path(), step.Script(op.start + Joined(op.units, n)),
                              std::chrono::seconds(60)));
      states_.insert(ReadFile(step.path() / op.file));
      if (n == 1 && op.records) {
        const std::string first = ReadFile(step.path() / op.file);
        added_ = op.file == "ALCONT.DAT" ? EncodeBeverage({"Kill", 12.0f}) : first;
      }
    }
    script_ = op.start + Joined(op.units, op.units.size());
    SystemCopy timed;
    const auto whole_start = Clock::now();
    EXPECT_FALSE(RunAndKill(timed.path(), timed.Script(script_), std::chrono::seconds(120)));
    duration_ = Clock::now() - whole_start;
    (void)start;
  }

  bool Whole(const std::string& file) const {
    if (GetParam().records) return WholeRecords(file, installed_, added_);
    return states_.count(file) != 0;
  }

  std::string installed_, added_, script_;
  std::set<std::string> states_;
  Clock::duration duration_{};
};

TEST_P(KillTest, EveryFileIsOldOrNewWhole) {
  const Operation& op = GetParam();
  ASSERT_TRUE(op.records || states_.size() >= 2u);
  const auto window = std::chrono::duration_cast<std::chrono::microseconds>(duration_);
  std::mt19937 random(static_cast<std::uint32_t>(op.file.size() * 7919 + op.units.size()));
  int killed = 0, corrupt = 0, leftovers = 0, cut = 0;
  std::set<std::string> seen;
  constexpr int kKills = 60;
  for (int attempt = 0; attempt < kKills; ++attempt) {
    SystemCopy system;
    const std::chrono::microseconds delay(
        std::uniform_int_distribution<long>(0, window.count())(random));
    if (RunAndKill(system.path(), system.Script(script_), delay)) ++killed;
    std::string after = ReadFile(system.path() / op.file);
    // One write() of a record is not atomic against a kill: it can stop at
    // a page boundary. What it leaves is a cut record at the end, which the
    // next append recognises and removes (checked below, after `again`).
    if (op.file == "match.f90" && !Whole(after)) {
      const std::size_t torn = TornRecordTail(after, true);
      if (torn > 0 && Whole(after.substr(0, after.size() - torn))) {
        ++cut;
        after.resize(after.size() - torn);
      }
    }
    if (!Whole(after)) {
      ++corrupt;
      ADD_FAILURE() << op.file << " is neither old nor new after a kill at " << delay.count()
                    << " us (" << after.size() << " bytes)";
    }
    seen.insert(after);
    for (const auto& entry : std::filesystem::directory_iterator(system.path())) {
      if (entry.path().extension() == ".new") ++leftovers;
    }
    // A later run carries on over whatever the kill left.
    const std::string again = system.Script(op.start + op.units.front(), "again.txt");
    EXPECT_FALSE(RunAndKill(system.path(), again, std::chrono::seconds(60)));
    EXPECT_TRUE(Whole(ReadFile(system.path() / op.file))) << "after a run over the kill's leftovers";
  }
  std::printf("kill %s: %d of %d runs killed at random points within %lld ms, %zu distinct whole "
              "contents seen, %d corrupt, %d new copies left beside the file, %d records cut "
              "(removed by the next append)\n",
              op.what, killed, kKills, static_cast<long long>(window.count() / 1000), seen.size(),
              corrupt, leftovers, cut);
  EXPECT_EQ(corrupt, 0);
  // Many kills land while the program runs; fewer on a loaded machine, where
  // the timed run above may have been slower than the killed ones.
  EXPECT_GT(killed, kKills / 4);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, KillTest,
    ::testing::Values(
        Operation{"library sort", "ALCONT.DAT", "td", Times(8, {"AMAKill<Enter>12<Enter>EE"}), true},
        Operation{"SETUP.DAT save", "SETUP.DAT", "td", Times(16, {"GCU"})},
        Operation{"info.bac save", "info.bac", "td",
                  Times(6, {"IE1<Enter>Alpha<Enter>E<Enter>x", "IE1<Enter>Beta<Enter>E<Enter>x"})},
        Operation{"match.f90 append", "match.f90", "tdF", Times(16, {"AD"}), true},
        Operation{"report", "tab.txt", "tdGN50E",
                  Times(4, {"CW150<Enter>CDtab.txt<Enter>E", "CW200<Enter>CDtab.txt<Enter>E"})}),
    [](const auto& test) {
      std::string name = test.param.file;
      std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
      return name;
    });

}  // namespace
}  // namespace gavrol
