// The analysis outputs of gavrol-batch outcomes: its summary table in the
// other formats (the table's own CSV text read back into typed cells, so
// that every format holds exactly the values the CSV shows), the long daily
// file, each client-visit's calendar and the report pages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batch/analysis_outputs.h"
#include "outcomes/day_series.h"
#include "outcomes/drink_units.h"
#include "outcomes/measures.h"

namespace gavrol::batch {

// The columns of an outcomes table from its header line: each measure's
// type, unit, definition and NA rule; `kept` are the --keep columns.
std::vector<exporting::Column> OutcomesTableColumns(
    std::string_view header_line, const std::vector<std::string>& kept,
    const outcomes::DrinkDefinition& input_unit,
    const std::vector<const outcomes::DrinkDefinition*>& report_units);

// One CSV line of such a table as cells of `columns` (NA, numbers, text).
std::vector<exporting::Cell> OutcomesRowCells(std::string_view line,
                                              const std::vector<exporting::Column>& columns);

// Writes a CSV table of such lines (its header first) to `file` in `format`.
void WriteConvertedTable(std::string_view csv, const std::vector<exporting::Column>& columns,
                         exporting::Format format, TableOutput& file);

class OutcomesAnalysis {
 public:
  OutcomesAnalysis(StudyOutputs& outputs, const outcomes::DrinkDefinition& input_unit,
                   std::vector<const outcomes::DrinkDefinition*> report_units,
                   outcomes::HeavyCutoffs heavy);

  // The daily file's columns: the drinks in each unit reported.
  std::vector<exporting::Column> DailyColumns() const;
  bool wanted() const { return outputs_.wants_daily() || outputs_.wants_pictures(); }
  // Refuses a client-visit whose files cannot be named, before anything of
  // the client is written.
  void Check(const outcomes::DaySeries& series) const;
  // A client-visit scored: its days, its calendar and its page.
  void Visit(const outcomes::DaySeries& series, const outcomes::OutcomeMeasures& measures);

 private:
  ClientPictures Pictures(const outcomes::DaySeries& series,
                          const outcomes::OutcomeMeasures& m) const;

  StudyOutputs& outputs_;
  const outcomes::DrinkDefinition& input_unit_;
  std::vector<const outcomes::DrinkDefinition*> units_;  // the reported units
  outcomes::HeavyCutoffs heavy_;
};

}  // namespace gavrol::batch
