// FileSystem::ReplaceWhole: the file on disk is the old one or the new one,
// whole, whatever fails on the way.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/file_size_limit.h"
#include "support/test_program.h"

namespace gavrol {
namespace {

using testing::FileSizeLimit;
using testing::ReadFile;
using testing::RecordingHandler;
using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class ReplaceWholeTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir.prefix() + "ALCONT.DAT"; }

  TempDir dir;
  RecordingHandler handler;
  FileSystem files{handler};
  const std::string old_bytes = std::string(4500, 'o');
  const std::string new_bytes = std::string(4500, 'n');
};

TEST_F(ReplaceWholeTest, PutsTheNewBytesInPlaceAndLeavesNothingBeside) {
  WriteFile(Path(), old_bytes);
  ::chmod(Path().c_str(), 0640);
  EXPECT_TRUE(files.ReplaceWhole(Path(), new_bytes));
  EXPECT_EQ(ReadFile(Path()), new_bytes);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"ALCONT.DAT"});
  struct stat st {};
  ASSERT_EQ(::stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // the old file's permissions

  // A shorter file replaces a longer one whole: nothing of the old remains.
  EXPECT_TRUE(files.ReplaceWhole(Path(), "short"));
  EXPECT_EQ(ReadFile(Path()), "short");
  EXPECT_TRUE(handler.codes.empty());
}

TEST_F(ReplaceWholeTest, CreatesAMissingFile) {
  EXPECT_TRUE(files.ReplaceWhole(Path(), new_bytes));
  EXPECT_EQ(ReadFile(Path()), new_bytes);
  EXPECT_TRUE(handler.codes.empty());
}

TEST_F(ReplaceWholeTest, ASkippedFailurePartWayLeavesTheOldFileWhole) {
  WriteFile(Path(), old_bytes);
  {
    FileSizeLimit full(1000);  // the disk fills after 1,000 bytes of the new copy
    EXPECT_FALSE(files.ReplaceWhole(Path(), new_bytes));
  }
  EXPECT_EQ(handler.codes, std::vector<int>{kDiskFull});
  EXPECT_EQ(ReadFile(Path()), old_bytes);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"ALCONT.DAT"});  // the cut copy is gone
}

TEST_F(ReplaceWholeTest, ContinueAfterMakingRoomFinishesTheNewFile) {
  WriteFile(Path(), old_bytes);
  FileSizeLimit full(1000);
  struct Lifting : ErrorHandler {
    Recovery Handle(const RuntimeError& error) override {
      codes.push_back(error.code());
      limit->Lift();
      return Recovery::kRetry;
    }
    FileSizeLimit* limit = nullptr;
    std::vector<int> codes;
  } lifting;
  lifting.limit = &full;
  FileSystem lifting_files(lifting);
  EXPECT_TRUE(lifting_files.ReplaceWhole(Path(), new_bytes));
  EXPECT_EQ(lifting.codes, std::vector<int>{kDiskFull});
  EXPECT_EQ(ReadFile(Path()), new_bytes);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"ALCONT.DAT"});
}

TEST_F(ReplaceWholeTest, ACopyLeftByAKilledRunIsRemovedNotWrittenThrough) {
  WriteFile(Path(), old_bytes);
  const std::string elsewhere = dir.prefix() + "elsewhere";
  WriteFile(elsewhere, "keep");
  std::filesystem::create_symlink(elsewhere, Path() + ".new");
  EXPECT_TRUE(files.ReplaceWhole(Path(), new_bytes));
  EXPECT_EQ(ReadFile(Path()), new_bytes);
  EXPECT_EQ(ReadFile(elsewhere), "keep");
  EXPECT_FALSE(std::filesystem::exists(Path() + ".new"));
  EXPECT_TRUE(handler.codes.empty());
}

TEST_F(ReplaceWholeTest, NamesThatCannotBeReplacedAreReported) {
  // A directory in the way is not a file name; a missing directory is 76.
  std::filesystem::create_directory(dir.path() / "info.bac");
  EXPECT_FALSE(files.ReplaceWhole(dir.prefix() + "info.bac", "x"));
  EXPECT_FALSE(files.ReplaceWhole(dir.prefix() + "nowhere/info.bac", "x"));
  EXPECT_EQ(handler.codes, (std::vector<int>{kBadFileName, kPathNotFound}));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "info.bac"));
}

