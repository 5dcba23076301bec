// gavrol-batch run as a program against hostile input and failing files:
// each case ends with a message naming what it concerns, its documented
// exit status, nothing written outside the outputs named, every output
// either whole or as it was, and no new copy left behind.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "batch_support.h"

namespace gavrol {
namespace {

namespace fs = std::filesystem;
using testing::BatchRun;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RunChild;
using testing::Study;

constexpr char kWeekly[] =
    "client_id,gender,weight,begin_day,weekday,time,sdus\n"
    "W0,M,150,Mon,Mon,9:00p,1\n"
    "W1,F,120,Tue,Tue,8:00p,2\n";
constexpr char kWeeklyBad[] =
    "client_id,gender,weight,begin_day,weekday,time,sdus\n"
    "W0,M,150,Mon,Mon,9:00p,1\n"
    "W1,F,heavy,Tue,Tue,8:00p,2\n";
constexpr char kDays[] =
    "client_id,begin_date,final_date,date,sdus\n"
    "A,01-01-1991,01-11-1991,01-01-1991,1\n";
constexpr char kDaysBad[] =
    "client_id,begin_date,final_date,date,sdus\n"
    "A,01-01-1991,01-11-1991,01-01-1991,1\n"
    "B,01-01-1991,01-11-1991,01-01-1991,x\n";

BatchRun RunIn(const Study& study, std::vector<std::string> args) {
  args.insert(args.begin(), {"--setup", study.Setup()});
  return RunChild(GAVROL_BATCH_BINARY, args, study.path());
}

// The new copies a run left anywhere under `dir`.
std::vector<std::string> Leftovers(const fs::path& dir) {
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().extension() == ".new") left.push_back(entry.path().string());
  }
  return left;
}

// The SETUP.DAT of the study with its maximum-BAC field (5 bytes at 21).
void SetMaxBacField(const Study& study, const std::string& field) {
  std::string setup = study.Read("SETUP.DAT");
  setup.replace(21, 5, field);
  study.Write("SETUP.DAT", setup);
}

struct Case {
  const char* name;
  std::function<std::vector<std::string>(const Study&)> prepare;  // the arguments
  int status;
  std::string message;
  std::function<void(const Study&, const BatchRun&)> check;
};

