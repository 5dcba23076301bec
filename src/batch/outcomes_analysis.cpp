#include "batch/outcomes_analysis.h"

#include <algorithm>
#include <map>

#include "batch/client_stream.h"
#include "batch/media.h"
#include "outcomes/heaviest_window.h"

namespace gavrol::batch {
namespace {

using exporting::Cell;
using exporting::Column;
using exporting::ColumnType;
using outcomes::DrinkDefinition;

struct Measure {
  ColumnType type;
  const char* label;
  const char* unit;  // "drinks": the column's drink definition
  const char* definition;
  const char* na_rule;
};

const std::map<std::string, Measure, std::less<>>& Measures() {
  static const std::map<std::string, Measure, std::less<>> measures = {
      {"client_id", {ColumnType::kText, "Client ID", "", "As the input gives it.", ""}},
      {"visit",
       {ColumnType::kText, "Visit", "", "As the input gives it; empty when it has none.", ""}},
      {"block",
       {ColumnType::kInteger, "30-day block", "",
        "1 for the period's first 30 days, and on; the last may be shorter.", ""}},
      {"period_start", {ColumnType::kText, "First day", "", "yyyy-mm-dd.", ""}},
      {"period_end", {ColumnType::kText, "Last day", "", "yyyy-mm-dd.", ""}},
      {"days", {ColumnType::kInteger, "Days of the period", "days", "Known and missing days.", ""}},
      {"known_days",
       {ColumnType::kInteger, "Known days", "days", "Days with an amount, 0 included.", ""}},
      {"missing_days",
       {ColumnType::kInteger, "Missing days", "days", "Days without an amount.", ""}},
      {"pda",
       {ColumnType::kNumber, "Percent days abstinent", "%", "100 x abstinent days / known days.",
        "no known day"}},
      {"ddd",
       {ColumnType::kNumber, "Drinks per drinking day", "drinks",
        "Drinks on drinking days / drinking days.", "no drinking day"}},
      {"phdd",
       {ColumnType::kNumber, "Percent heavy drinking days", "%",
        "100 x heavy days / known days; heavy: grams at or above the sex's cut-off.",
        "no known day, or no sex"}},
      {"mean_drinks_day",
       {ColumnType::kNumber, "Mean drinks per day", "drinks", "Drinks / known days.",
        "no known day"}},
      {"mean_drinks_week",
       {ColumnType::kNumber, "Mean drinks per week", "drinks", "7 x mean drinks per day.",
        "no known day"}},
      {"max_drinks_day",
       {ColumnType::kNumber, "Most drinks in one day", "drinks", "The largest known day.",
        "no known day"}},
      {"grams_total",
       {ColumnType::kNumber, "Grams of ethanol in all", "g", "The known days' grams.", ""}},
      {"grams_per_day",
       {ColumnType::kNumber, "Grams of ethanol per day", "g", "grams_total / known days.",
        "no known day"}},
      {"who_level",
       {ColumnType::kInteger, "WHO risk drinking level", "",
        "Of grams_per_day: 1 low (to 40 g men, 20 g women, abstinence included), 2 medium (to 60 / "
        "40), 3 high (to 100 / 60), 4 very high.",
        "no known day, or no sex"}},
      {"abstinent_run_max",
       {ColumnType::kInteger, "Longest abstinent run", "days",
        "Consecutive known abstinent days; a missing day ends a run.", ""}},
      {"days_to_first_drink",
       {ColumnType::kInteger, "Days to the first drink", "days",
        "From period_start; 0 when it is the first day.", "no drinking day"}},
      {"days_to_first_heavy",
       {ColumnType::kInteger, "Days to the first heavy day", "days",
        "From period_start; 0 when it is the first day.", "no heavy day, or no sex"}},
      {"continuous_abstinence",
       {ColumnType::kInteger, "Continuous abstinence", "",
        "1 when every day is known and abstinent (a missing day counts against it).",
        "no known day"}},
      {"weekday_drinks_per_day",
       {ColumnType::kNumber, "Drinks per known weekday", "drinks", "Sunday to Thursday.",
        "no known such day"}},
      {"weekend_drinks_per_day",
       {ColumnType::kNumber, "Drinks per known weekend day", "drinks", "Friday and Saturday.",
        "no known such day"}},
      {"no_heavy_days",
       {ColumnType::kInteger, "No heavy drinking day", "", "1 when phdd is 0.",
        "no known day, or no sex"}},
      {"insufficient",
       {ColumnType::kInteger, "Too many missing days", "",
        "1 when the missing days exceed --max-missing.", ""}},
      {"warnings", {ColumnType::kText, "Plausibility warnings", "", "Days over 840 g.", ""}},
      // The change file's: each later visit against the client's first.
      {"who_level_change",
       {ColumnType::kInteger, "Change in WHO risk drinking level", "levels",
        "The later visit's who_level minus the first visit's.", "either visit's who_level is NA"}},
      {"two_level_reduction",
       {ColumnType::kInteger, "WHO risk level fell by 2 or more", "",
        "1 when who_level fell by 2 or more from the first visit, else 0.",
        "either visit's who_level is NA"}},
      {"pda_change",
       {ColumnType::kNumber, "Change in percent days abstinent", "percentage points",
        "The later visit's pda minus the first visit's.", "either visit's pda is NA"}},
      {"phdd_change",
       {ColumnType::kNumber, "Change in percent heavy drinking days", "percentage points",
        "The later visit's phdd minus the first visit's.", "either visit's phdd is NA"}},
      {"ddd_change",
       {ColumnType::kNumber, "Change in drinks per drinking day", "drinks",
        "The later visit's ddd minus the first visit's.", "either visit's ddd is NA"}},
  };
  return measures;
}

const std::vector<exporting::ValueLabel> kYesNo = {{"0", "no"}, {"1", "yes"}};
const std::vector<exporting::ValueLabel> kWhoLevels = {
    {"1", "low"}, {"2", "medium"}, {"3", "high"}, {"4", "very high"}};

std::string Text(const std::optional<double>& value, const std::string& unit = "") {
  return value ? exporting::DecimalText(*value) + unit : "NA";
}

template <typename T>
std::string Count(const std::optional<T>& value) {
  return value ? std::to_string(*value) : "NA";
}

}  // namespace

std::vector<Column> OutcomesTableColumns(std::string_view header_line,
                                         const std::vector<std::string>& kept,
                                         const DrinkDefinition& input_unit,
                                         const std::vector<const DrinkDefinition*>& report_units) {
  std::vector<Column> columns;
  std::string_view names = header_line.substr(0, header_line.find_first_of("\r\n"));
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = names.find(',', start);
    fields.emplace_back(names.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  for (const std::string& name : fields) {
    Column column{name, ColumnType::kText, name, "", "", "", {}};
    const bool is_kept = std::find(kept.begin(), kept.end(), name) != kept.end();
    // A drink column NAME_UNIT, or the plain NAME in the input unit.
    const DrinkDefinition* unit = &input_unit;
    std::string base = name;
    for (const DrinkDefinition* u : report_units) {
      const std::string suffix = "_" + u->name;
      if (name.size() > suffix.size() && name.ends_with(suffix) &&
          Measures().count(name.substr(0, name.size() - suffix.size())) != 0) {
        base = name.substr(0, name.size() - suffix.size());
        unit = u;
      }
    }
    const auto found = Measures().find(base);
    if (!is_kept && found != Measures().end()) {
      const Measure& m = found->second;
      column.type = m.type;
      column.label = m.label;
      column.unit = std::string(m.unit) == "drinks" ? "drinks of " + unit->name : m.unit;
      column.definition = m.definition;
      if (std::string(m.unit) == "drinks") column.definition += " In " + unit->description + ".";
      column.na_rule = m.na_rule;
      if (base == "who_level") column.value_labels = kWhoLevels;
      if (base == "continuous_abstinence" || base == "no_heavy_days" || base == "insufficient" ||
          base == "two_level_reduction") {
        column.value_labels = kYesNo;
      }
    } else if (is_kept) {
      column.label = "Kept from the input: " + name;
      column.definition = "Copied from the input's column " + name + ".";
    } else {
      // No table has a column without an entry above: should one come, a
      // number named by its name rather than a column dropped.
      column.type = ColumnType::kNumber;
      column.label = name;
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

std::vector<Cell> OutcomesRowCells(std::string_view line, const std::vector<Column>& columns) {
  // The table's own lines: most have no quoted field, and their fields are
  // cut at the commas as they stand, up to the line end; the others are
  // unquoted here.
  std::vector<std::string> unquoted;
  std::vector<std::string_view> fields;
  if (line.find('"') == std::string_view::npos) {
    line = line.substr(0, line.find_first_of("\r\n"));
    for (std::size_t start = 0;;) {
      const std::size_t comma = line.find(',', start);
      fields.push_back(line.substr(start, comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  } else {
    unquoted.resize(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        unquoted.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        unquoted.emplace_back();
      } else if ((c == '\r' || c == '\n') && !quoted) {
        break;
      } else {
        unquoted.back() += c;
      }
    }
    fields.assign(unquoted.begin(), unquoted.end());
  }
  std::vector<Cell> cells;
  cells.reserve(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    std::string text(i < fields.size() ? fields[i] : std::string_view{});
    if (columns[i].type == ColumnType::kText) {
      cells.push_back(Cell::Text(std::move(text)));
    } else if (text == "NA" || text.empty()) {
      cells.push_back(Cell::Na(std::move(text)));
    } else {
      cells.push_back(Cell::Number(std::move(text)));
    }
  }
  return cells;
}

void WriteConvertedTable(std::string_view csv, const std::vector<Column>& columns,
                         exporting::Format format, TableOutput& file) {
  exporting::WriterOptions options;
  options.file_label = "gavrol-batch results";
  const auto writer = MakeAnalysisWriter(
      format, columns, [&file](std::string_view bytes) { file.Write(bytes); }, options);
  std::size_t at = csv.find('\n');  // past the header
  while (at != std::string_view::npos && at + 1 < csv.size()) {
    const std::size_t end = csv.find('\n', at + 1);
    writer->Row(OutcomesRowCells(csv.substr(at + 1, end - at - 1), columns));
    at = end;
  }
  try {
    writer->Finish();
  } catch (const std::runtime_error& e) {
    throw OutputError(e.what());
  }
}

OutcomesAnalysis::OutcomesAnalysis(StudyOutputs& outputs, const DrinkDefinition& input_unit,
                                   std::vector<const DrinkDefinition*> report_units,
                                   outcomes::HeavyCutoffs heavy)
    : outputs_(outputs), input_unit_(input_unit), units_(std::move(report_units)), heavy_(heavy) {
  if (units_.empty()) units_.push_back(&input_unit_);
}

std::vector<Column> OutcomesAnalysis::DailyColumns() const {
  std::vector<Column> columns = {
      {"client_id", ColumnType::kText, "Client ID", "", "", "", {}},
      {"visit", ColumnType::kText, "Visit", "", "Empty when the input has none.", "", {}},
      {"date", ColumnType::kText, "Date", "", "yyyy-mm-dd.", "", {}},
      {"day", ColumnType::kInteger, "Day of the period", "days", "1 for period_start.", "", {}},
      {"known", ColumnType::kInteger, "Day known", "", "1 with an amount (0 included), 0 missing.",
       "", kYesNo},
  };
  for (const DrinkDefinition* unit : units_) {
    columns.push_back({"drinks_" + unit->name,
                       ColumnType::kNumber,
                       "Drinks (" + unit->name + ")",
                       "drinks of " + unit->name,
                       "The day's drinks in " + unit->description + ".",
                       "the day is missing",
                       {}});
  }
  columns.push_back({"grams",
                     ColumnType::kNumber,
                     "Grams of ethanol",
                     "g",
                     "The day's drinks in grams of ethanol.",
                     "the day is missing",
                     {}});
  columns.push_back({"heavy", ColumnType::kInteger, "Heavy drinking day", "",
                     "1 when the day's grams reach " + exporting::DecimalText(heavy_.female_g) +
                         " (women) or " + exporting::DecimalText(heavy_.male_g) + " (men).",
                     "the day is missing, or the client's sex is not given", kYesNo});
  return columns;
}

void OutcomesAnalysis::Check(const outcomes::DaySeries& series) const {
  if (!outputs_.wants_pictures()) return;
  const std::string stem = series.client_id + (series.visit.empty() ? "" : "_" + series.visit);
  // The refusal names the column that holds the "/", so that the user knows
  // which value to mend: the ID alone, or the visit.
  if (series.client_id.find('/') != std::string::npos) CheckFileStem(series.client_id);
  if (series.visit.find('/') != std::string::npos) {
    throw Refusal{"visit: " + Excerpt(series.visit) +
                  " cannot name the client's picture or report file (" + Excerpt(stem) + ")"};
  }
  CheckFileStem(stem);
}

void OutcomesAnalysis::Visit(const outcomes::DaySeries& series,
                             const outcomes::OutcomeMeasures& measures) {
  if (outputs_.wants_daily()) {
    std::vector<Cell> cells;
    for (std::size_t i = 0; i < series.days(); ++i) {
      const double grams = series.grams[i];
      const bool known = !series.missing(i);
      cells.clear();
      cells.push_back(Cell::Text(series.client_id));
      cells.push_back(Cell::Text(series.visit));
      cells.push_back(Cell::Text(outcomes::FormatIsoDate(series.day(i))));
      cells.push_back(Cell::Integer(static_cast<long long>(i) + 1));
      cells.push_back(Cell::Integer(known ? 1 : 0));
      for (const DrinkDefinition* unit : units_) {
        cells.push_back(known ? Cell::Number(exporting::DecimalText(grams / unit->grams))
                              : Cell::Na());
      }
      cells.push_back(known ? Cell::Number(exporting::DecimalText(grams)) : Cell::Na());
      cells.push_back(known && series.sex != outcomes::Sex::kUnknown
                          ? Cell::Integer(outcomes::IsHeavyDay(grams, series.sex, heavy_) ? 1 : 0)
                          : Cell::Na());
      outputs_.Daily(cells);
    }
  }
  if (outputs_.wants_pictures()) outputs_.Pictures(Pictures(series, measures));
}

ClientPictures OutcomesAnalysis::Pictures(const outcomes::DaySeries& series,
                                          const outcomes::OutcomeMeasures& m) const {
  const DrinkDefinition& unit = *units_.front();
  ClientPictures client;
  client.stem = series.client_id + (series.visit.empty() ? "" : "_" + series.visit);
  charts::Calendar& calendar = client.calendar.emplace();
  calendar.title = "Client " + series.client_id +
                   (series.visit.empty() ? "" : ", visit " + series.visit) + ": drinks per day, " +
                   outcomes::FormatIsoDate(series.start) + " to " +
                   outcomes::FormatIsoDate(series.end());
  calendar.unit = "Drinks a day (" + unit.name + ")";
  calendar.first_weekday = (outcomes::Weekday(series.start) + 6) % 7;  // from Monday
  for (std::size_t i = 0; i < series.days(); ++i) {
    charts::CalendarDay& day = calendar.days.emplace_back();
    if (!series.missing(i)) {
      day.drinks = series.grams[i] / unit.grams;
      day.heavy = outcomes::IsHeavyDay(series.grams[i], series.sex, heavy_);
    }
  }
  const int days = static_cast<int>(series.days());
  for (int row = 0; row * 7 - calendar.first_weekday < days; ++row) {
    const int first = std::max(0, row * 7 - calendar.first_weekday);
    calendar.week_labels.push_back(
        outcomes::FormatIsoDate(series.day(static_cast<std::size_t>(first))));
  }
  if (const auto first = outcomes::HeaviestWindow(series)) {
    calendar.window_first = static_cast<int>(*first);
    calendar.window_days = 90;
  }
  client.pda = m.pda;
  client.phdd = m.phdd;

  const auto drinks = [&](const std::optional<double>& grams, double times = 1) {
    return grams ? exporting::DecimalText(times * *grams / unit.grams) : std::string("NA");
  };
  client.subheading =
      "Period " + outcomes::FormatIsoDate(m.period_start) + " to " +
      outcomes::FormatIsoDate(m.period_end) + ": " + std::to_string(m.days) + " days, " +
      std::to_string(m.known_days) + " known, " + std::to_string(m.missing_days) +
      " missing; sex " +
      (series.sex == outcomes::Sex::kUnknown ? std::string("not given")
                                             : std::string(1, static_cast<char>(series.sex)));
  client.table_header = {"Outcome measures (known days; drinks: " + unit.description + ")",
                         "Value"};
  static const char* kLevels[] = {"", "1 low", "2 medium", "3 high", "4 very high"};
  client.table_rows = {
      {"Percent days abstinent", Text(m.pda, " %")},
      {"Drinks per drinking day", drinks(m.ddd_g)},
      {"Percent heavy drinking days", Text(m.phdd, " %")},
      {"Mean drinks per day", drinks(m.grams_per_day)},
      {"Mean drinks per week", drinks(m.grams_per_day, 7)},
      {"Most drinks in one day", drinks(m.max_g_day)},
      {"Grams of ethanol in all", exporting::DecimalText(m.grams_total) + " g"},
      {"Grams of ethanol per day", Text(m.grams_per_day, " g")},
      {"WHO risk drinking level", m.who_level ? kLevels[*m.who_level] : "NA"},
      {"Longest abstinent run", std::to_string(m.abstinent_run_max) + " days"},
      {"Days to the first drink", Count(m.days_to_first_drink)},
      {"Days to the first heavy drinking day", Count(m.days_to_first_heavy)},
      {"Continuous abstinence",
       m.continuous_abstinence ? (*m.continuous_abstinence ? "yes" : "no") : "NA"},
      {"Drinks per weekday (Sunday-Thursday)", drinks(m.weekday_g_per_day)},
      {"Drinks per weekend day (Friday, Saturday)", drinks(m.weekend_g_per_day)},
  };
  return client;
}

}  // namespace gavrol::batch
