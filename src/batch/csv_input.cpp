#include "batch/csv_input.h"

#include <csv.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "batch/interruption.h"
#include "batch/plain_csv_line.h"

namespace gavrol::batch {

namespace {
constexpr std::size_t kBlockSize = 1 << 20;
constexpr unsigned char kOptions = CSV_STRICT | CSV_STRICT_FINI;
}  // namespace

struct CsvCallbacks {
  // The parser hands each field from a buffer of its own that it reuses, so
  // a line with quotes keeps its unquoted fields in the input's storage,
  // kept from one such line to the next so that it seldom allocates.
  static void Field(void* text, std::size_t length, void* data) {
    auto* input = static_cast<CsvInput*>(data);
    input->unquoted_.append(static_cast<const char*>(text), length);
    input->ends_.push_back(input->unquoted_.size());
  }
  static void RowEnd(int, void* data) { ++static_cast<CsvInput*>(data)->rows_ended_; }
};

CsvInput::CsvInput(std::string path)
    : path_(std::move(path)), parser_(std::make_unique<csv_parser>()), block_(kBlockSize) {
  Open();
}

CsvInput::CsvInput(int fd, std::string name, bool positioned)
    : path_(std::move(name)),
      fd_(fd),
      positioned_(positioned),
      parser_(std::make_unique<csv_parser>()),
      block_(kBlockSize) {
  rereadable_ = true;
  if (csv_init(parser_.get(), kOptions) != 0) {
    ::close(fd_);
    throw InputFileError("cannot start reading " + path_);
  }
}

void CsvInput::Open() {
  if (path_ == "-") {
    path_ = "standard input";
    fd_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  } else {
    // A FIFO's open waits for its writer, unless a signal ends the wait.
    do {
      fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0 && errno == EINTR) ThrowIfInterrupted();
    } while (fd_ < 0 && errno == EINTR);
  }
  if (fd_ < 0) throw InputFileError("cannot open " + path_ + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
    const std::string why = S_ISDIR(st.st_mode) ? "it is a directory" : std::strerror(errno);
    ::close(fd_);
    throw InputFileError("cannot read " + path_ + ": " + why);
  }
  rereadable_ = S_ISREG(st.st_mode);
  device_ = st.st_dev;
  inode_ = st.st_ino;
  if (csv_init(parser_.get(), kOptions) != 0) {
    ::close(fd_);
    throw InputFileError("cannot start reading " + path_);
  }
}