const Case kCases[] = {
    {"a table through a link, the run stopping",
     [](const Study& s) {
       fs::create_directory(s.path() / "real");
       s.Write("real/table.csv", "old\n");
       fs::create_symlink("real/table.csv", s.path() / "table.csv");
       return std::vector<std::string>{"weekly", s.Write("in.csv", kWeeklyBad), "-o", "table.csv"};
     },
     1, "stopped at bad input; no table was written",
     [](const Study& s, const BatchRun&) {
       EXPECT_EQ(s.Read("real/table.csv"), "old\n");
       EXPECT_TRUE(fs::is_symlink(s.path() / "table.csv"));
     }},
    {"a table through a link, the run ending well",
     [](const Study& s) {
       fs::create_directory(s.path() / "real");
       s.Write("real/table.csv", "old\n");
       fs::permissions(s.path() / "real/table.csv", fs::perms(0640));
       fs::create_symlink("real/table.csv", s.path() / "table.csv");
       return std::vector<std::string>{"weekly", s.Write("in.csv", kWeekly), "-o", "table.csv"};
     },
     0, "2 clients scored",
     [](const Study& s, const BatchRun&) {
       EXPECT_THAT(s.Read("real/table.csv"), ::testing::StartsWith("client_id,name,gender"));
       EXPECT_TRUE(fs::is_symlink(s.path() / "table.csv"));
       EXPECT_EQ(fs::status(s.path() / "real/table.csv").permissions(), fs::perms(0640));
     }},
    {"a table through a link to nothing",
     [](const Study& s) {
       fs::create_symlink("missing/table.csv", s.path() / "table.csv");
       return std::vector<std::string>{"weekly", s.Write("in.csv", kWeekly), "-o", "table.csv"};
     },
     2, "table.csv: it is a symbolic link to a file that does not exist",
     [](const Study& s, const BatchRun&) { EXPECT_FALSE(fs::exists(s.path() / "missing")); }},
    {"a table in place of the study",
     [](const Study& s) {
       const std::string in = s.Write("in.csv", kWeekly);
       return std::vector<std::string>{"weekly", in, "-o", in};
     },
     2, "names the study file",
     [](const Study& s, const BatchRun&) { EXPECT_EQ(s.Read("in.csv"), kWeekly); }},
    {"a table in place of the study, by another name",
     [](const Study& s) {
       const std::string in = s.Write("in.csv", kDays);
       fs::create_hard_link(in, s.path() / "other.csv");
       return std::vector<std::string>{"form90", in, "--missing-days-zero", "-o", "other.csv"};
     },
     2, "-o other.csv names the study file",
     [](const Study& s, const BatchRun&) { EXPECT_EQ(s.Read("in.csv"), kDays); }},
    {"an outcomes table in place of the study",
     [](const Study& s) {
       const std::string in =
           s.Write("in.csv", "client_id,date,drinks\nA,2024-01-01,1\nA,2024-01-02,0\n");
       return std::vector<std::string>{"outcomes", in, "--input-unit", "US14", "-o", in};
     },
     2, "names the study file",
     [](const Study& s, const BatchRun&) {
       EXPECT_EQ(s.Read("in.csv"), "client_id,date,drinks\nA,2024-01-01,1\nA,2024-01-02,0\n");
     }},
    {"the codebook beside the table in place of the study",
     [](const Study& s) {
       const std::string in = s.Write("t.csv.codebook.md", kDays);
       return std::vector<std::string>{"form90", in, "--missing-days-zero", "-o", "t.csv"};
     },
     2, "the codebook t.csv.codebook.md names the study file",
     [](const Study& s, const BatchRun&) {
       EXPECT_EQ(s.Read("t.csv.codebook.md"), kDays);
       EXPECT_FALSE(s.Exists("t.csv"));
     }},
    {"the codebook beside an outcomes table in place of the study",
     [](const Study& s) {
       const std::string in =
           s.Write("t.csv.codebook.md", "client_id,date,drinks\nA,2024-01-01,1\n");
       return std::vector<std::string>{"outcomes", in, "--input-unit", "US14", "-o", "t.csv"};
     },
     2, "the codebook t.csv.codebook.md names the study file",
     [](const Study& s, const BatchRun&) {
       EXPECT_EQ(s.Read("t.csv.codebook.md"), "client_id,date,drinks\nA,2024-01-01,1\n");
     }},
    {"records appended to the study",
     [](const Study& s) {
       const std::string in = s.Write("in.csv", kDays);
       return std::vector<std::string>{"form90", in, "--missing-days-zero", "--records", in};
     },
     2, "--records", [](const Study& s, const BatchRun&) { EXPECT_EQ(s.Read("in.csv"), kDays); }},
    {"a link planted in the report directory",
     [](const Study& s) {
       fs::create_directory(s.path() / "rep");
       s.Write("precious.conf", "keep me\n");
       fs::create_symlink("../precious.conf", s.path() / "rep/W0.txt");
       return std::vector<std::string>{
           "weekly", s.Write("in.csv", kWeekly), "--report", "rep", "-o", "table.csv"};
     },
     2, "rep/W0.txt: it is a symbolic link",
     [](const Study& s, const BatchRun& run) {
       EXPECT_EQ(s.Read("precious.conf"), "keep me\n");
       EXPECT_TRUE(fs::is_symlink(s.path() / "rep/W0.txt"));
       EXPECT_FALSE(s.Exists("table.csv"));
       EXPECT_THAT(run.err, HasSubstr("stopped; no table was written"));
     }},
    {"a report directory written into a second time",
     [](const Study& s) {
       fs::create_directory(s.path() / "rep");
       s.Write("rep/W1.txt", "old report\n");
       fs::permissions(s.path() / "rep/W1.txt", fs::perms(0600));
       return std::vector<std::string>{"weekly", s.Write("in.csv", kWeekly), "--report", "rep"};
     },
     0, "2 clients scored",
     [](const Study& s, const BatchRun&) {
       EXPECT_THAT(s.Read("rep/W1.txt"), HasSubstr("W1"));
       EXPECT_EQ(fs::status(s.path() / "rep/W1.txt").permissions(), fs::perms(0600));
       EXPECT_TRUE(s.Exists("rep/W0.txt"));
     }},
    {"a directory as the table",
     [](const Study& s) {
       fs::create_directory(s.path() / "out");
       return std::vector<std::string>{"weekly", s.Write("in.csv", kWeekly), "-o", "out"};
     },
     2, "cannot write the table to out: it is a directory",
     [](const Study& s, const BatchRun&) { EXPECT_TRUE(fs::is_empty(s.path() / "out")); }},
    {"a directory as the study",
     [](const Study&) {
       return std::vector<std::string>{"weekly", "."};
     },
     2, "cannot read .: it is a directory", nullptr},
    {"a directory as the SETUP.DAT",
     [](const Study& s) {
       return std::vector<std::string>{"--setup", ".", "form90", s.Write("in.csv", kDays)};
     },
     2, "cannot read .: it is a directory", nullptr},
    {"a device as the SETUP.DAT",
     [](const Study& s) {
       return std::vector<std::string>{"--setup", "/dev/zero", "form90", s.Write("in.csv", kDays)};
     },
     2, "cannot read /dev/zero: it is not a regular file", nullptr},
    {"a FIFO without a writer as the SETUP.DAT",
     [](const Study& s) {
       ::mkfifo((s.path() / "fifo").c_str(), 0600);
       return std::vector<std::string>{"--setup", "fifo", "form90", s.Write("in.csv", kDays)};
     },
     2, "cannot read fifo: it is not a regular file", nullptr},
    {"a large file as the SETUP.DAT",
     [](const Study& s) {
       s.Write("big.dat", s.Read("SETUP.DAT") + std::string(5000, ' '));
       return std::vector<std::string>{"--setup", "big.dat", "form90", s.Write("in.csv", kDays)};
     },
     2, "cannot read big.dat: it is 5051 bytes long, and a SETUP.DAT is 51", nullptr},
    {"a maximum BAC of 9E99 in the SETUP.DAT, for the BAC tables",
     [](const Study& s) {
       SetMaxBacField(s, "9E99 ");
       s.Write("tables.txt", "old tables\n");
       return std::vector<std::string>{"bac-table", "--gender", "M",         "--weight",
                                       "160",       "-o",       "tables.txt"};
     },
     2, "SETUP.DAT: its maximum BAC, \"9E99\" cannot be read as a number",
     [](const Study& s, const BatchRun& run) {
       EXPECT_THAT(run.err, HasSubstr("give one with --max-bac"));
       EXPECT_EQ(s.Read("tables.txt"), "old tables\n");
     }},
    {"a maximum BAC of 9E99 in the SETUP.DAT, given on the command line",
     [](const Study& s) {
       SetMaxBacField(s, "9E99 ");
       return std::vector<std::string>{"bac-table", "--gender", "M",          "--weight", "160",
                                       "--max-bac", "200",      "--no-prose", "-o",       "t.txt"};
     },
     0, "", [](const Study& s, const BatchRun&) { EXPECT_TRUE(s.Exists("t.txt")); }},
    {"a maximum BAC of 9E99 in the SETUP.DAT, for Form 90 (which does not use it)",
     [](const Study& s) {
       SetMaxBacField(s, "9E99 ");
       return std::vector<std::string>{"form90", s.Write("in.csv", kDays), "--missing-days-zero"};
     },
     0, "1 client scored", nullptr},
    {"a FIFO without a writer as the prose",
     [](const Study& s) {
       ::mkfifo((s.path() / "fifo").c_str(), 0600);
       return std::vector<std::string>{"bac-table", "--gender", "F",   "--weight",
                                       "120",       "--prose",  "fifo"};
     },
     1, "the prose file fifo is not a regular file", nullptr},
    {"a line of 3 MB",
     [](const Study& s) {
       return std::vector<std::string>{
           "weekly", s.Write("in.csv", std::string(kWeekly) + "W2," + std::string(3 << 20, '9') +
                                           ",1,Mon,Mon,9:00p,1\n")};
     },
     1, "in.csv:4: is longer than 1048576 bytes",
     [](const Study&, const BatchRun& run) {
       EXPECT_LT(run.err.size(), 1000u) << run.err.substr(0, 1000);
     }},
    {"an ID of 200,000 bytes",
     [](const Study& s) {
       return std::vector<std::string>{
           "weekly", s.Write("in.csv", std::string(kWeekly) + std::string(200000, 'L') +
                                           ",F,120,Tue,Tue,8:00p,2\n")};
     },
     1, "client LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL... (200000 bytes): client_id:",
     [](const Study&, const BatchRun& run) { EXPECT_LT(run.err.size(), 1000u); }},
    {"control characters in an ID",
     [](const Study& s) {
       return std::vector<std::string>{
           "weekly", s.Write("in.csv", std::string(kWeekly) + "\"X\x1B]2;owned\x07\",F,120,Tue,"
                                                              "Tue,8:00p,2\n")};
     },
     1, "client X\\x1B]2;owned\\x07",
     [](const Study&, const BatchRun& run) { EXPECT_THAT(run.err, Not(HasSubstr("\x1B"))); }},
    {"control characters in a visit that names pictures",
     [](const Study& s) {
       return std::vector<std::string>{
           "outcomes",
           s.Write("in.csv", "client_id,date,drinks,visit\nA,2024-01-01,1,\"v\x1B[2J\x01\"\n"),
           "--input-unit", "US14", "--plots", "plots", "-o", "t.csv"};
     },
     1, "the file name A_v\\x1B[2J\\x01 holds a control character",
     [](const Study& s, const BatchRun& run) {
       EXPECT_THAT(run.err, Not(HasSubstr("\x1B")));
       EXPECT_TRUE(fs::is_empty(s.path() / "plots"));
       EXPECT_FALSE(s.Exists("t.csv"));
     }},
    {"a visit of 100,000 bytes holding a / that names pictures",
     [](const Study& s) {
       return std::vector<std::string>{
           "outcomes",
           s.Write("in.csv", "client_id,date,drinks,visit\nA,2024-01-01,1,/" +
                                 std::string(100000, 'v') + "\n"),
           "--input-unit", "US14", "--plots", "plots", "-o", "t.csv"};
     },
     1, "(100001 bytes) cannot name the client's picture or report file",
     [](const Study&, const BatchRun& run) {
       EXPECT_LT(run.err.size(), 1000u) << run.err.substr(0, 1000);
     }},
    {"a visit of 100,000 bytes that names pictures",
     [](const Study& s) {
       return std::vector<std::string>{
           "outcomes",
           s.Write("in.csv", "client_id,date,drinks,visit\nA,2024-01-01,1," +
                                 std::string(100000, 'v') + "\nB,2024-01-01,1,\n"),
           "--input-unit", "US14", "--plots", "plots", "-o", "t.csv", "--keep-going"};
     },
     1, "(100002 bytes) is longer than 200 bytes, so it cannot name",
     [](const Study& s, const BatchRun& run) {
       EXPECT_LT(run.err.size(), 1000u) << run.err.substr(0, 1000);
       EXPECT_THAT(run.err, HasSubstr("1 client scored, 0 insufficient, 1 refused (A)"));
       EXPECT_TRUE(s.Exists("plots/B.svg"));
     }},
};

