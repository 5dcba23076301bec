// Weekly scoring of a study: each client's week of time-stamped drinks, one
// row a drink, summarised as "Summarize" on the weekly summary does (the
// weekly and daily maxima, the 168 hourly BAC values and the week's SDUs),
// one table row a client, and, when asked, the report file the disk-file
// destination writes.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch/analysis_outputs.h"
#include "batch/batch_settings.h"
#include "batch/client_stream.h"
#include "batch/outputs.h"
#include "outcomes/bac_models.h"
#include "weekly/drink_list.h"
#include "weekly/week_time.h"
#include "weekly/weekly_data.h"
#include "weekly/report_layout.h"

namespace gavrol::batch {

struct WeeklyOptions {
  // Each client's report goes to this directory as <client_id>.txt.
  std::optional<std::filesystem::path> report_dir;
  // The report includes the drink list ("Include drink data" Y).
  bool drink_data = false;
  // Each equation's hourly curve and band, after the table's own columns.
  std::vector<outcomes::BacEquation> bac_models;
};

class WeeklyScorer : public ClientScorer {
 public:
  // The table's columns go to `outputs` at once.
  WeeklyScorer(const BatchSettings& settings, const WeeklyOptions& options, StudyOutputs& outputs);

  static std::vector<exporting::Column> TableColumns(
      const BatchSettings& settings, const std::vector<outcomes::BacEquation>& bac_models = {});
  static std::vector<exporting::Column> HourlyColumns();

  std::span<const ColumnSpec> Columns() const override;
  void Begin(const ClientRow& row) override;
  void Add(const ClientRow& row) override;
  void Finish() override;
  void Done() override;

 private:
  void TakeDrink(const ClientRow& row);
  ClientPictures Pictures(const DrinkList& list, const WeekReport& report,
                          const WeekTime& week_max) const;

  const BatchSettings& settings_;
  WeeklyOptions options_;
  StudyOutputs& outputs_;
  std::optional<OutputDirectory> reports_;
  std::vector<exporting::Cell> provenance_;
  std::vector<exporting::Cell> cells_;  // the table row, its storage kept from client to client
  RefuseOnError errors_;

  // The client in hand.
  std::string id_text_, name_text_, gender_text_, weight_text_, begin_text_;
  std::string id_, name_;  // in the program's character set
  char gender_ = 'F';
  float weight_ = 0;
  int begin_day_ = 1;
  std::string age_text_, height_text_;  // for --bac-models
  std::optional<float> age_, height_cm_;
  // The drinks so far by weekday, in the drink table's slots: entry k of
  // weekday d at [d - 1][k - 1], its clock time as the hours the drink entry
  // gives it (DrinkTimeValue), read once, and its SDUs.
  std::array<std::array<float, kDrinksPerDay>, kDaysPerWeek> clock_hours_{};
  std::array<std::array<float, kDrinksPerDay>, kDaysPerWeek> amounts_{};
  std::array<int, kDaysPerWeek + 1> drinks_on_{};  // drinks so far by weekday
};

}  // namespace gavrol::batch
