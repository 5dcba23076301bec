#include "batch/client_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "batch/interruption.h"
#include "batch/seen_ids.h"

namespace gavrol::batch {

Recovery RefuseOnError::Handle(const RuntimeError& error) {
  switch (error.code()) {
    case kOverflow:
      throw Refusal{"a BAC beyond the program's range (arithmetic overflow, error 6)"};
    case kDivisionByZero:
      throw Refusal{"a division by zero (error 11)"};
    default:
      throw Refusal{"run-time error " + std::to_string(error.code())};
  }
}

namespace {

// Where a client's rows began, when its ID was met before: the seen-ID
// table's "perhaps" settled exactly. A regular file is read again from its
// start; other input (a pipe, standard input) cannot be, so the ID and the
// first line of every client are kept for it in an unnamed temporary file,
// which the system removes with the program however it ends.
class EarlierClients {
 public:
  explicit EarlierClients(CsvInput& input) : input_(input) {
    if (!input.rereadable()) OpenSpool();
  }
  ~EarlierClients() {
    if (spool_ >= 0) ::close(spool_);
  }
  EarlierClients(const EarlierClients&) = delete;
  EarlierClients& operator=(const EarlierClients&) = delete;

  void Met(std::string_view id, long line) {
    if (spool_ < 0) return;
    const auto line64 = static_cast<std::int64_t>(line);
    const auto length = static_cast<std::uint32_t>(id.size());
    pending_.append(reinterpret_cast<const char*>(&line64), sizeof line64);
    pending_.append(reinterpret_cast<const char*>(&length), sizeof length);
    pending_.append(id);
    if (pending_.size() >= kSpoolBuffer) Flush();
  }

  // The first line before `before` of a client `id`; nothing when none.
  std::optional<long> Find(int id_field, std::size_t fields, std::string_view id, long before) {
    if (spool_ < 0) return FindInInput(id_field, fields, id, before);
    Flush();
    std::string buffer;
    off_t offset = 0;
    std::size_t pos = 0;
    constexpr std::size_t kHead = sizeof(std::int64_t) + sizeof(std::uint32_t);
    // Makes the next `need` bytes of the spool available at buffer[pos].
    const auto have = [&](std::size_t need) {
      while (buffer.size() - pos < need) {
        buffer.erase(0, pos);
        pos = 0;
        const std::size_t old = buffer.size();
        buffer.resize(old + std::max(need, kSpoolBuffer));
        const ssize_t n = ::pread(spool_, buffer.data() + old, buffer.size() - old, offset);
        if (n < 0 && errno == EINTR) {
          buffer.resize(old);
          continue;
        }
        if (n < 0) throw InputFileError(SpoolFailure("read"));
        buffer.resize(old + static_cast<std::size_t>(n));
        offset += n;
        if (n == 0) return false;
      }
      return true;
    };
    while (have(kHead)) {
      std::int64_t line = 0;
      std::uint32_t length = 0;
      std::memcpy(&line, buffer.data() + pos, sizeof line);
      std::memcpy(&length, buffer.data() + pos + sizeof line, sizeof length);
      pos += kHead;
      if (line >= before || !have(length)) return std::nullopt;
      if (std::string_view(buffer.data() + pos, length) == id) return static_cast<long>(line);
      pos += length;
    }
    return std::nullopt;
  }

 private:
  static constexpr std::size_t kSpoolBuffer = std::size_t{1} << 20;

  std::optional<long> FindInInput(int id_field, std::size_t fields, std::string_view id,
                                  long before) {
    std::unique_ptr<CsvInput> again = input_.Again();
    CsvRow row;
    bool header = true;
    while (again->Next(row) && row.line < before) {
      if (header) {
        header = false;
        continue;
      }
      if (row.problem.empty() && row.fields.size() == fields &&
          row.fields[static_cast<std::size_t>(id_field)] == id) {
        return row.line;
      }
    }
    return std::nullopt;
  }

  void OpenSpool() {
    const char* tmp = std::getenv("TMPDIR");
    dir_ = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    spool_ = ::open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (spool_ < 0 && errno != ENOENT && errno != EACCES && errno != ENOTDIR) {
      // A file system without unnamed files: a named one, removed at once.
      std::string name = dir_ + "/gavrol-batch-ids-XXXXXX";
      spool_ = ::mkostemp(name.data(), O_CLOEXEC);
      if (spool_ >= 0) ::unlink(name.c_str());
    }
    if (spool_ < 0) throw InputFileError(SpoolFailure("create a temporary file"));
  }

