// Scoring a study file client by client. The rows of one client stand
// together; each client is scored as soon as its last row has been read, so
// only one client is held at a time however many the file holds. Bad input
// refuses its client with the file, the line and the reason: the run stops
// there, or, when asked to keep going, goes on with the next client and
// lists the refused ones at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/csv_input.h"
#include "batch/fields.h"
#include "core/runtime_error.h"

namespace gavrol::batch {

// Whether two texts are the same, compared in line: the comparisons made on
// every row (its ID against the client's, a value against the one held) are
// of a few bytes, where a call of the library's memcmp costs more than the
// comparison.
inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Thrown by a scorer: the client cannot be scored, for `reason`.
struct Refusal {
  std::string reason;
};

// The value of a field that was read, or the refusal of its client, naming
// the column.
template <typename T>
T Take(FieldResult<T> result, std::string_view column) {
  if (auto* problem = std::get_if<FieldProblem>(&result)) {
    throw Refusal{std::string(column) + ": " + problem->reason};
  }
  return std::get<T>(std::move(result));
}

// A client's value given again on a later row (`text`) must be the value of
// its first row (`first`), or left empty there. `read` reads the column.
template <typename Reader>
void CheckSameValue(std::string_view text, std::string_view column, const std::string& first,
                    Reader&& read) {
  if (text.empty() || text == first) return;
  if (first.empty() || Take(read(text), column) != Take(read(first), column)) {
    throw Refusal{std::string(column) + ": " + Excerpt(text) + " differs from the client's " +
                  (first.empty() ? std::string("empty value") : Excerpt(first)) +
                  " on its first row"};
  }
}

// Arithmetic that fails while a client is scored (a BAC beyond 16 bits, say)
// refuses the client rather than storing a value the screen would have left
// out after its error message.
class RefuseOnError : public ErrorHandler {
 public:
  Recovery Handle(const RuntimeError& error) override;
};

struct ColumnSpec {
  std::string_view name;
  bool required;
};

// One row of the client in hand, its fields found by column.
class ClientRow {
 public:
  ClientRow(const CsvRow& row, const std::vector<int>& index) : row_(&row), index_(&index) {}
  // The field of column `column` (its place among the scorer's columns);
  // empty for an optional column the file does not have. Valid only while
  // the row is in hand (see CsvRow).
  std::string_view Field(std::size_t column) const {
    const int i = (*index_)[column];
    if (i < 0) return {};
    return row_->fields[static_cast<std::size_t>(i)];
  }
  bool Has(std::size_t column) const { return (*index_)[column] >= 0; }
  long line() const { return row_->line; }

 private:
  const CsvRow* row_;
  const std::vector<int>* index_;
};

class ClientScorer {
 public:
  virtual ~ClientScorer() = default;
  // The columns of the file; the first is the client ID.
  virtual std::span<const ColumnSpec> Columns() const = 0;
  // The client's first row (its ID in column 0). Throws Refusal.
  virtual void Begin(const ClientRow& row) = 0;
  // Each further row of the client. Throws Refusal.
  virtual void Add(const ClientRow& row) = 0;
  // All its rows are in: score the client and write its results. Throws
  // Refusal, and then writes nothing.
  virtual void Finish() = 0;
  // Every client is in and the run ended well: files of the scorer's own
  // (reports) reach the disk. Throws OutputError.
  virtual void Done() {}
};

// Where each of `columns` stands in the file, from the header row (-1 for
// an optional column it lacks); a problem when a column is missing or named
// twice, or unknown when `other_columns` is null (else it collects them).
std::optional<std::string> MapColumns(const CsvRow& header, std::span<const ColumnSpec> columns,
                                      std::vector<std::string>* other_columns,
                                      std::vector<int>& index);

struct StreamOptions {
  bool keep_going = false;
  // Columns the scorer does not name are passed over, and named in a
  // message, instead of refusing the file: studies carry columns of their own
  // (notes, coders' initials).
  bool other_columns = false;
  // The hash the repeated-client check files IDs by; the tests give one that
  // makes every ID look met before, so that each is settled by the IDs.
  std::uint64_t (*id_hash)(std::string_view id) = nullptr;
};

// What became of the clients: every client of the input is counted once,
// scored, refused, found to have too little data for its measures, or left
// to another shard of the study, so that the counts add up.
struct StreamResult {
  long scored = 0;
  std::vector<std::string> refused;  // client IDs, in file order
  long insufficient = 0;             // scored as "not enough data" (their measures NA)
  long other_shards = 0;             // passed over: another shard scores them
  bool stopped = false;              // the run ended at bad input
  bool beyond_keep_going = false;    // ... that --keep-going cannot pass (header, split client)

  long clients() const {
    return scored + static_cast<long>(refused.size()) + insufficient + other_shards;
  }
};

// The summary of a run: "N clients scored" and, when not none, the refused
// (by ID), the insufficient and those left to other shards.
std::string SummaryText(const StreamResult& result);

// Reads the header and then every row of `input`. Messages about bad input
// go to `messages`, one a line, each naming the file and the line.
StreamResult ScoreClients(CsvInput& input, ClientScorer& scorer, const StreamOptions& options,
                          std::ostream& messages);

}  // namespace gavrol::batch
