// Faults with nothing lost: a full disk, a missing or read-only system
// directory, a printer command that fails or hangs. After each, every file is
// its old content or its new one, whole, and Continue (once the cause is
// gone) finishes what was begun.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <string>

#include "library/beverage_file.h"
#include "platform/printer.h"
#include "whole_program.h"

namespace gavrol::reliability {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using testing::ReadFile;
using testing::WriteFile;

// The keys of `script` in turn; when the screen shows `trigger`, `react`
// runs once and its key is typed instead of the next key of the script.
KeyGenerator ScriptWithReaction(std::string_view script, std::string trigger,
                                std::function<Key()> react) {
  std::deque<Key> keys;
  for (const auto& group : ParseKeyScript(script)) keys.insert(keys.end(), group.begin(), group.end());
  bool reacted = false;
  return [keys, trigger, react, reacted](const ScreenBuffer& screen) mutable -> std::optional<Key> {
    if (!reacted) {
      for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
        if (screen.RowBytes(row).find(trigger) != std::string::npos) {
          reacted = true;
          return react();
        }
      }
    }
    if (keys.empty()) return std::nullopt;
    const Key key = keys.front();
    keys.pop_front();
    return key;
  };
}

// A small file system of its own (tmpfs) over the run's directory, holding
// the system files, that a filler file can fill to the last byte. Needs the
// right to mount, which root has in most sandboxes; the tests skip without it.
class SmallDisk {
 public:
  explicit SmallDisk(SystemRun& system) : system_(system) {
    const auto saved = system.root() / "saved";
    std::filesystem::rename(system.run_dir(), saved);
    std::filesystem::create_directory(system.run_dir());
    if (::mount("tmpfs", system.run_dir().c_str(), "tmpfs", 0, "size=256k") != 0) {
      std::filesystem::remove(system.run_dir());
      std::filesystem::rename(saved, system.run_dir());
      return;
    }
    mounted_ = true;
    for (const auto& entry : std::filesystem::directory_iterator(saved)) {
      std::filesystem::copy_file(entry.path(), system.run_dir() / entry.path().filename());
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(system_.run_dir().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

  // Takes every byte left.
  void Fill() {
    std::ofstream filler(system_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) filler.flush();
  }
  void MakeRoom() { std::filesystem::remove(system_ / "filler"); }
  bool ReadOnly(bool read_only) {
    return ::mount(nullptr, system_.run_dir().c_str(), nullptr,
                   MS_REMOUNT | (read_only ? MS_RDONLY : 0), "size=256k") == 0;
  }

 private:
  SystemRun& system_;
  bool mounted_ = false;
};

// The operations that write, each as a script from the title screen, with
// the file it writes. Run twice they write two different contents.
struct Writer {
  const char* what;
  std::string file;
  std::string first;   // keys that write the first content
  std::string second;  // keys that write the second
};

const Writer kWriters[] = {
    {"info.bac saved", "info.bac", "tdIE1<Enter>First<Enter>E<Enter>x", "tdIE1<Enter>Second<Enter>E<Enter>x"},
    {"SETUP.DAT saved", "SETUP.DAT", "tdGCU", "tdGCU"},
    {"library sorted", "ALCONT.DAT", "tdAMAAquavit<Enter>40<Enter>", "tdAMABock<Enter>6.5<Enter>"},
    // Two records first, so that the next one no longer fits the page the
    // file ends in: a write that stops part-way.
    {"match.f90 appended", "match.f90", "tdFNFirst<Enter>ADAD", "tdFNSecond<Enter>AD"},
    {"report written", "tab.txt", "tdCW150<Enter>CDtab.txt<Enter>", "tdCW200<Enter>CDtab.txt<Enter>"},
};

TEST(FullDisk, AbortLeavesTheOldFileAndContinueWritesTheNewOneWhole) {
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.what);
    SystemRun system;
    SmallDisk disk(system);
    if (!disk.mounted()) GTEST_SKIP() << "mount -t tmpfs is not allowed here";
    // The old content, written while there is room; then the new one on a
    // full disk, abandoned at the error screen.
    system.RunScript(w.first);
    const std::string old = ReadFile(system / w.file);
    ASSERT_FALSE(old.empty());
    disk.Fill();
    const RunResult aborted =
        system.Run(ScriptWithReaction(w.second, "is full.", [] { return Key::Char('A'); }));
    EXPECT_EQ(aborted.end, RunEnd::kProgramEnd) << aborted.screen;
    EXPECT_THAT(aborted.lines, Contains(HasSubstr("is full.")));
    // The file named is the one being written, never its new copy.
    ASSERT_FALSE(aborted.lines.empty());
    EXPECT_THAT(aborted.lines.back(), ::testing::EndsWith("/" + w.file));
    if (w.file == "ALCONT.DAT") {
      // The editor writes the new beverage to its slot before the sort: the
      // library then holds it, unsorted, every record whole.
      std::string with_new = old;
      const std::size_t slot = with_new.find('\xff');
      ASSERT_NE(slot, std::string::npos);
      with_new.replace(slot, 45, EncodeBeverage({"Bock", 6.5f}));
      EXPECT_EQ(ReadFile(system / w.file), with_new);
    } else {
      EXPECT_EQ(ReadFile(system / w.file), old);
    }
    EXPECT_FALSE(std::filesystem::exists(system / (w.file + ".new")));

    // Again, with room made while the error screen is up: Continue.
    const RunResult continued = system.Run(ScriptWithReaction(w.second, "is full.", [&] {
      disk.MakeRoom();
      return Key::Char('C');
    }));
    EXPECT_NE(continued.end, RunEnd::kProgramEnd) << continued.screen;
    const std::string now = ReadFile(system / w.file);
    EXPECT_NE(now, old);
    if (w.file == "match.f90") {
      EXPECT_EQ(now.size(), old.size() * 3 / 2);
      EXPECT_EQ(now.substr(0, old.size()), old);
    }
    EXPECT_FALSE(std::filesystem::exists(system / (w.file + ".new")));
  }
}

TEST(ReadOnlySystemDirectory, EveryWriteIsRefusedAndNothingChanges) {
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.what);
    SystemRun system;
    SmallDisk disk(system);
    if (!disk.mounted()) GTEST_SKIP() << "mount -t tmpfs is not allowed here";
    system.RunScript(w.first);
    const std::string old = ReadFile(system / w.file);
    ASSERT_TRUE(disk.ReadOnly(true));
    // Start-up writes SETUP.DAT back first: Continue meets the same refusal,
    // then Abort.
    const RunResult run = system.Run(ScriptWithReaction(w.second, "is write-protected.", [] {
      return Key::Char('C');
    }));
    EXPECT_THAT(run.screen, HasSubstr("is write-protected."));
    const RunResult aborted = system.RunScript("tA");
    EXPECT_EQ(aborted.end, RunEnd::kProgramEnd);
    EXPECT_THAT(aborted.lines, Contains(HasSubstr("is write-protected.")));
    EXPECT_EQ(ReadFile(system / w.file), old);
    ASSERT_TRUE(disk.ReadOnly(false));
  }
}

