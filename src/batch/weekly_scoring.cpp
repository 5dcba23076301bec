#include "batch/weekly_scoring.h"

#include <algorithm>

#include "batch/weekly_bac_models.h"
#include "calc/formulas.h"
#include "weekly/drink_list.h"
#include "weekly/profile.h"
#include "weekly/report_layout.h"
#include "weekly/week_time.h"
#include "outcomes/drink_units.h"
#include "outcomes/measures.h"

namespace gavrol::batch {
namespace {

using exporting::Cell;
using TableColumn = exporting::Column;
using exporting::ColumnType;

TableColumn Text(std::string name, std::string label, std::string definition = {}) {
  return {std::move(name), ColumnType::kText, std::move(label), "", std::move(definition), {}, {}};
}

TableColumn Number(std::string name, std::string label, std::string unit, std::string definition) {
  return {std::move(name), ColumnType::kNumber, std::move(label), std::move(unit),
          std::move(definition), {}, {}};
}

enum Column : std::size_t {
  kClientId,
  kName,
  kGender,
  kWeight,
  kBeginDay,
  kWeekday,
  kTime,
  kSdus,
  kAge,
  kHeightCm
};

constexpr ColumnSpec kColumns[] = {
    {"client_id", true}, {"name", false},   {"gender", true}, {"weight", true},
    {"begin_day", true}, {"weekday", true}, {"time", true},   {"sdus", true},
    // Watson's equation of --bac-models takes them.
    {"age", false},      {"height_cm", false},
};

// "Monday" for "Monday   ".
std::string_view TrimmedDayName(std::string_view padded) {
  return padded.substr(0, padded.find_last_not_of(' ') + 1);
}
std::string DayName(std::string_view padded) { return std::string(TrimmedDayName(padded)); }

// The trimmed name of the weekday of day position `position`.
std::string_view PositionDayName(int begin_day, int position) {
  return TrimmedDayName(DayNames[static_cast<std::size_t>(WeekdayAt(begin_day, position))]);
}

// "8:19 pm", as the report shows a time (without its leading blank), in
// `buffer`.
std::string_view ClockText(const WeekTime& time, std::array<char, 16>& buffer) {
  char* out = buffer.data();
  if (time.hour >= 10) *out++ = static_cast<char>('0' + time.hour / 10);
  *out++ = static_cast<char>('0' + time.hour % 10);
  *out++ = ':';
  // Two digits, "00"-"59", as FormatWeekTime makes them.
  const std::string_view minute = std::string_view(time.minute).substr(0, 2);
  for (char c : minute) *out++ = c;
  *out++ = ' ';
  for (char c : time.suffix) *out++ = c;
  return std::string_view(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
}
std::string ClockText(const WeekTime& time) {
  std::array<char, 16> buffer;
  return std::string(ClockText(time, buffer));
}

FieldResult<float> ReadWeight(std::string_view text) {
  FieldResult<float> value = ReadNumber(text);
  if (auto* weight = std::get_if<float>(&value); weight != nullptr && *weight <= 0) {
    return FieldProblem{"must be greater than 0"};
  }
  return value;
}

// A measure that may be left out: empty, or a number greater than 0.
FieldResult<std::optional<float>> ReadMeasure(std::string_view text) {
  if (text.empty()) return std::optional<float>();
  FieldResult<float> value = ReadWeight(text);
  if (auto* problem = std::get_if<FieldProblem>(&value)) return *problem;
  return std::optional<float>(std::get<float>(value));
}

}  // namespace

WeeklyScorer::WeeklyScorer(const BatchSettings& settings, const WeeklyOptions& options,
                           StudyOutputs& outputs)
    : settings_(settings), options_(options), outputs_(outputs) {
  if (options_.report_dir) reports_.emplace(*options_.report_dir);
  for (const auto& [name, value] : ProvenanceColumns(settings_)) {
    provenance_.push_back(Cell::Text(value));
  }
  outputs_.Begin(TableColumns(settings_, options_.bac_models), HourlyColumns());
}

std::vector<TableColumn> WeeklyScorer::TableColumns(
    const BatchSettings& settings, const std::vector<outcomes::BacEquation>& bac_models) {
  const std::string weight_unit = WeightUnitName(settings.settings.WeightUnit);
  std::vector<TableColumn> columns = {
      Text("client_id", "Client ID"),
      Text("name", "Name"),
      {"gender", ColumnType::kText, "Gender", "", "F or M: the gender constant of the BAC formula.",
       {}, {{"F", "female"}, {"M", "male"}}},
      Number("weight", "Body weight", weight_unit, "The body weight, in " + weight_unit + "."),
      Text("begin_day", "The weekday the week begins on"),
      {"drinks", ColumnType::kInteger, "Drinks in the week", "drinks",
       "The number of drinks entered.", {}, {}},
      Number("sdu_total", "SDUs in the week", "SDUs",
             "The week's standard drinks in the drink unit " + settings.units.DrinkUnitName + "."),
      Number("week_max_bac", "Weekly maximum BAC", "mg%",
             "The highest BAC just after a drink; 0 for an empty week."),
      Text("week_max_day", "Day of the weekly maximum"),
      Text("week_max_time", "Time of the weekly maximum", "As the report shows it: 10:49 pm."),
  };
  for (int p = 1; p <= kDaysPerWeek; ++p) {
    const std::string day = "day" + std::to_string(p);
    columns.push_back(Text(day + "_weekday", "Weekday of day " + std::to_string(p)));
    columns.push_back(Number(day + "_max_bac", "Maximum BAC of day " + std::to_string(p), "mg%",
                             "The larger of the BAC carried into the day and the BAC just "
                             "after each of its drinks."));
    columns.push_back(Text(day + "_max_time", "Time of day " + std::to_string(p) + "'s maximum"));
  }
  for (int h = 0; h < kWeekHours; ++h) {
    columns.push_back(Number("bac_hour_" + std::to_string(h),
                             "BAC at week hour " + std::to_string(h), "mg%",
                             "The BAC at the stroke of hour " + std::to_string(h) +
                                 " from 12:00 am of the week's first day."));
  }
  for (const auto& [name, value] : ProvenanceColumns(settings)) {
    columns.push_back(Text(name, "Computed with: " + name, "The same on every row: " + value + "."));
  }
  if (!bac_models.empty()) {
    for (const WeeklyBacColumn& c : WeeklyBacColumns(bac_models)) {
      TableColumn column = c.number ? Number(c.name, c.name, c.unit, c.definition)
                                    : Text(c.name, c.name, c.definition);
      column.na_rule = c.na_rule;
      columns.push_back(std::move(column));
    }
  }
  return columns;
}

std::vector<TableColumn> WeeklyScorer::HourlyColumns() {
  return {
      Text("client_id", "Client ID"),
      {"hour", ColumnType::kInteger, "Week hour", "hours",
       "Hours from 12:00 am of the week's first day (0-167).", {}, {}},
      {"day", ColumnType::kInteger, "Day of the week", "", "1 for the week's first day, to 7.",
       {}, {}},
      Text("weekday", "Weekday"),
      Text("clock", "Clock time", "The hour's start, 24-hour hh:mm."),
      Number("bac", "BAC", "mg%", "The BAC at the stroke of the hour."),
  };
}

std::span<const ColumnSpec> WeeklyScorer::Columns() const { return kColumns; }

void WeeklyScorer::Begin(const ClientRow& row) {
  // The slots past a weekday's count are never read.
  drinks_on_.fill(0);
  id_text_ = row.Field(kClientId);
  if (id_text_.empty()) throw Refusal{"client_id: is empty"};
  id_ = Take(ReadProgramText(id_text_, 10), "client_id");
  if (options_.report_dir && id_.find('/') != std::string::npos) {
    throw Refusal{"client_id: holds a \"/\", so it cannot name the client's report file"};
  }
  name_text_ = row.Field(kName);
  name_ = Take(ReadProgramText(name_text_, 25), "name");
  gender_text_ = row.Field(kGender);
  weight_text_ = row.Field(kWeight);
  begin_text_ = row.Field(kBeginDay);
  if (gender_text_.empty()) throw Refusal{"gender: is empty on the client's first row"};
  if (weight_text_.empty()) throw Refusal{"weight: is empty on the client's first row"};
  if (begin_text_.empty()) throw Refusal{"begin_day: is empty on the client's first row"};
  gender_ = Take(ReadGender(gender_text_), "gender");
  weight_ = Take(ReadWeight(weight_text_), "weight");
  begin_day_ = Take(ReadWeekday(begin_text_), "begin_day");
  age_text_ = row.Field(kAge);
  height_text_ = row.Field(kHeightCm);
  age_ = Take(ReadMeasure(age_text_), "age");
  height_cm_ = Take(ReadMeasure(height_text_), "height_cm");
  if (outputs_.wants_pictures()) CheckFileStem(id_text_);
  TakeDrink(row);
}

void WeeklyScorer::Add(const ClientRow& row) {
  CheckSameValue(row.Field(kGender), "gender", gender_text_, ReadGender);
  CheckSameValue(row.Field(kWeight), "weight", weight_text_, ReadWeight);
  CheckSameValue(row.Field(kBeginDay), "begin_day", begin_text_, ReadWeekday);
  CheckSameValue(row.Field(kAge), "age", age_text_, ReadMeasure);
  CheckSameValue(row.Field(kHeightCm), "height_cm", height_text_, ReadMeasure);
  CheckSameValue(row.Field(kName), "name", name_text_,
                 [](std::string_view text) { return ReadProgramText(text, 25); });
  TakeDrink(row);
}

void WeeklyScorer::TakeDrink(const ClientRow& row) {
  const std::string_view weekday_text = row.Field(kWeekday);
  const std::string_view time_text = row.Field(kTime);
  const std::string_view sdus_text = row.Field(kSdus);
  // A row without a drink only gives the client: a week may have none.
  if (weekday_text.empty() && time_text.empty() && sdus_text.empty()) return;
  if (weekday_text.empty() || time_text.empty() || sdus_text.empty()) {
    throw Refusal{
        "weekday, time and sdus: a drink needs all three (or none, for a row that only "
        "gives the client)"};
  }
  const int weekday = Take(ReadWeekday(weekday_text), "weekday");
  const float clock_hours = Take(ReadClockHours(time_text), "time");
  const float sdus = Take(ReadNumber(sdus_text), "sdus");
  if (sdus <= 0) throw Refusal{"sdus: must be greater than 0"};
  int& count = drinks_on_[static_cast<std::size_t>(weekday)];
  if (count == kDrinksPerDay) {
    throw Refusal{"weekday: more than " + std::to_string(kDrinksPerDay) + " drinks on " +
                  DayName(DayNames[static_cast<std::size_t>(weekday)]) +
                  " (the program holds 30 a day)"};
  }
  const auto d = static_cast<std::size_t>(weekday - 1);
  const auto slot = static_cast<std::size_t>(count++);
  clock_hours_[d][slot] = clock_hours;
  amounts_[d][slot] = sdus;
}

void WeeklyScorer::Finish() {
  // BuildDrinkList's list, from the values read once: every drink in week
  // order from the beginning day, by entry within a day.
  DrinkList list;
  for (int p = 1; p <= kDaysPerWeek; ++p) {
    const auto d = static_cast<std::size_t>(WeekdayAt(begin_day_, p) - 1);
    for (int k = 0; k < drinks_on_[d + 1]; ++k) {
      const auto i = static_cast<std::size_t>(list.n++);
      list.time[i] = DrinkListTime(p, clock_hours_[d][static_cast<std::size_t>(k)]);
      list.sdus[i] = amounts_[d][static_cast<std::size_t>(k)];
    }
  }
  SortDrinkList(list);
  const BacModel model{settings_.units, WeightFactor(settings_.settings.WeightUnit), weight_,
                       GenderConstant(gender_), errors_};
  WeekReport report;
  report.name = name_;
  report.id = id_;
  report.weight = weight_;
  report.weight_unit = settings_.settings.WeightUnit;
  report.begin_day = begin_day_;
  report.drinks = &list;
  // errors_ refuses the client at the first error, so each rise is found
  // once for the three.
  const DrinkRises rises = RisesOf(list, model);
  report.weekly_maximum = WeeklyMaximum(list, rises);
  report.day_maxima = DailyMaxima(list, rises);
  report.hourly = HourlyProfile(list, rises);
  report.sdu_total = WeeklySduTotal(list);

  // The row's cells are kept from client to client and their text is
  // written over: of its 190 numbers only the text is ever needed in CSV.
  std::size_t at = 0;
  const auto next = [&]() -> Cell& {
    if (at == cells_.size()) cells_.emplace_back();
    return cells_[at++];
  };
  std::array<char, 64> digits;
  std::array<char, 16> clock_text;
  const auto number = [&](float value) {
    Cell& cell = next();
    // Most of the hourly values are 0, and each of these cells held a
    // number of the same column for the client before: one that says 0
    // already is left as it is.
    if (value == 0 && cell.numeric() && !cell.na && cell.text.size() == 1 && cell.text[0] == '0') {
      return;
    }
    cell.SetNumber(SingleText(value, digits));
  };
  const auto text = [&](std::string_view value) { next().SetText(value); };
  text(id_text_);
  text(name_text_);
  text(std::string_view(&gender_, 1));
  number(weight_);
  text(TrimmedDayName(DayNames[static_cast<std::size_t>(begin_day_)]));
  next() = Cell::Integer(list.n);
  number(report.sdu_total);
  const WeekTime week = FormatWeekTime(begin_day_, MaximumMinutes(report.weekly_maximum.time));
  number(report.weekly_maximum.bac);
  text(TrimmedDayName(week.day_name));
  text(ClockText(week, clock_text));
  for (int p = 1; p <= kDaysPerWeek; ++p) {
    const BacAtTime& day = report.day_maxima[static_cast<std::size_t>(p)];
    const WeekTime time = FormatWeekTime(begin_day_, MaximumMinutes(day.time));
    text(PositionDayName(begin_day_, p));
    number(day.bac);
    text(ClockText(time, clock_text));
  }
  for (int h = 0; h < kWeekHours; ++h) number(report.hourly[static_cast<std::size_t>(h)]);
  for (const Cell& cell : provenance_) next() = cell;
  const WeeklyBacInputs bac_inputs{&list,   &model,  &report.hourly, gender_,
                                   weight_, age_,    height_cm_};
  if (!options_.bac_models.empty()) {
    const std::vector<WeeklyBacColumn> columns = WeeklyBacColumns(options_.bac_models);
    const std::vector<std::string> values =
        WeeklyBacValues(options_.bac_models, settings_, bac_inputs);
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!columns[i].number) {
        next() = Cell::Text(values[i]);
      } else {
        next() = values[i] == "NA" ? Cell::Na() : Cell::Number(values[i]);
      }
    }
  }
  const std::span<const Cell> cells(cells_.data(), at);

