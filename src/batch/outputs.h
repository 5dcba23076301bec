// Where a batch run writes, and the promises it keeps there. A file the run
// replaces (the results table, a report) is written as a new copy beside it,
// under a name no other run uses and with the replaced file's mode from the
// start, and takes its place by a rename only once it is whole: after a
// failure the old file is there unchanged, or no file at all, and the copy
// is gone. A device or a FIFO named as the table is written as it goes.
// What the run appended to a records file is taken back when it stops.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace gavrol::batch {

// A file that cannot be written.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The results table: a named file, or the stream given (standard output).
class TableOutput {
 public:
  // To `stream` when `path` is empty. A symbolic link names the file it
  // points to, which is replaced (the link stays); a link to nothing, a
  // directory, or an unusable place is refused with OutputError.
  TableOutput(const std::filesystem::path& path, std::ostream& stream);
  ~TableOutput();
  TableOutput(const TableOutput&) = delete;
  TableOutput& operator=(const TableOutput&) = delete;

  void Write(std::string_view bytes);
  // The bytes are on the disk in the new copy, which does not take the
  // file's place yet: a run of several outputs readies every one before any
  // replaces its file, so that a full disk met by the last of them still
  // leaves all as they were.
  void Ready();
  // The run ended well: the file takes its place (readied first if need be).
  void Commit();
  // The run stopped: the new copy goes, the old file stays.
  void Discard();
  // Written as it goes (standard output, a device, a FIFO): what a stopped
  // run wrote there stays.
  bool in_place() const { return in_place_; }

 private:
  std::filesystem::path path_;
  int dir_fd_ = -1;        // the directory of the file replaced
  std::string copy_name_;  // the new copy's name there; empty when written in place
  std::string target_name_;
  void Buffer();  // gives file_ a buffer of its own, which outlives it

  std::unique_ptr<char[]> buffer_;
  std::FILE* file_ = nullptr;
  std::ostream* stream_ = nullptr;
  bool in_place_ = true;
  bool ready_ = false;
};

// A directory the run writes files into (`--report DIR`). A file there is
// replaced only when it is a regular file; a symbolic link or anything else
// in its place is refused, so that nothing is written outside the directory.
class OutputDirectory {
 public:
  explicit OutputDirectory(const std::filesystem::path& dir);
  ~OutputDirectory();
  OutputDirectory(const OutputDirectory&) = delete;
  OutputDirectory& operator=(const OutputDirectory&) = delete;

  // Replaces (or creates) the file `name` of the directory by `bytes`.
  void Replace(const std::string& name, std::string_view bytes);
  // The files written reach the disk.
  void Sync();

 private:
  std::filesystem::path dir_;
  int fd_ = -1;
};

// A text file that Form 90 records are appended to, which the screens and
// other runs may append to at the same time. Records are gathered and
// appended a block at a time under the file's lock (the lock every program
// of the system takes to append, see TextFile::WriteWhole), so that no
// record of another program lands inside one of these and a screen waits at
// most for one block. Before each block a record that an earlier append
// left cut (a kill part-way) is taken away. A device or a FIFO is written
// as it is and never cut back.
class AppendOutput {
 public:
  explicit AppendOutput(const std::filesystem::path& path);
  ~AppendOutput();
  AppendOutput(const AppendOutput&) = delete;
  AppendOutput& operator=(const AppendOutput&) = delete;

  // Whole records, one or more.
  void Write(std::string_view bytes);
  // Every record is appended and on the disk; they can still be taken back.
  void Ready();
  void Commit();
  // Takes back every byte this run appended, and only those: records other
  // programs appended after them stay, moved up, and a block whose bytes
  // someone else changed meanwhile is left as it is.
  void Rollback();

 private:
  // Appends what is gathered, under the lock.
  void Flush();
  struct Block {
    off_t at;
    std::size_t size;
    std::uint64_t digest;
  };

  std::filesystem::path path_;
  int fd_ = -1;
  bool regular_ = true;
  bool readable_ = true;
  std::string pending_;
  std::vector<Block> blocks_;
};

// Whether `path` names (through any links) the file of this device and
// inode: an output that would overwrite the input.
bool IsSameFile(const std::filesystem::path& path, dev_t device, ino_t inode);

// Refuses (with OutputError) an output `output`, given with `option`, that
// names the study file `input` ("-": standard input) itself, through a link
// or another name: the results would take the place of the data.
void RefuseOutputOverInput(const std::string& input, const std::string& output,
                           const std::string& option);

// A text destination that collects what is written, for the layouts that
// write to a TextSink.
class StringSink : public TextSink {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

}  // namespace gavrol::batch
