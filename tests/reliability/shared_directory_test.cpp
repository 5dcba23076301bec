// One system directory shared by several instances at once: real programs
// in --script mode beside a whole program on the in-memory console, real
// other users (a child that takes their user and group numbers), a
// bind-mounted file and a read-only mount. Afterwards every file is whole and
// holds every change that any instance made.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "core/setup_record.h"
#include "library/beverage_file.h"
#include "support/run_program.h"
#include "support/tmux.h"
#include "whole_program.h"

namespace gavrol {
namespace {

namespace fs = std::filesystem;
using reliability::RunEnd;
using reliability::SystemRun;
using testing::ReadFile;
using testing::WriteFile;
using ::testing::HasSubstr;
using ::testing::Not;

// Who a child program runs as: root, or another user with groups.
struct User {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

// Starts the real program on `keys` in `dir` as `user`; its screen goes to
// `dump`.
pid_t Start(const fs::path& dir, const std::string& keys, const fs::path& dump, const User& user = {}) {
  const fs::path script = dump.string() + ".keys";
  WriteFile(script, keys);
  ::chmod(script.c_str(), 0644);
  const pid_t pid = fork();
  if (pid == 0) {
    if (user.uid != 0) {
      if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 ||
          ::setuid(user.uid) != 0) {
        _exit(126);
      }
    }
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(dump.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::string binary = GAVROL_BINARY, flag = "--script", file = script.string();
    char* argv[] = {binary.data(), flag.data(), file.data(), nullptr};
    execv(binary.c_str(), argv);
    _exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the real program to its end; returns its screen dump.
std::string RunReal(const fs::path& dir, const std::string& keys, const User& user = {}) {
  testing::TempDir capture;
  ::chmod(capture.path().c_str(), 0777);
  const fs::path dump = capture.path() / "screen";
  EXPECT_EQ(Wait(Start(dir, keys, dump, user)), 0) << ReadFile(dump);
  return ReadFile(dump);
}

// Keys for the whole program on the in-memory console, in segments: once a
// segment's keys are used up, at the next key wait `then` runs (another
// instance doing its part meanwhile) before the next segment's keys.
struct Segment {
  std::string keys;
  std::function<void()> then;
};

reliability::KeyGenerator Interleaved(std::vector<Segment> segments) {
  std::deque<Key> keys;
  std::deque<std::function<void()>> actions;
  std::deque<std::size_t> marks;  // keys left when each action is due
  std::size_t total = 0;
  for (const Segment& s : segments) {
    for (const auto& group : ParseKeyScript(s.keys)) {
      keys.insert(keys.end(), group.begin(), group.end());
      total += group.size();
    }
    if (s.then) {
      actions.push_back(s.then);
      marks.push_back(total);
    }
  }
  std::size_t used = 0;
  return [=](const ScreenBuffer&) mutable -> std::optional<Key> {
    while (!marks.empty() && marks.front() == used) {
      actions.front()();
      actions.pop_front();
      marks.pop_front();
    }
    if (keys.empty()) return std::nullopt;
    ++used;
    const Key key = keys.front();
    keys.pop_front();
    return key;
  };
}

// The names of the used records of a library file, in file order.
std::vector<std::string> Names(const std::string& library) {
  std::vector<std::string> names;
  EXPECT_EQ(library.size(), 4500u);
  const LibraryRecords records = LibraryFromBytes(library);
  for (const std::string& record : records) {
    if (IsFree(record)) continue;
    std::string name = DecodeBeverage(record).BeverageName;
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Every file beside `dir`'s own: no copy of a replacement is left behind.
std::vector<std::string> Leftovers(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".new") found.push_back(entry.path().filename().string());
  }
  return found;
}

std::string Add(const std::string& name, const std::string& content) {
  return "AMA" + name + "<Enter>" + content + "<Enter>EE";
}

TEST(SharedDirectory, AnInstanceWaitingInAScreenLosesNothingOfAnothersSave) {
  // The other instance saves while this one waits at a menu or a prompt;
  // then this one saves its own change.
  struct Case {
    const char* what;
    std::string before;  // this instance's keys up to the wait
    std::string other;   // the other instance's whole run
    std::string after;   // this instance's change
    std::function<void(SystemRun&)> check;
  };
  const std::string installed = ReadFile(fs::path(GAVROL_SYSTEM_DIR) / "ALCONT.DAT");
  const std::vector<std::string> installed_names = Names(installed);
  ASSERT_GE(installed_names.size(), 5u);
  const BeverageRecord fifth = DecodeBeverage(LibraryFromBytes(installed)[4]);
  const Case cases[] = {
      {"two beverages added", "tdAM", "td" + Add("AAA", "5"), "ABBB<Enter>6<Enter>EE",
       [&](SystemRun& system) {
         const std::vector<std::string> names = Names(ReadFile(system / "ALCONT.DAT"));
         EXPECT_TRUE(Has(names, "AAA"));
         EXPECT_TRUE(Has(names, "BBB"));
         EXPECT_EQ(names.size(), installed_names.size() + 2);
         EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
       }},
      {"a change to a record the other's sort moved", "tdAMCS5<Enter>", "td" + Add("AAA", "5"),
       "Zed<Enter><Enter>EEE",
       [&](SystemRun& system) {
         const std::string library = ReadFile(system / "ALCONT.DAT");
         const std::vector<std::string> names = Names(library);
         std::string old_name = fifth.BeverageName;
         old_name.erase(old_name.find_last_not_of(' ') + 1);
         EXPECT_TRUE(Has(names, "AAA"));
         EXPECT_TRUE(Has(names, "Zed"));
         EXPECT_FALSE(Has(names, old_name)) << "the chosen beverage is the one changed";
         EXPECT_EQ(names.size(), installed_names.size() + 1);
         for (const std::string& record : LibraryFromBytes(library)) {
           if (DecodeBeverage(record).BeverageName.starts_with("Zed ")) {
             EXPECT_EQ(DecodeBeverage(record).AlcoholContent, fifth.AlcoholContent);
           }
         }
       }},
      {"program defaults", "tdG", "tdGN30U", "M500<Enter>U",
       [](SystemRun& system) {
         const SetupRecord record = SetupRecord::FromBytes(ReadFile(system / "SETUP.DAT"));
         EXPECT_EQ(WholeNumberField(record.TableDrinkCount()), 30);
         EXPECT_EQ(WholeNumberField(record.TableMaxBac()), 500);
         EXPECT_TRUE(record.HasValidSignature());
       }},
      {"information table entries", "tdIE", "tdIE1<Enter>Alpha<Enter>E<Enter>x",
       "2<Enter>Beta<Enter>E<Enter>x",
       [](SystemRun& system) {
         const std::string info = ReadFile(system / "info.bac");
         EXPECT_THAT(info, HasSubstr("Alpha"));
         EXPECT_THAT(info, HasSubstr("Beta"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemRun system;
    std::string other_screen;
    const auto run = system.Run(Interleaved(
        {{c.before, [&] { other_screen = RunReal(system.run_dir(), c.other); }}, {c.after, {}}}));
    EXPECT_EQ(run.end, RunEnd::kScriptEnded) << run.screen;
    EXPECT_THAT(run.screen, Not(HasSubstr("Error:")));
    EXPECT_THAT(other_screen, Not(HasSubstr("Error:")));
    c.check(system);
    EXPECT_THAT(Leftovers(system.run_dir()), ::testing::IsEmpty());
  }
}

TEST(SharedDirectory, FourInstancesAtOnceKeepEveryChange) {
  SystemRun system;
  const std::size_t installed = Names(ReadFile(system / "ALCONT.DAT")).size();
  testing::TempDir capture;
  constexpr int kInstances = 4, kRounds = 2, kAdds = 2;  // the library has room for 21
  std::vector<std::string> added;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<pid_t> pids;
    std::vector<fs::path> dumps;
    for (int i = 0; i < kInstances; ++i) {
      std::string keys = "td";
      for (int k = 0; k < kAdds; ++k) {
        const std::string name = "R" + std::to_string(round) + "I" + std::to_string(i) + "N" + std::to_string(k);
        keys += Add(name, std::to_string(k + 1));
        added.push_back(name);
      }
      // And a save of defaults, each instance changing a field of its own
      // in the last round.
      if (round == kRounds - 1) {
        const char* fields[] = {"N", "M", "F", "C"};
        const char* values[] = {"40", "400<Enter>", "mine.txt<Enter>", ""};
        keys += std::string("G") + fields[i] + values[i] + "U";
      }
      dumps.push_back(capture.path() / ("screen" + std::to_string(i)));
      pids.push_back(Start(system.run_dir(), keys, dumps.back()));
    }
    for (int i = 0; i < kInstances; ++i) {
      EXPECT_EQ(Wait(pids[static_cast<std::size_t>(i)]), 0);
      const std::string screen = ReadFile(dumps[static_cast<std::size_t>(i)]);
      EXPECT_THAT(screen, Not(HasSubstr("Error:"))) << screen;
    }
  }
  const std::vector<std::string> names = Names(ReadFile(system / "ALCONT.DAT"));
  for (const std::string& name : added) EXPECT_TRUE(Has(names, name)) << name;
  EXPECT_EQ(names.size(), installed + added.size());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  const SetupRecord setup = SetupRecord::FromBytes(ReadFile(system / "SETUP.DAT"));
  const SetupRecord before = SetupRecord::FromBytes(ReadFile(fs::path(GAVROL_SYSTEM_DIR) / "SETUP.DAT"));
  EXPECT_EQ(WholeNumberField(setup.TableDrinkCount()), 40);
  EXPECT_EQ(WholeNumberField(setup.TableMaxBac()), 400);
  EXPECT_EQ(setup.ProseFileName(), "mine.txt  ");
  EXPECT_NE(setup.CompressedPitch(), before.CompressedPitch());
  EXPECT_THAT(Leftovers(system.run_dir()), ::testing::IsEmpty());
  std::printf("four instances at once: %d rounds, %zu beverages added, all kept\n", kRounds,
              added.size());
}

// Two instances in real terminals: one waits in the library editor while
// two others add beverages; then it adds its own.
TEST(SharedDirectory, InstancesInRealTerminals) {
  if (!testing::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  SystemRun system;
  const std::string binary = GAVROL_BINARY;
  testing::Tmux waiting(system.run_dir().string(), "env TERM=xterm-256color " + binary);
  ASSERT_TRUE(waiting.StartToMainMenu()) << waiting.Screen();
  waiting.Keys("A");
  ASSERT_TRUE(waiting.WaitFor("Beverage Library")) << waiting.Screen();
  waiting.Keys("M");
  ASSERT_TRUE(waiting.WaitFor("Beverage Library Editor")) << waiting.Screen();
  {
    testing::Tmux other(system.run_dir().string(), "env TERM=xterm-256color " + binary);
    ASSERT_TRUE(other.StartToMainMenu()) << other.Screen();
    other.Keys("A");
    ASSERT_TRUE(other.WaitFor("Beverage Library")) << other.Screen();
    other.Keys("M");
    ASSERT_TRUE(other.WaitFor("Beverage Library Editor")) << other.Screen();
    other.Keys("A");
    ASSERT_TRUE(other.WaitFor("Beverage Name:")) << other.Screen();
    other.Answer("Aaa");
    ASSERT_TRUE(other.WaitFor("Alcohol Content:")) << other.Screen();
    other.Answer("5");
    // Back at the editor's menu once the sort is done.
    ASSERT_TRUE(other.WaitFor("Alcohol Content:", false)) << other.Screen();
    EXPECT_THAT(other.Screen(), Not(HasSubstr("Error:")));
  }
  RunReal(system.run_dir(), "td" + Add("Ccc", "7"));
  waiting.Keys("A");
  ASSERT_TRUE(waiting.WaitFor("Beverage Name:")) << waiting.Screen();
  waiting.Answer("Bbb");
  ASSERT_TRUE(waiting.WaitFor("Alcohol Content:")) << waiting.Screen();
  waiting.Answer("6");
  ASSERT_TRUE(waiting.WaitFor("Alcohol Content:", false)) << waiting.Screen();
  EXPECT_THAT(waiting.Screen(), Not(HasSubstr("Error:")));
  const std::vector<std::string> names = Names(ReadFile(system / "ALCONT.DAT"));
  for (const char* name : {"Aaa", "Bbb", "Ccc"}) EXPECT_TRUE(Has(names, name)) << name;
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

// One instance is killed at a random point while another adds beverages:
// the other loses nothing, every record is whole, and the next rewrite
// tidies what the killed one left.
TEST(SharedDirectory, AKilledInstanceCostsAnotherNothing) {
  std::mt19937 random(15);
  testing::TempDir capture;
  int killed = 0, left = 0;
  constexpr int kRounds = 16;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    SystemRun system;
    const std::vector<std::string> installed = Names(ReadFile(system / "ALCONT.DAT"));
    std::string keep_keys = "td", lost_keys = "td";
    std::vector<std::string> kept;
    // 4 and 12 adds, and one after: the installed library has room for 21.
    for (int k = 0; k < 12; ++k) {
      if (k < 4) {
        kept.push_back("Keep" + std::to_string(k));
        keep_keys += Add(kept.back(), "4");
      }
      lost_keys += Add("Lost" + std::to_string(k), "5");
    }
    const pid_t keeper = Start(system.run_dir(), keep_keys, capture.path() / "keeper");
    const pid_t victim = Start(system.run_dir(), lost_keys, capture.path() / "victim");
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<long>(0, 250000)(random)));
    ::kill(victim, SIGKILL);
    if (Wait(victim) == 128 + SIGKILL) ++killed;
    EXPECT_EQ(Wait(keeper), 0);
    EXPECT_THAT(ReadFile(capture.path() / "keeper"), Not(HasSubstr("Error:")));
    const std::vector<std::string> names = Names(ReadFile(system / "ALCONT.DAT"));
    for (const std::string& name : kept) {
      EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    }
    for (const std::string& name : names) {
      EXPECT_TRUE(Has(installed, name) || name.starts_with("Keep") || name.starts_with("Lost"))
          << "not a whole record: " << name;
    }
    left += static_cast<int>(Leftovers(system.run_dir()).size());
    RunReal(system.run_dir(), "td" + Add("After", "1"));
    EXPECT_THAT(Leftovers(system.run_dir()), ::testing::IsEmpty());
  }
  std::printf("a killed instance beside a working one: %d of %d killed while running, %d copies "
              "left and tidied by the next rewrite, nothing of the other lost\n",
              killed, kRounds, left);
}

// ---- Other users of one group

class OtherUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run programs as other users";
    ::chmod(system.root().c_str(), 0755);
  }
  static constexpr gid_t kClinic = 3000;
  const User first{1001, 1001, {kClinic}};
  const User second{1002, 1002, {kClinic}};
  SystemRun system;
};

TEST_F(OtherUsers, TheNextUserOfTheGroupCanStillWriteTheFiles) {
  for (const mode_t dir_mode : {mode_t{0775}, mode_t{02775}}) {
    SCOPED_TRACE(dir_mode == 0775 ? "group-shared directory" : "setgid directory");
    SystemRun shared;
    ::chmod(shared.root().c_str(), 0755);
    ASSERT_EQ(::chown(shared.run_dir().c_str(), 0, kClinic), 0);
    ASSERT_EQ(::chmod(shared.run_dir().c_str(), dir_mode), 0);
    for (const auto& entry : fs::directory_iterator(shared.run_dir())) {
      ASSERT_EQ(::chown(entry.path().c_str(), first.uid, kClinic), 0);
      ASSERT_EQ(::chmod(entry.path().c_str(), 0664), 0);
    }
    EXPECT_THAT(RunReal(shared.run_dir(), "td" + Add("Uno", "4") + "GN25U", second),
                Not(HasSubstr("Error:")));
    for (const char* name : {"ALCONT.DAT", "SETUP.DAT"}) {
      struct stat st {};
      ASSERT_EQ(::stat((shared / name).c_str(), &st), 0);
      EXPECT_EQ(st.st_gid, kClinic) << name;
      EXPECT_EQ(st.st_mode & 07777, 0664u) << name;
    }
    const std::string screen = RunReal(shared.run_dir(), "td" + Add("Dos", "5") + "GM300<Enter>U", first);
    EXPECT_THAT(screen, Not(HasSubstr("write-protected"))) << screen;
    const std::vector<std::string> names = Names(ReadFile(shared / "ALCONT.DAT"));
    EXPECT_TRUE(Has(names, "Uno"));
    EXPECT_TRUE(Has(names, "Dos"));
    const SetupRecord setup = SetupRecord::FromBytes(ReadFile(shared / "SETUP.DAT"));
    EXPECT_EQ(WholeNumberField(setup.TableDrinkCount()), 25);
    EXPECT_EQ(WholeNumberField(setup.TableMaxBac()), 300);
  }
}

TEST_F(OtherUsers, AWritableFileInADirectoryThatRefusesNewFilesIsWrittenInPlace) {
  for (const auto& entry : fs::directory_iterator(system.run_dir())) {
    ASSERT_EQ(::chmod(entry.path().c_str(), 0666), 0);
  }
  ASSERT_EQ(::chmod(system.run_dir().c_str(), 0555), 0);
  const std::string screen =
      RunReal(system.run_dir(), "td" + Add("Tres", "6") + "GN35UIE1<Enter>Gamma<Enter>E<Enter>x", first);
  ::chmod(system.run_dir().c_str(), 0755);
  EXPECT_THAT(screen, Not(HasSubstr("Error:"))) << screen;
  EXPECT_TRUE(Has(Names(ReadFile(system / "ALCONT.DAT")), "Tres"));
  EXPECT_EQ(WholeNumberField(SetupRecord::FromBytes(ReadFile(system / "SETUP.DAT")).TableDrinkCount()), 35);
  EXPECT_THAT(ReadFile(system / "info.bac"), HasSubstr("Gamma"));
}

// ---- Mounts

// A file mounted over another (as containers mount single files), made
// read-only or writable again on request. Needs the right to mount; the
// tests skip without it.
class FileMount {
 public:
  FileMount(const fs::path& source, const fs::path& target) : target_(target) {
    mounted_ = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~FileMount() {
    if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool ReadOnly(bool on) {
    return ::mount(nullptr, target_.c_str(), nullptr,
                   MS_REMOUNT | MS_BIND | (on ? MS_RDONLY : 0), nullptr) == 0;
  }

 private:
  fs::path target_;
  bool mounted_ = false;
};

TEST(MountedFiles, ABindMountedSystemFileIsWrittenInPlace) {
  SystemRun system;
  testing::TempDir elsewhere;
  std::vector<std::unique_ptr<FileMount>> mounts;
  for (const char* name : {"ALCONT.DAT", "SETUP.DAT", "info.bac"}) {
    fs::copy_file(system / name, elsewhere.path() / name);
    mounts.push_back(std::make_unique<FileMount>(elsewhere.path() / name, system / name));
    if (!mounts.back()->mounted()) GTEST_SKIP() << "bind mounts are not allowed here";
  }
  const std::string screen =
      RunReal(system.run_dir(), "td" + Add("Mounted", "7") + "GN45UIE1<Enter>Delta<Enter>E<Enter>x");
  EXPECT_THAT(screen, Not(HasSubstr("Please report error"))) << screen;
  EXPECT_THAT(screen, Not(HasSubstr("Error:"))) << screen;
  // The file the mount shows is the one written.
  const std::vector<std::string> names = Names(ReadFile(elsewhere.path() / "ALCONT.DAT"));
  EXPECT_TRUE(Has(names, "Mounted"));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(WholeNumberField(SetupRecord::FromBytes(ReadFile(elsewhere.path() / "SETUP.DAT")).TableDrinkCount()),
            45);
  EXPECT_THAT(ReadFile(elsewhere.path() / "info.bac"), HasSubstr("Delta"));
  EXPECT_THAT(Leftovers(system.run_dir()), ::testing::IsEmpty());
}

TEST(MountedFiles, ContinueAfterTheFileIsMadeWritableOpensItAgain) {
  // The file is read-only as the screen opens it; at the write-protected
  // box it is made writable, and Continue goes on.
  struct Case {
    const char* file;
    std::string keys;
    std::function<void(SystemRun&)> check;
  };
  const Case cases[] = {
      {"SETUP.DAT", "tdGN15U",
       [](SystemRun& system) {
         EXPECT_EQ(WholeNumberField(SetupRecord::FromBytes(ReadFile(system / "SETUP.DAT")).TableDrinkCount()),
                   15);
       }},
      {"ALCONT.DAT", "td" + Add("Fixed", "3"),
       [](SystemRun& system) { EXPECT_TRUE(Has(Names(ReadFile(system / "ALCONT.DAT")), "Fixed")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SystemRun system;
    FileMount mount(system / c.file, system / c.file);
    if (!mount.mounted()) GTEST_SKIP() << "bind mounts are not allowed here";
    ASSERT_TRUE(mount.ReadOnly(true));
    int boxes = 0;
    std::deque<Key> keys;
    for (const auto& group : ParseKeyScript(c.keys)) keys.insert(keys.end(), group.begin(), group.end());
    const auto run = system.Run([&](const ScreenBuffer& screen) -> std::optional<Key> {
      for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
        if (screen.RowBytes(row).find("is write-protected.") != std::string::npos) {
          if (++boxes > 1) return Key::Char('A');  // the same box again: Continue failed
          EXPECT_TRUE(mount.ReadOnly(false));
          return Key::Char('C');
        }
      }
      if (keys.empty()) return std::nullopt;
      const Key key = keys.front();
      keys.pop_front();
      return key;
    });
    EXPECT_EQ(boxes, 1) << run.screen;
    EXPECT_EQ(run.end, RunEnd::kScriptEnded) << run.screen;
    c.check(system);
  }
}

// ---- Links

TEST(LinkedFiles, ALinkToASharedFileStaysALinkAndTheSharedFileChanges) {
  SystemRun system;
  testing::TempDir shared;
  for (const char* name : {"ALCONT.DAT", "SETUP.DAT", "info.bac"}) {
    fs::rename(system / name, shared.path() / name);
    fs::create_symlink(shared.path() / name, system / name);
  }
  const std::string screen =
      RunReal(system.run_dir(), "td" + Add("Linked", "8") + "GN12UIE1<Enter>Eps<Enter>E<Enter>x");
  EXPECT_THAT(screen, Not(HasSubstr("Error:"))) << screen;
  for (const char* name : {"ALCONT.DAT", "SETUP.DAT", "info.bac"}) {
    EXPECT_TRUE(fs::is_symlink(system / name)) << name;
  }
  EXPECT_TRUE(Has(Names(ReadFile(shared.path() / "ALCONT.DAT")), "Linked"));
  EXPECT_EQ(WholeNumberField(SetupRecord::FromBytes(ReadFile(shared.path() / "SETUP.DAT")).TableDrinkCount()), 12);
  EXPECT_THAT(ReadFile(shared.path() / "info.bac"), HasSubstr("Eps"));
  EXPECT_THAT(Leftovers(shared.path()), ::testing::IsEmpty());
}

// ---- Records appended to match.f90

// A kill part-way through an append leaves a cut record at the end; the next
// append takes exactly that away before its own record, and leaves a user's
// own lines alone.
TEST(RecordAppends, TheNextAppendRemovesACutRecordAndNothingElse) {
  SystemRun first;
  RunReal(first.run_dir(), "tdFAD");
  const std::string record = ReadFile(first / "match.f90");
  ASSERT_GT(record.size(), 1000u);
  std::string eleven;
  for (int i = 0; i < 11; ++i) eleven += record;
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  const std::size_t page_cut = 16384 - eleven.size();  // the 12th record cut at a page boundary
  ASSERT_LT(page_cut, record.size());
  const Case cases[] = {
      {"cut at a page boundary", eleven + record.substr(0, page_cut), eleven + record},
      {"cut in its first bytes", eleven + record.substr(0, 3), eleven + record},
      {"cut before its last LF", eleven + record.substr(0, record.size() - 1), eleven + record},
      {"whole records", eleven, eleven + record},
      {"a user's own line", eleven + "checked 2 May\r\n", eleven + "checked 2 May\r\n" + record},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemRun system;
    WriteFile(system / "match.f90", c.before);
    EXPECT_THAT(RunReal(system.run_dir(), "tdFAD"), Not(HasSubstr("Error:")));
    EXPECT_EQ(ReadFile(system / "match.f90"), c.after);
  }
}

}  // namespace
}  // namespace gavrol