  if (reports_) {
    StringSink sink;
    WriteWeeklyReport(sink, report, options_.drink_data, /*paper=*/true);
    reports_->Replace(id_text_ + ".txt", sink.text());
  }
  outputs_.Summary(cells);
  if (outputs_.wants_daily()) {
    std::vector<Cell> row(6);
    row[0] = Cell::Text(id_text_);
    for (int h = 0; h < kWeekHours; ++h) {
      const int p = h / 24 + 1;
      row[1] = Cell::Integer(h);
      row[2] = Cell::Integer(p);
      row[3] = Cell::Text(DayName(DayNames[static_cast<std::size_t>(WeekdayAt(begin_day_, p))]));
      std::array<char, 8> clock{};
      std::snprintf(clock.data(), clock.size(), "%02d:00", h % 24);
      row[4] = Cell::Text(clock.data());
      row[5] = Cell::Number(SingleText(report.hourly[static_cast<std::size_t>(h)]));
      outputs_.Daily(row);
    }
  }
  if (outputs_.wants_pictures()) {
    ClientPictures pictures = Pictures(list, report, week);
    // The picture's curve is the screens' profile: its band is legacy's.
    if (std::find(options_.bac_models.begin(), options_.bac_models.end(),
                  outcomes::BacEquation::kLegacy) != options_.bac_models.end()) {
      const outcomes::BandedCurve band = LegacyWeekCurve(bac_inputs);
      charts::WeekProfile& profile = *pictures.profile;
      profile.low.assign(band.low.begin(), band.low.begin() + kWeekHours);
      profile.high.assign(band.high.begin(), band.high.begin() + kWeekHours);
      profile.band_label = "band (legacy)";
    }
    outputs_.Pictures(pictures);
  }
}

