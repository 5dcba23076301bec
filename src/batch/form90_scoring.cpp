#include "batch/form90_scoring.h"

#include "form90/calendar.h"
#include "form90/form90_record.h"
#include "form90/summary_stats.h"
#include "outcomes/drink_units.h"
#include "outcomes/measures.h"

namespace gavrol::batch {
namespace {

using exporting::Cell;
using TableColumn = exporting::Column;
using exporting::ColumnType;

enum Column : std::size_t { kClientId, kBeginDate, kFinalDate, kDate, kSdus, kPeakBac, kSex };

constexpr ColumnSpec kColumns[] = {
    {"client_id", true}, {"begin_date", true}, {"final_date", true}, {"date", true},
    {"sdus", true},      {"peak_bac", false},  {"sex", false},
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

// What entries 2 to 27 count, in the summary sheet's words, and in what.
struct EntryMeaning {
  const char* label;
  const char* unit;
};
constexpr EntryMeaning kEntryMeanings[] = {
    {"Total number of Standard Drinks (SECs)", "SECs"},
    {"Total number of Abstinent (A) days", "days"},
    {"Total number of drinking days", "days"},
    {"Average SECs per drinking day", "SECs"},
    {"Number of days with 0.1 - 2.0 SECs", "days"},
    {"Number of days with 2.1 - 4.0 SECs", "days"},
    {"Number of days with 4.1 - 6.0 SECs", "days"},
    {"Number of days over 6.0 SECs", "days"},
    {"Percent days abstinent", "%"},
    {"Percent days 0.1 - 2.0 SECs", "%"},
    {"Percent days 2.1 - 4.0 SECs", "%"},
    {"Percent days 4.1 - 6.0 SECs", "%"},
    {"Percent days over 6.0 SECs", "%"},
};

std::string EntryLabel(int entry) {
  const EntryMeaning& meaning = kEntryMeanings[(entry - 2) / 2];
  return std::string(meaning.label) + (entry % 2 == 0 ? ", current period" : ", 90-day window");
}

TableColumn Text(std::string name, std::string label, std::string definition = {},
            std::string na_rule = {}) {
  return {std::move(name), ColumnType::kText, std::move(label), "", std::move(definition),
          std::move(na_rule), {}};
}

std::string DateText(std::int32_t day) { return FormatFileDate(day).insert(4, "-").insert(2, "-"); }

float NotNegative(float value, std::string_view column) {
  if (value < 0)
    throw Refusal{std::string(column) + ": a negative value (" + SingleText(value) + ")"};
  return value;
}

}  // namespace

Form90Scorer::Form90Scorer(const BatchSettings& settings, const Form90Options& options,
                           StudyOutputs& outputs, AppendOutput* records)
    : settings_(settings),
      options_(options),
      outputs_(outputs),
      records_(records),
      unit_grams_(outcomes::FindLegacyDrinkDefinition(settings.settings.DrinkUnitCode)->grams) {
  for (const auto& [name, value] : ProvenanceColumns(settings_)) provenance_.push_back(Cell::Text(value));
  outputs_.Begin(TableColumns(settings_), DailyColumns(settings_));
}

std::vector<TableColumn> Form90Scorer::TableColumns(const BatchSettings& settings) {
  std::vector<TableColumn> columns = {
      Text("client_id", "Client ID"),
      Text("begin_date", "Begin date of the period", "The period's begin date, yyyy-mm-dd."),
      Text("final_date", "Final date of the period",
           "The period's final date, yyyy-mm-dd; its own day is not counted."),
      {"peak_bac", ColumnType::kNumber, "Highest peak BAC (hand calculated)", "mg%",
       "The highest peak BAC given for the client.", "not given (empty)", {}},
      {"days_in_period", ColumnType::kNumber, "Total days in current period", "days",
       "Final date less begin date.", "", {}},
      Text("window_first_date", "First day of the 90-day window",
           "The first day of the 90 consecutive days of the period with the most SECs.",
           "the period is shorter than 90 days (empty)"),
      Text("window_last_date", "Last day of the 90-day window", "",
           "the period is shorter than 90 days (empty)"),
  };
  for (int entry = 2; entry <= 27; ++entry) {
    const EntryMeaning& meaning = kEntryMeanings[(entry - 2) / 2];
    columns.push_back({kEntryColumns[entry - 2], ColumnType::kNumber, EntryLabel(entry),
                       meaning.unit,
                       "Summary entry " + std::to_string(entry) + ": " + EntryLabel(entry) +
                           " (SECs in the drink unit " + settings.units.DrinkUnitName + ")." +
                           (entry % 2 == 1 ? " 0 when the period has no 90-day window." : ""),
                       "", {}});
  }
  for (const auto& [name, value] : ProvenanceColumns(settings)) {
    columns.push_back(Text(name, "Computed with: " + name, "The same on every row: " + value + "."));
  }
  return columns;
}

std::vector<TableColumn> Form90Scorer::DailyColumns(const BatchSettings& settings) {
  const outcomes::DrinkDefinition& unit =
      *outcomes::FindLegacyDrinkDefinition(settings.settings.DrinkUnitCode);
  const std::vector<exporting::ValueLabel> yes_no = {{"0", "no"}, {"1", "yes"}};
  return {
      Text("client_id", "Client ID"),
      Text("visit", "Visit", "The visit; empty, as Form 90 studies give none."),
      Text("date", "Date", "The day, yyyy-mm-dd."),
      {"day", ColumnType::kInteger, "Day of the period", "days",
       "1 for the begin date, counting on.", "", {}},
      {"known", ColumnType::kInteger, "Day known", "",
       "1 when the day has a row (or counts as 0 drinks under --missing-days-zero), 0 when "
       "missing.",
       "", yes_no},
      {"drinks_" + unit.name, ColumnType::kNumber, "Drinks (" + unit.description + ")",
       "drinks of " + unit.name, "The day's standard drinks as given, in the settings' unit: " +
       unit.description + ".", "the day is missing", {}},
      {"grams", ColumnType::kNumber, "Grams of ethanol", "g",
       "The day's drinks in grams of ethanol (" + exporting::DecimalText(unit.grams) +
           " g per drink).",
       "the day is missing", {}},
      {"heavy", ColumnType::kInteger, "Heavy drinking day", "",
       "1 when the day's grams reach 56 (women) or 70 (men).",
       "the day is missing, or the client's sex is not given", yes_no},
  };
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
  sex_text_ = row.Field(kSex);
  sex_ = sex_text_.empty() ? outcomes::Sex::kUnknown
                           : static_cast<outcomes::Sex>(Take(ReadGender(sex_text_), "sex"));
  if (outputs_.wants_pictures()) CheckFileStem(id_text_);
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
  if (sex_text_.empty() && !row.Field(kSex).empty()) {
    sex_text_ = row.Field(kSex);
    sex_ = static_cast<outcomes::Sex>(Take(ReadGender(sex_text_), "sex"));
  }
  CheckSameValue(row.Field(kSex), "sex", sex_text_, ReadGender);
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

  outcomes::DaySeries series;
  if (outputs_.wants_daily() || outputs_.wants_pictures()) {
    const CalendarDate begin = DateOfDayNumber(data_.begin_day);
    series.client_id = id_text_;
    series.sex = sex_;
    series.start = outcomes::DaysFromCivil(
        {begin.year, static_cast<unsigned>(begin.month), static_cast<unsigned>(begin.day)});
    for (int slot = 1; slot <= days; ++slot) {
      const auto k = static_cast<std::size_t>(slot);
      series.grams.push_back(has_row_[k] || options_.missing_days_zero
                                 ? static_cast<double>(data_.daily_secs[k]) * unit_grams_
                                 : outcomes::kMissingDay);
    }
  }
  const std::vector<Cell> cells = TableCells();
  outputs_.Summary(cells);
  if (outputs_.wants_daily()) WriteDaily(series);
  if (outputs_.wants_pictures()) outputs_.Pictures(Pictures(series));
  if (records_ != nullptr) {
    std::string record;
    for (const std::string& line : Form90RecordLines(data_)) record += line + "\r\n";
    records_->Write(record);
  }
}

std::vector<Cell> Form90Scorer::TableCells() const {
  const SummaryStats& s = data_.summary;
  std::vector<Cell> cells = {Cell::Text(id_text_), Cell::Text(IsoDate(data_.begin_day)),
                             Cell::Text(IsoDate(data_.final_day))};
  cells.push_back(data_.peak_bac == 0 ? Cell::Na("") : Cell::Number(SingleText(data_.peak_bac)));
  cells.push_back(Cell::Number(SingleText(s[1])));
  if (data_.window_offset == -1) {
    cells.push_back(Cell::Na(""));
    cells.push_back(Cell::Na(""));
  } else {
    const std::int32_t first = data_.begin_day + data_.window_offset;
    cells.push_back(Cell::Text(IsoDate(first)));
    cells.push_back(Cell::Text(IsoDate(first + kWindowDays - 1)));
  }
  for (int entry = 2; entry <= 27; ++entry) {
    cells.push_back(Cell::Number(SingleText(s[static_cast<std::size_t>(entry)])));
  }
  cells.insert(cells.end(), provenance_.begin(), provenance_.end());
  return cells;
}

void Form90Scorer::WriteDaily(const outcomes::DaySeries& series) {
  const outcomes::HeavyCutoffs heavy;
  std::vector<Cell> cells(8);
  cells[0] = Cell::Text(id_text_);
  cells[1] = Cell::Text("");
  for (std::size_t i = 0; i < series.days(); ++i) {
    const double grams = series.grams[i];
    const bool known = !outcomes::IsMissing(grams);
    cells[2] = Cell::Text(outcomes::FormatIsoDate(series.day(i)));
    cells[3] = Cell::Integer(static_cast<long long>(i) + 1);
    cells[4] = Cell::Integer(known ? 1 : 0);
    cells[5] = known ? Cell::Number(SingleText(data_.daily_secs[i + 1])) : Cell::Na();
    cells[6] = known ? Cell::Number(exporting::DecimalText(grams)) : Cell::Na();
    cells[7] = known && series.sex != outcomes::Sex::kUnknown
                   ? Cell::Integer(outcomes::IsHeavyDay(grams, series.sex, heavy) ? 1 : 0)
                   : Cell::Na();
    outputs_.Daily(cells);
  }
}

ClientPictures Form90Scorer::Pictures(const outcomes::DaySeries& series) const {
  const outcomes::HeavyCutoffs heavy;
  ClientPictures client;
  client.stem = id_text_;
  charts::Calendar& calendar = client.calendar.emplace();
  calendar.title = "Client " + id_text_ + ": drinks per day, " + IsoDate(data_.begin_day) +
                   " to " + IsoDate(data_.final_day - 1);
  calendar.unit = "SECs a day (" + settings_.units.DrinkUnitName + ")";
  calendar.first_weekday = WeekdayOf(data_.begin_day);
  for (std::size_t i = 0; i < series.days(); ++i) {
    charts::CalendarDay& day = calendar.days.emplace_back();
    if (!series.missing(i)) {
      day.drinks = data_.daily_secs[i + 1];
      day.heavy = outcomes::IsHeavyDay(series.grams[i], series.sex, heavy);
    }
  }
  const int days = static_cast<int>(series.days());
  for (int row = 0; row * 7 - calendar.first_weekday < days; ++row) {
    const int first = std::max(0, row * 7 - calendar.first_weekday);
    calendar.week_labels.push_back(IsoDate(data_.begin_day + first));
  }
  if (data_.window_offset != -1) {
    calendar.window_first = data_.window_offset;
    calendar.window_days = kWindowDays;
  }
  const outcomes::OutcomeMeasures measures =
      outcomes::ComputeMeasures(outcomes::WholePeriod(series), {});
  client.pda = measures.pda;
  client.phdd = measures.phdd;

  const SummaryStats& s = data_.summary;
  client.subheading = "Period from " + IsoDate(data_.begin_day) + " through " +
                      IsoDate(data_.final_day) + ", " + SingleText(s[1]) + " days; " +
                      (data_.window_offset == -1
                           ? std::string("no 90-day window (the period is shorter)")
                           : "90-day window " + IsoDate(data_.begin_day + data_.window_offset) +
                                 " to " +
                                 IsoDate(data_.begin_day + data_.window_offset + kWindowDays - 1));
  client.table_header = {"Summary statistics (SECs: " + settings_.units.DrinkUnitName + ")",
                         "Current period", "90-day window"};
  client.table_rows.push_back(
      {"Highest peak BAC (hand calculated)",
       data_.peak_bac == 0 ? std::string("not given") : SingleText(data_.peak_bac) + " mg%", ""});
  for (int entry = 2; entry <= 27; entry += 2) {
    client.table_rows.push_back({kEntryMeanings[(entry - 2) / 2].label,
                                 SingleText(s[static_cast<std::size_t>(entry)]),
                                 data_.window_offset == -1
                                     ? std::string("-")
                                     : SingleText(s[static_cast<std::size_t>(entry + 1)])});
  }
  return client;
}

}  // namespace gavrol::batch