TEST(HostileTest, EachCaseEndsCleanly) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Study study;
    std::vector<std::string> args = c.prepare(study);
    if (args.front() != "--setup") args.insert(args.begin(), {"--setup", study.Setup()});
    const BatchRun run = RunChild(GAVROL_BATCH_BINARY, args, study.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_THAT(Leftovers(study.path()), ::testing::IsEmpty());
    if (c.check) c.check(study, run);
  }
}

// Standard input and FIFOs are ordinary inputs and outputs: a study read
// from a pipe, and a table written into one as it goes.
TEST(HostileTest, StudiesAndTablesThroughFifos) {
  Study study;
  ::mkfifo((study.path() / "in.fifo").c_str(), 0600);
  ::mkfifo((study.path() / "out.fifo").c_str(), 0600);
  std::thread writer([&] { std::ofstream(study.path() / "in.fifo") << kWeekly; });
  std::string table;
  std::thread reader([&] { table = testing::ReadFile(study.path() / "out.fifo"); });
  const BatchRun run = RunIn(study, {"weekly", "in.fifo", "-o", "out.fifo"});
  writer.join();
  reader.join();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("in.fifo: 2 clients scored"));
  EXPECT_EQ(testing::Lines(table).size(), 3u);

  const std::string days = study.Write("days.csv", kDays);
  const BatchRun piped = RunChild(GAVROL_BATCH_BINARY,
                                  {"--setup", study.Setup(), "form90", "-", "--missing-days-zero"},
                                  study.path(), {}, days);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_THAT(piped.err, HasSubstr("standard input: 1 client scored"));
  EXPECT_EQ(testing::Lines(piped.out).size(), 2u);

  // A stop names standard input as the line's own message does, not "-".
  const BatchRun stopped =
      RunChild(GAVROL_BATCH_BINARY, {"outcomes", "-", "--input-unit", "US14"}, study.path(), {},
               study.Write("bad.csv", "client_id,date,drinks\nA,2025-01-01,x\n"));
  EXPECT_EQ(stopped.status, 1);
  EXPECT_THAT(stopped.err, HasSubstr("standard input:2: client A"));
  EXPECT_THAT(stopped.err, HasSubstr("standard input: stopped at bad input"));
}