ClientPictures WeeklyScorer::Pictures(const DrinkList& list, const WeekReport& report,
                                      const WeekTime& week_max) const {
  ClientPictures client;
  client.stem = id_text_;
  charts::WeekProfile& profile = client.profile.emplace();
  profile.title = "Client " + id_text_ + (name_text_.empty() ? "" : " (" + name_text_ + ")") +
                  ": blood alcohol over the week";
  // The hours the table and the hourly file give, 0 to 167.
  for (int h = 0; h < kWeekHours; ++h) profile.bac.push_back(report.hourly[static_cast<std::size_t>(h)]);
  for (int i = 0; i < list.n; ++i) {
    // The time the drink was stated for, not the offset the BAC uses.
    profile.drink_hours.push_back(DrinkMinutes(list.time[static_cast<std::size_t>(i)]) / 60.0);
  }
  for (int p = 1; p <= kDaysPerWeek; ++p) {
    profile.day_names[static_cast<std::size_t>(p - 1)] =
        DayName(DayNames[static_cast<std::size_t>(WeekdayAt(begin_day_, p))]);
  }
  profile.max_bac = report.weekly_maximum.bac;
  profile.max_hour = report.weekly_maximum.time;
  profile.max_text = "Weekly maximum: " + SingleText(report.weekly_maximum.bac) + " mg% (" +
                     DayName(week_max.day_name) + " " + ClockText(week_max) + ")";

  // The days' drinks in grams, for the study's distributions: a day with a
  // drink is a drinking day, a heavy one by the client's sex.
  const double unit_grams =
      outcomes::FindLegacyDrinkDefinition(settings_.settings.DrinkUnitCode)->grams;
  outcomes::DaySeries series;
  series.sex = static_cast<outcomes::Sex>(gender_);
  series.grams.assign(kDaysPerWeek, 0.0);
  for (int p = 1; p <= kDaysPerWeek; ++p) {
    const int weekday = WeekdayAt(begin_day_, p);
    for (int k = 0; k < drinks_on_[static_cast<std::size_t>(weekday)]; ++k) {
      series.grams[static_cast<std::size_t>(p - 1)] +=
          static_cast<double>(
              amounts_[static_cast<std::size_t>(weekday - 1)][static_cast<std::size_t>(k)]) *
          unit_grams;
    }
  }
  const outcomes::OutcomeMeasures measures =
      outcomes::ComputeMeasures(outcomes::WholePeriod(series), {});
  client.pda = measures.pda;
  client.phdd = measures.phdd;

  client.subheading = "Gender " + std::string(1, gender_) + ", weight " + SingleText(weight_) +
                      " " + WeightUnitName(settings_.settings.WeightUnit) + ", week from " +
                      profile.day_names[0] + "; drink unit " + settings_.units.DrinkUnitName;
  client.table_header = {"Weekly BAC summary", "BAC (mg%)", "Time"};
  client.table_rows.push_back({"Weekly maximum (" + DayName(week_max.day_name) + ")",
                               SingleText(report.weekly_maximum.bac), ClockText(week_max)});
  for (int p = 1; p <= kDaysPerWeek; ++p) {
    const BacAtTime& day = report.day_maxima[static_cast<std::size_t>(p)];
    const WeekTime time = FormatWeekTime(begin_day_, MaximumMinutes(day.time));
    client.table_rows.push_back({"Maximum on " + profile.day_names[static_cast<std::size_t>(p - 1)],
                                 SingleText(day.bac), ClockText(time)});
  }
  client.table_rows.push_back({"Drinks in the week", std::to_string(list.n), ""});
  client.table_rows.push_back({"SDUs in the week", SingleText(report.sdu_total), ""});
  return client;
}

void WeeklyScorer::Done() {
  if (reports_) reports_->Sync();
}

}  // namespace gavrol::batch