TEST(MissingSystemDirectory, ContinueMeetsItAgainAndAbortEndsWithItsName) {
  SystemRun system;
  const std::string setup = ReadFile(system / "SETUP.DAT");
  // The directory is changed to one that is not there, then the library and
  // the information tables are opened.
  const RunResult run = system.RunScript("tdGDnosuch<Enter>EAMCCA");
  EXPECT_EQ(run.end, RunEnd::kProgramEnd) << run.screen;
  EXPECT_THAT(run.lines, Contains("Please locate the Gavrol files to path nosuch/"));
  EXPECT_EQ(ReadFile(system / "SETUP.DAT"), setup);  // never saved
  // The whole directory gone from under a running program.
  const RunResult gone = system.Run(ScriptWithReaction("tdIx", "Gavrol Main Menu", [&] {
    std::filesystem::remove_all(system.run_dir());
    return Key::Char('I');
  }));
  std::filesystem::create_directory(system.run_dir());
  EXPECT_THAT(gone.screen, HasSubstr("Path for Gavrol configuration files cannot be found."));
}

// ---- The printer

TEST(PrinterFaults, AFailingCommandShowsTheDeviceFaultUntilAbort) {
  SystemRun system;
  auto failing = MakePrinterDevice("exit 3");
  system.device = failing.get();
  const RunResult run = system.RunScript("tdCW150<Enter>CPxxCCA");
  EXPECT_EQ(run.end, RunEnd::kProgramEnd) << run.screen;
  EXPECT_THAT(run.lines, Contains(HasSubstr("Device fault error")));
}

// True when a process runs whose command line holds `pattern`; the first
// character is bracketed so that the shell running pgrep does not match.
bool ProcessesRunning(const std::string& pattern) {
  const std::string bracketed = "[" + pattern.substr(0, 1) + "]" + pattern.substr(1);
  return std::system(("pgrep -f '" + bracketed + "' >/dev/null").c_str()) == 0;
}

TEST(PrinterFaults, AHangingCommandIsEndedWithAllItStartedAndReportedAsAFault) {
  SystemRun system;
  // One that never reads its job, one that reads it and then never ends.
  for (const std::string command : {"sleep 61.25", "cat >/dev/null; sleep 61.5 & wait"}) {
    SCOPED_TRACE(command);
    auto hanging = MakePrinterDevice(command, std::chrono::milliseconds(500));
    system.device = hanging.get();
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = system.RunScript("tdCW150<Enter>CPxxA");
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(run.end, RunEnd::kProgramEnd) << run.screen;
    EXPECT_THAT(run.lines, Contains(HasSubstr("Device fault error")));
    EXPECT_LT(seconds.count(), 10);
    EXPECT_FALSE(ProcessesRunning(command.starts_with("sleep") ? "sleep 61.25" : "sleep 61.5"));
  }
}

TEST(PrinterFaults, ContinueDeliversTheJobOnceThePrinterIsBack) {
  SystemRun system;
  const std::string spool = (system.root() / "spool").string();
  const std::string mark = (system.root() / "on").string();
  auto printer = MakePrinterDevice("[ -e '" + mark + "' ] && cat > '" + spool + "'");
  system.device = printer.get();
  const RunResult run = system.Run(ScriptWithReaction("tdCW150<Enter>CPxxEE", "Device fault", [&] {
    WriteFile(mark, "");  // the printer is switched on
    return Key::Char('C');
  }));
  EXPECT_EQ(run.end, RunEnd::kExit) << run.screen;
  EXPECT_THAT(ReadFile(spool), HasSubstr("150"));
}

}  // namespace
}  // namespace gavrol::reliability