CsvInput::~CsvInput() {
  csv_free(parser_.get());
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<CsvInput> CsvInput::Again() const {
  // A descriptor of its own, read with pread: the reading in progress keeps
  // its place, and the file read is the one being scored even if its name
  // now stands for another.
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throw InputFileError("cannot read " + path_ + " again: " + std::strerror(errno));
  std::unique_ptr<CsvInput> again(new CsvInput(fd, path_, true));
  again->device_ = device_;
  again->inode_ = inode_;
  return again;
}

void CsvInput::ResetParser() {
  // After a parse error libcsv keeps its state; a fresh parser starts the
  // next line clean.
  csv_free(parser_.get());
  csv_init(parser_.get(), kOptions);
}

std::size_t CsvInput::ReadBlock() {
  for (;;) {
    // A pipe may keep us waiting: the wait ends at data or at a signal,
    // even one that came just before it.
    if (!rereadable_ && InterruptionFd() >= 0) {
      ThrowIfInterrupted();
      pollfd waits[2] = {{fd_, POLLIN, 0}, {InterruptionFd(), POLLIN, 0}};
      if (::poll(waits, 2, -1) < 0 && errno != EINTR) {
        throw InputFileError("cannot read " + path_ + ": " + std::strerror(errno));
      }
      ThrowIfInterrupted();
    }
    const ssize_t n = positioned_ ? ::pread(fd_, block_.data(), block_.size(), offset_)
                                  : ::read(fd_, block_.data(), block_.size());
    if (n >= 0) {
      offset_ += n;
      return static_cast<std::size_t>(n);
    }
    if (errno != EINTR) throw InputFileError("cannot read " + path_ + ": " + std::strerror(errno));
    ThrowIfInterrupted();
  }
}

bool CsvInput::ReadLine() {
  carried_.clear();
  overlong_ = false;
  bool started = false;
  // Takes `length` bytes of the line in hand, holding at most kLongestLine.
  const auto carry = [&](const char* start, std::size_t length) {
    started = true;
    if (overlong_) return;
    if (carried_.size() + length > kLongestLine) {
      overlong_ = true;
      std::string().swap(carried_);
      return;
    }
    carried_.append(start, length);
  };
  for (;;) {
    if (block_pos_ == block_end_) {
      block_end_ = ReadBlock();
      block_pos_ = 0;
      if (block_end_ == 0) {
        if (!started) return false;
        line_ = carried_;
        ++line_number_;
        return true;
      }
    }
    const char* start = block_.data() + block_pos_;
    const auto* newline =
        static_cast<const char*>(std::memchr(start, '\n', block_end_ - block_pos_));
    if (newline == nullptr) {
      carry(start, block_end_ - block_pos_);
      block_pos_ = block_end_;
      continue;
    }
    const auto length = static_cast<std::size_t>(newline - start) + 1;
    block_pos_ += length;
    ++line_number_;
    if (!started && length <= kLongestLine) {
      line_ = std::string_view(start, length);
    } else {
      carry(start, length);
      line_ = carried_;
    }
    return true;
  }
}

bool CsvInput::Next(CsvRow& row) {
  for (;;) {
    // Nearly every line lies whole in the block and has no quote: it is
    // found and split in one pass. The first line (it may begin with a
    // byte-order mark) and every other line take the general way.
    if (line_number_ > 0 && block_pos_ < block_end_) {
      const char* start = block_.data() + block_pos_;
      const std::size_t length =
          SplitPlainLineAt(std::string_view(start, block_end_ - block_pos_), row.fields);
      if (length != 0) {
        block_pos_ += length;
        line_ = std::string_view(start, length);
        row.line = ++line_number_;
        row.problem.clear();
        if (row.fields.size() == 1 && row.fields[0].empty()) continue;  // a blank line
        return true;
      }
    }
    if (!ReadLine()) return false;
    // The first line may begin with the byte-order mark some programs write.
    if (line_number_ == 1 && line_.starts_with("\xEF\xBB\xBF")) line_.remove_prefix(3);
    row.line = line_number_;
    row.problem.clear();
    if (overlong_) {
      row.fields.clear();
      row.problem = "is longer than " + std::to_string(kLongestLine) +
                    " bytes, far longer than any row of a study, and is not read";
      return true;
    }
    if (SplitPlainLine(line_, row.fields)) {
      if (row.fields.size() == 1 && row.fields[0].empty()) continue;  // a blank line
      return true;
    }
    unquoted_.clear();
    ends_.clear();
    rows_ended_ = 0;
    // The views are made once the line is parsed, when the storage no longer
    // moves.
    const auto views = [&] {
      row.fields.clear();
      std::size_t begin = 0;
      for (const std::size_t end : ends_) {
        row.fields.emplace_back(unquoted_.data() + begin, end - begin);
        begin = end;
      }
    };
    const std::size_t parsed = csv_parse(parser_.get(), line_.data(), line_.size(),
                                         CsvCallbacks::Field, CsvCallbacks::RowEnd, this);
    if (parsed != line_.size()) {
      row.problem =
          "cannot be read as CSV (a quote inside an unquoted field, or text after a "
          "closing quote)";
      views();
      ResetParser();
      return true;
    }
    if (rows_ended_ == 0 &&
        csv_fini(parser_.get(), CsvCallbacks::Field, CsvCallbacks::RowEnd, this) != 0) {
      row.problem = "cannot be read as CSV (a quoted field is not closed on its line)";
      views();
      ResetParser();
      return true;
    }
    views();
    if (rows_ended_ > 1) {
      row.problem = "holds more than one row (a carriage return inside the line)";
      return true;
    }
    const bool blank = row.fields.empty() || (row.fields.size() == 1 && row.fields[0].empty());
    if (!blank) return true;
  }
}

std::string CsvField(const std::string& text) {
  const bool plain = text.find_first_of(",\"\r\n") == std::string::npos &&
                     (text.empty() || (text.front() != ' ' && text.back() != ' ' &&
                                       text.front() != '\t' && text.back() != '\t'));
  if (plain) return text;
  std::string quoted(csv_write(nullptr, 0, text.data(), text.size()), '\0');
  csv_write(quoted.data(), quoted.size(), text.data(), text.size());
  return quoted;
}

}  // namespace gavrol::batch