  void Flush() {
    std::size_t done = 0;
    while (done < pending_.size()) {
      const ssize_t n = ::write(spool_, pending_.data() + done, pending_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw InputFileError(SpoolFailure("write"));
      done += static_cast<std::size_t>(n);
    }
    pending_.clear();
  }

  std::string SpoolFailure(const char* what) const {
    return "cannot " + std::string(what) + " in " + dir_ +
           " (set TMPDIR to another directory), where the client IDs of " + input_.path() +
           " are kept to tell a client met before: " + std::strerror(errno);
  }

  CsvInput& input_;
  std::string dir_;
  int spool_ = -1;
  std::string pending_;
};

std::string ColumnList(std::span<const ColumnSpec> columns) {
  std::string list;
  for (const ColumnSpec& c : columns) {
    if (!list.empty()) list += ", ";
    list += std::string(c.name) + (c.required ? "" : " (optional)");
  }
  return list;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::optional<std::string> MapColumns(const CsvRow& header, std::span<const ColumnSpec> columns,
                                      std::vector<std::string>* other_columns,
                                      std::vector<int>& index) {
  if (!header.problem.empty()) return "the header " + header.problem;
  index.assign(columns.size(), -1);
  for (std::size_t f = 0; f < header.fields.size(); ++f) {
    const std::string name = Lower(std::string(header.fields[f]));
    auto known = std::find_if(columns.begin(), columns.end(),
                              [&](const ColumnSpec& c) { return c.name == name; });
    if (known == columns.end()) {
      if (other_columns != nullptr) {
        other_columns->emplace_back(header.fields[f]);
        continue;
      }
      return "the header names the column \"" + Excerpt(header.fields[f]) +
             "\", which is none of: " + ColumnList(columns);
    }
    int& slot = index[static_cast<std::size_t>(known - columns.begin())];
    if (slot >= 0) return "the header names the column \"" + Excerpt(name) + "\" twice";
    slot = static_cast<int>(f);
  }
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].required && index[c] < 0) {
      return "the header has no column \"" + std::string(columns[c].name) +
             "\" (the columns are: " + ColumnList(columns) + ")";
    }
  }
  return std::nullopt;
}

namespace {

// An ID as a message shows it: long or strange ones are cut.
std::string Shown(std::string_view id) {
  if (id.empty()) return "\"\"";
  return Excerpt(id);
}

class Stream {
 public:
  Stream(CsvInput& input, ClientScorer& scorer, const StreamOptions& options,
         std::ostream& messages)
      : input_(input), scorer_(scorer), options_(options), messages_(messages), earlier_(input) {}

  StreamResult Run() {
    CsvRow row;
    if (!input_.Next(row)) {
      Say(input_.path() + ": the file is empty; its first line must name the columns");
      result_.stopped = result_.beyond_keep_going = true;
      return result_;
    }
    std::vector<std::string> other_columns;
    if (auto problem = MapColumns(row, scorer_.Columns(),
                                  options_.other_columns ? &other_columns : nullptr, index_)) {
      Say(At(row.line) + *problem);
      result_.stopped = result_.beyond_keep_going = true;
      return result_;
    }
    if (!other_columns.empty()) {
      // Passed over, but never silently: a misspelt column shows here.
      std::string names;
      for (const std::string& name : other_columns) {
        names += (names.empty() ? "\"" : ", \"") + Excerpt(name) + "\"";
      }
      Say(At(row.line) + "the column" + (other_columns.size() > 1 ? "s " : " ") + names +
          (other_columns.size() > 1 ? " are" : " is") + " not read");
    }
    width_ = row.fields.size();
    while (!result_.stopped && input_.Next(row)) {
      ThrowIfInterrupted();
      Take(row);
    }
    if (!result_.stopped) FinishClient();
    return result_;
  }

 private:
  std::string At(long line) const { return input_.path() + ":" + std::to_string(line) + ": "; }
  void Say(const std::string& message) { messages_ << "gavrol-batch: " << message << '\n'; }

