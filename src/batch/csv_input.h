// A study file read row by row: RFC 4180 CSV (quoted fields, doubled quotes,
// CR LF or LF line ends), parsed by libcsv in its strict mode. Every row must
// lie on one line, since none of our fields can hold a line break; so a
// broken row costs one line and names it, and reading goes on after it.
// Only the line in hand is held, however long the file, and a line is held
// only up to a bound far beyond any row of a study.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct csv_parser;

namespace gavrol::batch {

// A file that cannot be opened or read at all.
class InputFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CsvRow {
  long line = 0;  // 1-based line number in the file
  // Unquoted; blanks round unquoted fields trimmed. Views into the line in
  // hand (or, for a line with quotes, into the input's own copy of its
  // unquoted fields): valid only until the next call of Next on the input
  // that gave them. Whatever is kept past the row must be copied.
  std::vector<std::string_view> fields;
  std::string problem;  // why the line is no row; empty when it is one
};

// The longest line held. A row of any study is a few hundred bytes; a longer
// line is reported as one that is no row, without holding it.
inline constexpr std::size_t kLongestLine = std::size_t{1} << 20;

class CsvInput {
 public:
  // `path` "-" reads standard input.
  explicit CsvInput(std::string path);
  ~CsvInput();
  CsvInput(const CsvInput&) = delete;
  CsvInput& operator=(const CsvInput&) = delete;

  // The next row, or the next line that is no row (with its problem); blank
  // lines are passed over. False at the end of the file.
  bool Next(CsvRow& row);
  // The name messages give the input: its path, or "standard input".
  const std::string& path() const { return path_; }

  // Whether the input is a regular file, which can be read again from its
  // start; a pipe, a FIFO or a terminal cannot.
  bool rereadable() const { return rereadable_; }
  // The same file again from its first line, read independently of this
  // one (the same inode, whatever has become of its name since).
  std::unique_ptr<CsvInput> Again() const;
  // The file's identity, to tell an output that would overwrite it.
  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }

 private:
  CsvInput(int fd, std::string name, bool positioned);
  void Open();
  bool ReadLine();
  std::size_t ReadBlock();
  void ResetParser();

  std::string path_;
  int fd_ = -1;
  bool positioned_ = false;  // reads with pread from offset_, leaving the descriptor's own
  off_t offset_ = 0;
  bool rereadable_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::unique_ptr<csv_parser> parser_;
  std::vector<char> block_;
  std::size_t block_pos_ = 0;
  std::size_t block_end_ = 0;
  std::string carried_;    // a line that runs over the end of a block
  bool overlong_ = false;  // the line in hand is longer than kLongestLine
  std::string_view line_;  // the line in hand, in the block or in carried_
  long line_number_ = 0;
  // Filled by the parser's callbacks: the unquoted fields of a line with
  // quotes, one after another, and where each ends.
  std::string unquoted_;
  std::vector<std::size_t> ends_;
  int rows_ended_ = 0;

  friend struct CsvCallbacks;
};

// `text` as one CSV field: quoted (quotes doubled) when it holds a comma, a
// quote, a line break or a blank at either end, as it stands otherwise.
std::string CsvField(const std::string& text);

// Appends a comma and `field` (already in its CSV form) to a table line.
inline void AddField(std::string& line, std::string_view field) {
  line += ',';
  line += field;
}

}  // namespace gavrol::batch
