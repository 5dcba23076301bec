#include "batch/client_stream.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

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

std::string_view ClientRow::Field(std::size_t column) const {
  const int i = (*index_)[column];
  if (i < 0) return {};
  return row_->fields[static_cast<std::size_t>(i)];
}

namespace {

// The client IDs met so far, in a fixed amount of memory: a Bloom filter of
// 2^26 bits (8 MiB), which may answer "perhaps" for an ID it has not met
// (for one new ID in two million when a million are in, far more seldom in
// smaller studies) but never "no" for one it has. A "perhaps" is settled by
// reading the file again.
class SeenIds {
 public:
  SeenIds() : bits_(kWords, 0) {}

  bool Perhaps(std::string_view id) const {
    bool all = true;
    ForEachBit(id, [&](std::size_t bit) { all = all && (bits_[bit / 64] >> (bit % 64) & 1) != 0; });
    return all;
  }
  void Insert(std::string_view id) {
    ForEachBit(id, [&](std::size_t bit) { bits_[bit / 64] |= std::uint64_t{1} << (bit % 64); });
  }

 private:
  static constexpr std::size_t kBits = std::size_t{1} << 26;
  static constexpr std::size_t kWords = kBits / 64;
  static constexpr int kProbes = 6;

  template <typename F>
  static void ForEachBit(std::string_view id, F&& f) {
    const std::uint64_t h1 = std::hash<std::string_view>{}(id);
    // A second, independent-enough hash from the first (splitmix64's finish).
    std::uint64_t h2 = h1 + 0x9E3779B97F4A7C15ULL;
    h2 = (h2 ^ (h2 >> 30)) * 0xBF58476D1CE4E5B9ULL;
    h2 = (h2 ^ (h2 >> 27)) * 0x94D049BB133111EBULL;
    h2 = (h2 ^ (h2 >> 31)) | 1;
    for (int i = 0; i < kProbes; ++i) {
      f(static_cast<std::size_t>((h1 + static_cast<std::uint64_t>(i) * h2) % kBits));
    }
  }

  std::vector<std::uint64_t> bits_;
};

// The first line before `before` whose client ID is `id`; nothing when none.
std::optional<long> FindEarlierRow(const std::string& path, int id_field, std::size_t fields,
                                   std::string_view id, long before) {
  CsvInput again(path);
  CsvRow row;
  bool header = true;
  while (again.Next(row) && row.line < before) {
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

// Where each of the scorer's columns stands in the file, from the header
// row; a problem when a column is missing, unknown or named twice.
std::optional<std::string> MapColumns(const CsvRow& header, std::span<const ColumnSpec> columns,
                                      std::vector<std::string>* other_columns,
                                      std::vector<int>& index) {
  if (!header.problem.empty()) return "the header " + header.problem;
  index.assign(columns.size(), -1);
  for (std::size_t f = 0; f < header.fields.size(); ++f) {
    const std::string name = Lower(header.fields[f]);
    auto known = std::find_if(columns.begin(), columns.end(),
                              [&](const ColumnSpec& c) { return c.name == name; });
    if (known == columns.end()) {
      if (other_columns != nullptr) {
        other_columns->push_back(header.fields[f]);
        continue;
      }
      return "the header names the column \"" + header.fields[f] +
             "\", which is none of: " + ColumnList(columns);
    }
    int& slot = index[static_cast<std::size_t>(known - columns.begin())];
    if (slot >= 0) return "the header names the column \"" + name + "\" twice";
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

// An ID as a message shows it: long or strange ones are cut.
std::string Shown(std::string_view id) {
  constexpr std::size_t kLongest = 40;
  if (id.empty()) return "\"\"";
  if (id.size() <= kLongest) return std::string(id);
  return std::string(id.substr(0, kLongest)) + "...";
}

class Stream {
 public:
  Stream(CsvInput& input, ClientScorer& scorer, const StreamOptions& options,
         std::ostream& messages)
      : input_(input), scorer_(scorer), options_(options), messages_(messages) {}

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
        names += (names.empty() ? "\"" : ", \"") + name + "\"";
      }
      Say(At(row.line) + "the column" + (other_columns.size() > 1 ? "s " : " ") + names +
          (other_columns.size() > 1 ? " are" : " is") + " not read");
    }
    width_ = row.fields.size();
    while (!result_.stopped && input_.Next(row)) Take(row);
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
    if (!in_client_ || id != id_) {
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
    if (seen_.Perhaps(id)) {
      if (auto earlier = FindEarlierRow(input_.path(), index_[0], width_, id, row.line())) {
        Say(At(row.line()) + "client " + Shown(id) +
            " appears again after other clients' rows (its rows begin at line " +
            std::to_string(*earlier) + "); the rows of a client must stand together");
        result_.stopped = result_.beyond_keep_going = true;
        return;
      }
    }
    seen_.Insert(id);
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

  bool in_client_ = false;
  std::string id_;
  bool refused_ = false;
  long first_line_ = 0;
  long last_line_ = 0;
  long unreadable_before_ = 0;
};

}  // namespace

StreamResult ScoreClients(CsvInput& input, ClientScorer& scorer, const StreamOptions& options,
                          std::ostream& messages) {
  Stream stream(input, scorer, options, messages);
  return stream.Run();
}

}  // namespace gavrol::batch