  void Take(const CsvRow& row) {
    if (row.problem.empty() && row.fields.size() != width_) {
      Unreadable(row.line, "has " + std::to_string(row.fields.size()) +
                               " fields where the header names " + std::to_string(width_));
      return;
    }
    if (!row.problem.empty()) {
      Unreadable(row.line, row.problem);
      return;
    }
    const ClientRow client_row(row, index_);
    const std::string_view id = client_row.Field(0);
    if (!in_client_ || !SameText(id, id_)) {
      FinishClient();
      if (result_.stopped) return;
      StartClient(client_row, id);
    } else {
      unreadable_before_ = 0;
      if (!refused_) Attempt(row.line, [&] { scorer_.Add(client_row); });
    }
    last_line_ = row.line;
  }

  void StartClient(const ClientRow& row, std::string_view id) {
    const std::uint64_t hash =
        options_.id_hash != nullptr ? options_.id_hash(id) : seen_.Hash(id);
    if (seen_.Perhaps(hash)) {
      if (auto earlier = earlier_.Find(index_[0], width_, id, row.line())) {
        Say(At(row.line()) + "client " + Shown(id) +
            " appears again after other clients' rows (its rows begin at line " +
            std::to_string(*earlier) + "); the rows of a client must stand together");
        result_.stopped = result_.beyond_keep_going = true;
        return;
      }
    } else {
      seen_.Insert(hash);
    }
    earlier_.Met(id, row.line());
    id_ = id;
    in_client_ = true;
    refused_ = false;
    first_line_ = row.line();
    if (unreadable_before_ != 0) {
      Refuse(row.line(), "line " + std::to_string(unreadable_before_) +
                             " before its first row cannot be read and may be one of its rows");
      unreadable_before_ = 0;
      return;
    }
    Attempt(row.line(), [&] { scorer_.Begin(row); });
  }

  void FinishClient() {
    if (!in_client_) return;
    in_client_ = false;
    if (refused_) return;
    try {
      scorer_.Finish();
      ++result_.scored;
    } catch (const Refusal& refusal) {
      const std::string lines = first_line_ == last_line_ ? "line " + std::to_string(first_line_)
                                                          : "lines " + std::to_string(first_line_) +
                                                                "-" + std::to_string(last_line_);
      Say(At(first_line_) + "client " + Shown(id_) + " (" + lines + "): " + refusal.reason);
      Refused();
    }
  }

  template <typename Step>
  void Attempt(long line, Step&& step) {
    try {
      step();
    } catch (const Refusal& refusal) {
      Refuse(line, refusal.reason);
    }
  }

  void Refuse(long line, const std::string& reason) {
    Say(At(line) + "client " + Shown(id_) + ": " + reason);
    Refused();
  }

  void Refused() {
    refused_ = true;
    result_.refused.push_back(id_);
    if (!options_.keep_going) result_.stopped = true;
  }

  // A line that is no row may have been a row of the client in hand or of
  // the one after it: both are refused, so that none is scored without it.
  void Unreadable(long line, const std::string& problem) {
    if (!options_.keep_going || !in_client_ || refused_) {
      Say(At(line) + problem);
    } else {
      Say(At(line) + problem + "; client " + Shown(id_) +
          " is refused, as the line may be one of its rows");
      Refused();
    }
    if (!options_.keep_going) {
      result_.stopped = true;
      return;
    }
    unreadable_before_ = line;
  }

  CsvInput& input_;
  ClientScorer& scorer_;
  StreamOptions options_;
  std::ostream& messages_;
  StreamResult result_;
  std::vector<int> index_;
  std::size_t width_ = 0;
  SeenIds seen_;
  EarlierClients earlier_;

  bool in_client_ = false;
  std::string id_;
  bool refused_ = false;
  long first_line_ = 0;
  long last_line_ = 0;
  long unreadable_before_ = 0;
};

}  // namespace

std::string SummaryText(const StreamResult& result) {
  std::string text =
      std::to_string(result.scored) + (result.scored == 1 ? " client scored" : " clients scored");
  if (!result.refused.empty()) {
    text += ", " + std::to_string(result.refused.size()) + " refused: ";
    for (std::size_t i = 0; i < result.refused.size(); ++i) {
      text += (i == 0 ? "" : ", ") + Shown(result.refused[i]);
    }
  }
  if (result.insufficient != 0) {
    text += ", " + std::to_string(result.insufficient) + " with too little data to score";
  }
  if (result.other_shards != 0) {
    text += ", " + std::to_string(result.other_shards) + " left to other shards";
  }
  return text;
}

StreamResult ScoreClients(CsvInput& input, ClientScorer& scorer, const StreamOptions& options,
                          std::ostream& messages) {
  Stream stream(input, scorer, options, messages);
  return stream.Run();
}

}  // namespace gavrol::batch