// A run ended by a signal half-way through a study (its writer still
// writing) removes its new copies and keeps the old table, then ends by that
// signal, whether it was waiting for input or scoring.
TEST(HostileTest, ASignalEndsTheRunWithNothingLeft) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    Study study;
    study.Write("table.csv", "old\n");
    fs::create_directory(study.path() / "rep");
    ::mkfifo((study.path() / "in.fifo").c_str(), 0600);
    const std::string err_path = study.File("err.txt");
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(study.path().c_str()) != 0) _exit(127);
      const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 2);
      execl(GAVROL_BATCH_BINARY, GAVROL_BATCH_BINARY, "--setup", "SETUP.DAT", "weekly", "in.fifo",
            "-o", "table.csv", "--report", "rep", static_cast<char*>(nullptr));
      _exit(127);
    }
    {
      std::ofstream writer(study.path() / "in.fifo");
      writer << kWeekly << std::flush;  // W0 is scored as W1 begins; W1 waits for more
      for (int i = 0; i < 500 && !study.Exists("rep/W0.txt"); ++i) usleep(20000);
      ASSERT_TRUE(study.Exists("rep/W0.txt"));
      ::kill(child, signal);
      int status = 0;
      ::waitpid(child, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    }
    EXPECT_THAT(study.Read("err.txt"),
                HasSubstr("in.fifo: stopped by signal " + std::to_string(signal) +
                          "; no table was written"));
    EXPECT_EQ(study.Read("table.csv"), "old\n");
    EXPECT_THAT(Leftovers(study.path()), ::testing::IsEmpty());
  }
}

