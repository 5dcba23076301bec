#include "batch/form90_scoring.h"

#include "form90/calendar.h"
#include "form90/form90_record.h"
#include "form90/summary_stats.h"

namespace gavrol::batch {
namespace {

enum Column : std::size_t { kClientId, kBeginDate, kFinalDate, kDate, kSdus, kPeakBac };

constexpr ColumnSpec kColumns[] = {
    {"client_id", true}, {"begin_date", true}, {"final_date", true},
    {"date", true},      {"sdus", true},       {"peak_bac", false},
};

// Summary entries 2 to 27 by number, as the table names them.
constexpr const char* kEntryColumns[] = {
    "total_secs_period",                 // 2
    "total_secs_window",                 // 3
    "abstinent_days_period",             // 4
    "abstinent_days_window",             // 5
    "drinking_days_period",              // 6
    "drinking_days_window",              // 7
    "avg_secs_per_drinking_day_period",  // 8
    "avg_secs_per_drinking_day_window",  // 9
    "days_over0_to2_secs_period",        // 10
    "days_over0_to2_secs_window",        // 11
    "days_over2_to4_secs_period",        // 12
    "days_over2_to4_secs_window",        // 13
    "days_over4_to6_secs_period",        // 14
    "days_over4_to6_secs_window",        // 15
    "days_over6_secs_period",            // 16
    "days_over6_secs_window",            // 17
    "pct_days_abstinent_period",         // 18
    "pct_days_abstinent_window",         // 19
    "pct_days_over0_to2_secs_period",    // 20
    "pct_days_over0_to2_secs_window",    // 21
    "pct_days_over2_to4_secs_period",    // 22
    "pct_days_over2_to4_secs_window",    // 23
    "pct_days_over4_to6_secs_period",    // 24
    "pct_days_over4_to6_secs_window",    // 25
    "pct_days_over6_secs_period",        // 26
    "pct_days_over6_secs_window",        // 27
};

std::string DateText(std::int32_t day) { return FormatFileDate(day).insert(4, "-").insert(2, "-"); }

float NotNegative(float value, std::string_view column) {
  if (value < 0)
    throw Refusal{std::string(column) + ": a negative value (" + SingleText(value) + ")"};
  return value;
}

}  // namespace

Form90Scorer::Form90Scorer(const BatchSettings& settings, const Form90Options& options,
                           TableOutput& table, AppendOutput* records)
    : settings_(settings), options_(options), table_(table), records_(records) {
  for (const auto& [name, value] : ProvenanceColumns(settings_))
    AddField(provenance_, CsvField(value));
}

std::string Form90Scorer::HeaderLine() const {
  std::string line =
      "client_id,begin_date,final_date,peak_bac,days_in_period,window_first_date,window_last_date";
  for (const char* name : kEntryColumns) line += std::string(",") + name;
  for (const auto& [name, value] : ProvenanceColumns(settings_)) line += "," + name;
  return line + "\r\n";
}

std::span<const ColumnSpec> Form90Scorer::Columns() const { return kColumns; }

void Form90Scorer::Begin(const ClientRow& row) {
  data_ = Form90Data{};
  has_row_.reset();
  id_text_ = row.Field(kClientId);
  if (id_text_.empty()) throw Refusal{"client_id: is empty"};
  data_.client_id = Take(ReadProgramText(id_text_, 10), "client_id");

  begin_text_ = row.Field(kBeginDate);
  final_text_ = row.Field(kFinalDate);
  peak_text_ = row.Field(kPeakBac);
  if (begin_text_.empty()) throw Refusal{"begin_date: is empty on the client's first row"};
  if (final_text_.empty()) throw Refusal{"final_date: is empty on the client's first row"};
  data_.begin_day = Take(ReadDate(begin_text_), "begin_date");
  data_.final_day = Take(ReadDate(final_text_), "final_date");
  const std::int32_t days = data_.final_day - data_.begin_day;
  if (days < kShortestPeriod || days > kLongestPeriod) {
    throw Refusal{"the period from " + begin_text_ + " to " + final_text_ + " is " +
                  std::to_string(days) + " days (final date less begin date); it must be " +
                  std::to_string(kShortestPeriod) + " to " + std::to_string(kLongestPeriod)};
  }
  if (!peak_text_.empty())
    data_.peak_bac = NotNegative(Take(ReadNumber(peak_text_), "peak_bac"), "peak_bac");
  TakeDay(row);
}

void Form90Scorer::Add(const ClientRow& row) {
  CheckSameAsFirst(row);
  TakeDay(row);
}

void Form90Scorer::CheckSameAsFirst(const ClientRow& row) {
  CheckSameValue(row.Field(kBeginDate), "begin_date", begin_text_, ReadDate);
  CheckSameValue(row.Field(kFinalDate), "final_date", final_text_, ReadDate);
  // A peak BAC may be given on any one row, or the same on several.
  if (peak_text_.empty() && !row.Field(kPeakBac).empty()) {
    peak_text_ = row.Field(kPeakBac);
    data_.peak_bac = NotNegative(Take(ReadNumber(peak_text_), "peak_bac"), "peak_bac");
  }
  CheckSameValue(row.Field(kPeakBac), "peak_bac", peak_text_, ReadNumber);
}

void Form90Scorer::TakeDay(const ClientRow& row) {
  const std::string_view date_text = row.Field(kDate);
  if (date_text.empty()) throw Refusal{"date: is empty"};
  const std::int32_t day = Take(ReadDate(date_text), "date");
  if (day < data_.begin_day || day > data_.final_day) {
    throw Refusal{"date: " + std::string(date_text) + " lies outside the period from " +
                  begin_text_ + " to " + final_text_};
  }
  const auto slot = static_cast<std::size_t>(day - data_.begin_day + 1);
  if (has_row_[slot]) {
    throw Refusal{"date: " + std::string(date_text) + " has a row already (line " +
                  std::to_string(row_line_[slot]) + ")"};
  }
  const std::string_view sdus_text = row.Field(kSdus);
  // The summary sheet and the record hold a number for every day: a day
  // not recalled cannot be shown there, so it is refused rather than read
  // as 0. The outcomes command counts such days as missing.
  constexpr const char* kMissingDay =
      ": a missing day, which the Form 90 summary and record cannot show (gavrol-batch "
      "outcomes scores days as missing)";
  if (sdus_text.empty()) throw Refusal{std::string("sdus: is empty") + kMissingDay};
  if (sdus_text == "NA" || sdus_text == "na") {
    throw Refusal{"sdus: " + std::string(sdus_text) + kMissingDay};
  }
  data_.daily_secs[slot] = NotNegative(Take(ReadNumber(sdus_text), "sdus"), "sdus");
  has_row_[slot] = true;
  row_line_[slot] = row.line();
}

void Form90Scorer::Finish() {
  // The analysed days must all be there; the final date's own day, which
  // the summary does not count, may be left out.
  const int days = data_.final_day - data_.begin_day;
  if (!options_.missing_days_zero) {
    int missing = 0;
    int first_missing = 0;
    for (int slot = 1; slot <= days; ++slot) {
      if (!has_row_[static_cast<std::size_t>(slot)] && missing++ == 0) first_missing = slot;
    }
    if (missing > 0) {
      throw Refusal{"no row for " + DateText(data_.begin_day + first_missing - 1) +
                    (missing > 1 ? " and " + std::to_string(missing - 1) + " more days" : "") +
                    " of the period (--missing-days-zero counts such days as 0)"};
    }
  }
  SummarizePeriod(data_);

  table_.Write(TableLine());
  if (records_ != nullptr) {
    std::string record;
    for (const std::string& line : Form90RecordLines(data_)) record += line + "\r\n";
    records_->Write(record);
  }
}

std::string Form90Scorer::TableLine() const {
  const SummaryStats& s = data_.summary;
  std::string line = CsvField(id_text_);
  AddField(line, IsoDate(data_.begin_day));
  AddField(line, IsoDate(data_.final_day));
  AddField(line, data_.peak_bac == 0 ? std::string() : SingleText(data_.peak_bac));
  AddField(line, SingleText(s[1]));
  if (data_.window_offset == -1) {
    line += ",,";
  } else {
    const std::int32_t first = data_.begin_day + data_.window_offset;
    AddField(line, IsoDate(first));
    AddField(line, IsoDate(first + kWindowDays - 1));
  }
  for (int entry = 2; entry <= 27; ++entry) {
    AddField(line, SingleText(s[static_cast<std::size_t>(entry)]));
  }
  line += provenance_;
  line += "\r\n";
  return line;
}

}  // namespace gavrol::batch
