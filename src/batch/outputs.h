// Where a batch run writes. A run that stops at bad input leaves no half
// table behind and adds nothing to a records file: the table goes to a new
// file that takes the place of the old one only when the run ends well, and
// what the run appended to a records file is taken back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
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
  // To `stream` when `path` is empty.
  TableOutput(const std::filesystem::path& path, std::ostream& stream);
  ~TableOutput();
  TableOutput(const TableOutput&) = delete;
  TableOutput& operator=(const TableOutput&) = delete;

  void Write(std::string_view bytes);
  // The run ended well: the file takes its place.
  void Commit();
  // The run stopped: the new file goes, the old one stays.
  void Discard();

 private:
  std::filesystem::path path_;
  std::filesystem::path partial_;
  std::FILE* file_ = nullptr;
  std::ostream* stream_ = nullptr;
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

// Replaces the file `path` by `bytes`, as the program's disk-file
// destinations do.
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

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