// The attribute files of sysfs refuse writing to everyone, root included.
TEST_F(ReplaceWholeTest, AFileThatRefusesWritingGives70AndStays) {
  const std::string protected_file = "/sys/kernel/uevent_seqnum";
  if (::access(protected_file.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << protected_file;
  EXPECT_FALSE(files.ReplaceWhole(protected_file, "1"));
  EXPECT_EQ(handler.codes, std::vector<int>{kPermissionDenied});
  EXPECT_FALSE(ReadFile(protected_file).empty());
}

// The new copy is never readable by anyone who could not read the old file,
// at any moment: a watcher looks at every copy while reports and rewrites
// replace a 0600 file, under a umask that would make new files readable by
// all.
TEST_F(ReplaceWholeTest, TheCopyIsNeverWiderThanTheOldFile) {
  WriteFile(Path(), old_bytes);
  ::chmod(Path().c_str(), 0600);
  const mode_t old_mask = ::umask(0);
  std::atomic<bool> done{false};
  std::atomic<int> copies_seen{0}, too_wide{0};
  std::thread watcher([&] {
    while (!done) {
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().extension() != ".new") continue;
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0) continue;
        ++copies_seen;
        if ((st.st_mode & 077) != 0) ++too_wide;
      }
    }
  });
  for (int i = 0; i < 300; ++i) {
    if (i % 2 == 0) {
      files.ReplaceWhole(Path(), i % 4 == 0 ? new_bytes : old_bytes);
    } else {
      TextFile report = files.OpenText(Path(), TextMode::kOutput);
      report.WriteLine("client name");
      report.Close();
    }
  }
  done = true;
  watcher.join();
  ::umask(old_mask);
  std::printf("copies of a 0600 file seen by a watcher: %d, readable by others: %d\n",
              copies_seen.load(), too_wide.load());
  EXPECT_EQ(too_wide, 0);
  struct stat st {};
  ASSERT_EQ(::stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_TRUE(handler.codes.empty());
}

TEST_F(ReplaceWholeTest, TheReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  WriteFile(Path(), old_bytes);
  ASSERT_EQ(::chown(Path().c_str(), 1001, 3000), 0);
  ::chmod(Path().c_str(), 0660);
  EXPECT_TRUE(files.ReplaceWhole(Path(), new_bytes));
  struct stat st {};
  ASSERT_EQ(::stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1001u);
  EXPECT_EQ(st.st_gid, 3000u);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
}

// A file with a second name is written in place, so that both names keep
// showing one file; a copy left by a killed run of another process number
// is removed.
TEST_F(ReplaceWholeTest, AFileWithTwoNamesIsWrittenInPlace) {
  WriteFile(Path(), old_bytes);
  const std::string other_name = dir.prefix() + "library.bak";
  ASSERT_EQ(::link(Path().c_str(), other_name.c_str()), 0);
  WriteFile(Path() + ".99999.new", "left by a killed run");
  EXPECT_TRUE(files.ReplaceWhole(Path(), "shorter"));
  EXPECT_EQ(ReadFile(Path()), "shorter");
  EXPECT_EQ(ReadFile(other_name), "shorter");
  EXPECT_TRUE(handler.codes.empty());
  EXPECT_EQ(Names(dir).size(), 2u);  // the leftover copy is gone
}

// A rewrite that fails part-way in place puts the old bytes back.
TEST_F(ReplaceWholeTest, AFailedWriteInPlaceLeavesTheOldBytes) {
  WriteFile(Path(), old_bytes);
  const int fd = ::open(Path().c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  {
    FileSizeLimit full(1000);
    EXPECT_THROW(WriteInPlace(fd, old_bytes, std::string(9000, 'n'), Path()), RuntimeError);
  }
  ::close(fd);
  EXPECT_EQ(ReadFile(Path()), old_bytes);
}

// Two writers of one file at once (two programs writing the same report and
// rewriting the same system file): neither meets an error, each sees its own
// copy through, and the file is always one writer's whole content.
TEST_F(ReplaceWholeTest, TwoWritersAtOnceNeverShareACopy) {
  WriteFile(Path(), old_bytes);
  RecordingHandler other_handler;
  FileSystem other_files(other_handler);
  auto writer = [&](FileSystem& fs, char fill) {
    const std::string line(2000, fill);
    for (int i = 0; i < 150; ++i) {
      if (i % 2 == 0) {
        fs.ReplaceWhole(Path(), line);
      } else {
        TextFile report = fs.OpenText(Path(), TextMode::kOutput);
        report.Write(line);
        report.Close();
      }
    }
  };
  std::thread first([&] { writer(files, 'a'); });
  std::thread second([&] { writer(other_files, 'b'); });
  first.join();
  second.join();
  EXPECT_TRUE(handler.codes.empty());
  EXPECT_TRUE(other_handler.codes.empty());
  const std::string now = ReadFile(Path());
  EXPECT_TRUE(now == std::string(2000, 'a') || now == std::string(2000, 'b'));
  EXPECT_EQ(Names(dir), std::vector<std::string>{"ALCONT.DAT"});
}

}  // namespace
}  // namespace gavrol