// A file system of 64 kB that fills up as the run writes: every output is
// its old content or absent afterwards, and nothing of the run is left.
class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = study_.path() / "disk";
    fs::create_directory(disk_);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
  }
  // Fills the disk but for about `free_bytes`.
  void Fill(std::size_t free_bytes) {
    std::ofstream filler(disk_ / "filler", std::ios::binary);
    const std::string block(1024, 'f');
    for (int i = 0; i < 64; ++i) filler << block;
    filler.close();
    // tmpfs counts whole pages: give back what `free_bytes` needs.
    fs::resize_file(disk_ / "filler", 64 * 1024 - ((free_bytes + 4095) / 4096 + 1) * 4096);
  }
  // Fills the disk to its last byte.
  void FillUp() {
    std::FILE* filler = std::fopen((disk_ / "full").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);
    std::FILE* last = std::fopen((disk_ / "last").c_str(), "wb");
    if (last != nullptr) {
      while (std::fputc('f', last) != EOF && std::fflush(last) == 0) {
      }
      std::fclose(last);
    }
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(disk_)) {
      names.push_back(fs::relative(entry.path(), disk_).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  Study study_;
  fs::path disk_;
  bool mounted_ = false;
};

TEST_F(FullDiskTest, BacTablesKeepTheOldFile) {
  testing::WriteFile(disk_ / "tables.txt", "old tables\n");
  Fill(1000);
  const BatchRun run =
      RunIn(study_, {"bac-table", "--gender", "M", "--weight", "160", "-o", "disk/tables.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("disk/tables.txt"));
  EXPECT_EQ(testing::ReadFile(disk_ / "tables.txt"), "old tables\n");
  EXPECT_THAT(Files(), ::testing::ElementsAre("filler", "tables.txt"));
}

TEST_F(FullDiskTest, Form90TableKeepsTheOldFile) {
  testing::WriteFile(disk_ / "table.csv", "old table\n");
  Fill(1000);
  std::string days = "client_id,begin_date,final_date,date,sdus\n";
  for (int c = 0; c < 500; ++c)
    days += "C" + std::to_string(c) + ",01-01-1991,01-11-1991,01-01-1991,1\n";
  const BatchRun run = RunIn(study_, {"form90", study_.Write("days.csv", days),
                                      "--missing-days-zero", "-o", "disk/table.csv"});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("disk/table.csv"));
  EXPECT_THAT(run.err, HasSubstr("stopped; no table was written"));
  EXPECT_EQ(testing::ReadFile(disk_ / "table.csv"), "old table\n");
  EXPECT_THAT(Files(), ::testing::ElementsAre("filler", "table.csv"));
}

TEST_F(FullDiskTest, WeeklyReportsAreWholeOrAbsent) {
  fs::create_directory(disk_ / "rep");
  std::string week = "client_id,gender,weight,begin_day,weekday,time,sdus\n";
  for (int c = 0; c < 40; ++c) week += "W" + std::to_string(c) + ",M,150,Mon,Mon,9:00p,1\n";
  const std::string input = study_.Write("week.csv", week);
  // The reports as a disk with room writes them.
  fs::create_directory(study_.path() / "roomy");
  ASSERT_EQ(RunIn(study_, {"weekly", input, "--report", "roomy", "-o", "/dev/null"}).status, 0);
  Fill(6000);
  const BatchRun run = RunIn(study_, {"weekly", input, "--report", "disk/rep", "-o", "table.csv"});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("disk/rep/W"));
  EXPECT_FALSE(study_.Exists("table.csv"));
  int whole = 0;
  for (const auto& entry : fs::directory_iterator(disk_ / "rep")) {
    EXPECT_EQ(entry.path().extension(), ".txt") << entry.path();
    EXPECT_EQ(testing::ReadFile(entry.path()),
              study_.Read("roomy/" + entry.path().filename().string()))
        << entry.path();
    ++whole;
  }
  EXPECT_GT(whole, 0);
  EXPECT_LT(whole, 40);
}

// A run of several files, one of which meets the full disk only as it is
// finished (its few bytes still in the buffer): the others, on a disk with
// room, keep their old content too, the records file what it held, and the
// codebook, written last, takes no table with it.
TEST_F(FullDiskTest, TheFilesOfARunStandOrFallTogether) {
  const std::string days = study_.Write("days.csv", kDays);
  const struct {
    const char* full;  // the output on the full disk
    std::vector<std::string> args;
  } runs[] = {
      {"table.csv",
       {"form90", days, "--missing-days-zero", "--records", "records.txt", "--daily",
        "daily.csv", "-o", "disk/table.csv"}},
      {"cb.md",
       {"form90", days, "--missing-days-zero", "--records", "records.txt", "--daily",
        "daily.csv", "-o", "table.csv", "--codebook", "disk/cb.md"}},
  };
  for (const auto& run_case : runs) {
    SCOPED_TRACE(run_case.full);
    for (const char* name : {"records.txt", "daily.csv", "table.csv"}) study_.Write(name, "old\n");
    testing::WriteFile(disk_ / run_case.full, "old\n");
    FillUp();
    const BatchRun run = RunIn(study_, run_case.args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr("disk/" + std::string(run_case.full) + ": No space left"));
    EXPECT_THAT(run.err, HasSubstr("stopped; no table was written, and nothing was added"));
    for (const char* name : {"records.txt", "daily.csv", "table.csv"}) {
      EXPECT_EQ(study_.Read(name), "old\n") << name;
    }
    EXPECT_EQ(testing::ReadFile(disk_ / run_case.full), "old\n");
    EXPECT_FALSE(study_.Exists("table.csv.codebook.md"));
    EXPECT_THAT(Leftovers(study_.path()), ::testing::IsEmpty());
    fs::remove(disk_ / "full");
    fs::remove(disk_ / "last");
  }
}

TEST_F(FullDiskTest, AnOutcomesTableStaysWhenAnotherOfItsFilesFails) {
  const std::string days = study_.Write(
      "days.csv", "client_id,date,drinks,visit\nA,2024-01-01,1,1\nA,2024-03-01,3,2\n");
  for (const char* option : {"--blocks", "--change", "--daily", "--codebook"}) {
    SCOPED_TRACE(option);
    study_.Write("table.csv", "old\n");
    testing::WriteFile(disk_ / "file", "old\n");
    FillUp();
    const BatchRun run = RunIn(study_, {"outcomes", days, "--input-unit", "US14", "-o",
                                        "table.csv", option, "disk/file"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr("disk/file: No space left"));
    EXPECT_EQ(study_.Read("table.csv"), "old\n");
    EXPECT_EQ(testing::ReadFile(disk_ / "file"), "old\n");
    EXPECT_THAT(Leftovers(study_.path()), ::testing::IsEmpty());
    fs::remove(disk_ / "full");
    fs::remove(disk_ / "last");
  }
}

}  // namespace
}  // namespace gavrol
