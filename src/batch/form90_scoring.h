// Form 90 scoring of a study: each client's calendar of standard drinks, one
// row a day, summarised as the "Output summary" of the Form 90 screen does
// (the 90-day window and the 27 summary entries), one table row a client,
// and, when asked, the same 18-line record "ASCII file out" appends.
#pragma once

#include <array>
#include <bitset>
#include <span>
#include <string>

#include "batch/analysis_outputs.h"
#include "batch/batch_settings.h"
#include "batch/client_stream.h"
#include "batch/outputs.h"
#include "form90/form90_data.h"
#include "outcomes/day_series.h"

namespace gavrol::batch {

struct Form90Options {
  // A day of the period without a row counts as 0 standard drinks; without
  // this such a day refuses its client.
  bool missing_days_zero = false;
};

class Form90Scorer : public ClientScorer {
 public:
  // `records` may be null (no records file). The table's columns go to
  // `outputs` at once.
  Form90Scorer(const BatchSettings& settings, const Form90Options& options, StudyOutputs& outputs,
               AppendOutput* records);

  static std::vector<exporting::Column> TableColumns(const BatchSettings& settings);
  static std::vector<exporting::Column> DailyColumns(const BatchSettings& settings);

  std::span<const ColumnSpec> Columns() const override;
  void Begin(const ClientRow& row) override;
  void Add(const ClientRow& row) override;
  void Finish() override;

 private:
  void TakeDay(const ClientRow& row);
  void CheckSameAsFirst(const ClientRow& row);
  std::vector<exporting::Cell> TableCells() const;
  void WriteDaily(const outcomes::DaySeries& series);
  ClientPictures Pictures(const outcomes::DaySeries& series) const;

  const BatchSettings& settings_;
  Form90Options options_;
  StudyOutputs& outputs_;
  AppendOutput* records_;
  std::vector<exporting::Cell> provenance_;  // the provenance fields of every row
  double unit_grams_;                        // grams of ethanol in one SDU

  // The client in hand.
  std::string id_text_;  // as the file gives it
  Form90Data data_;
  std::string begin_text_, final_text_, peak_text_, sex_text_;
  outcomes::Sex sex_ = outcomes::Sex::kUnknown;
  std::bitset<kDailySlots + 1> has_row_;
  std::array<long, kDailySlots + 1> row_line_{};
};

}  // namespace gavrol::batch
