#include "batch/weekly_scoring.h"

#include <array>

#include "calc/formulas.h"
#include "weekly/drink_list.h"
#include "weekly/profile.h"
#include "weekly/report_layout.h"
#include "weekly/week_time.h"

namespace gavrol::batch {
namespace {

enum Column : std::size_t { kClientId, kName, kGender, kWeight, kBeginDay, kWeekday, kTime, kSdus };

// Room for a whole table line (168 hourly values and the rest), so that it
// is not grown a dozen times per client.
constexpr std::size_t kLineReserve = 4096;

constexpr ColumnSpec kColumns[] = {
    {"client_id", true}, {"name", false},   {"gender", true}, {"weight", true},
    {"begin_day", true}, {"weekday", true}, {"time", true},   {"sdus", true},
};

// "Monday" for "Monday   ".
std::string DayName(std::string_view padded) {
  return std::string(padded.substr(0, padded.find_last_not_of(' ') + 1));
}

// "8:19 pm", as the report shows a time (without its leading blank).
std::string ClockText(const WeekTime& time) {
  std::string text = std::to_string(time.hour);
  text += ':';
  text += time.minute;
  text += ' ';
  text += time.suffix;
  return text;
}

FieldResult<float> ReadWeight(std::string_view text) {
  FieldResult<float> value = ReadNumber(text);
  if (auto* weight = std::get_if<float>(&value); weight != nullptr && *weight <= 0) {
    return FieldProblem{"must be greater than 0"};
  }
  return value;
}

}  // namespace

WeeklyScorer::WeeklyScorer(const BatchSettings& settings, const WeeklyOptions& options,
                           TableOutput& table)
    : settings_(settings), options_(options), table_(table) {
  if (options_.report_dir) reports_.emplace(*options_.report_dir);
  for (const auto& [name, value] : ProvenanceColumns(settings_))
    AddField(provenance_, CsvField(value));
}

std::string WeeklyScorer::HeaderLine() const {
  std::string line =
      "client_id,name,gender,weight,begin_day,drinks,sdu_total,week_max_bac,week_max_day,"
      "week_max_time";
  for (int p = 1; p <= kDaysPerWeek; ++p) {
    const std::string day = "day" + std::to_string(p);
    line += "," + day + "_weekday," + day + "_max_bac," + day + "_max_time";
  }
  for (int h = 0; h < kWeekHours; ++h) line += ",bac_hour_" + std::to_string(h);
  for (const auto& [name, value] : ProvenanceColumns(settings_)) line += "," + name;
  return line + "\r\n";
}

std::span<const ColumnSpec> WeeklyScorer::Columns() const { return kColumns; }

void WeeklyScorer::Begin(const ClientRow& row) {
  // Only the entries the last client filled need clearing: a whole new
  // WeeklyDrinks is 210 strings made and dropped per client.
  for (int weekday = 1; weekday <= kDaysPerWeek; ++weekday) {
    for (int entry = 1; entry <= drinks_on_[static_cast<std::size_t>(weekday)]; ++entry) {
      drinks_.At(weekday, entry) = DrinkEntry{};
    }
  }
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
  TakeDrink(row);
}

void WeeklyScorer::Add(const ClientRow& row) {
  CheckSameValue(row.Field(kGender), "gender", gender_text_, ReadGender);
  CheckSameValue(row.Field(kWeight), "weight", weight_text_, ReadWeight);
  CheckSameValue(row.Field(kBeginDay), "begin_day", begin_text_, ReadWeekday);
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
  const std::string time = Take(ReadClockTime(time_text), "time");
  const float sdus = Take(ReadNumber(sdus_text), "sdus");
  if (sdus <= 0) throw Refusal{"sdus: must be greater than 0"};
  int& count = drinks_on_[static_cast<std::size_t>(weekday)];
  if (count == kDrinksPerDay) {
    throw Refusal{"weekday: more than " + std::to_string(kDrinksPerDay) + " drinks on " +
                  DayName(DayNames[static_cast<std::size_t>(weekday)]) +
                  " (the program holds 30 a day)"};
  }
  drinks_.At(weekday, ++count) = {time, sdus};
}

void WeeklyScorer::Finish() {
  DrinkList list = BuildDrinkList(drinks_, begin_day_);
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

  std::string line;
  line.reserve(kLineReserve);
  line += CsvField(id_text_);
  AddField(line, CsvField(name_text_));
  AddField(line, std::string(1, gender_));
  AddSingleField(line, weight_);
  AddField(line, DayName(DayNames[static_cast<std::size_t>(begin_day_)]));
  AddField(line, std::to_string(list.n));
  AddSingleField(line, report.sdu_total);
  const WeekTime week = FormatWeekTime(begin_day_, MaximumMinutes(report.weekly_maximum.time));
  AddSingleField(line, report.weekly_maximum.bac);
  AddField(line, DayName(week.day_name));
  AddField(line, ClockText(week));
  for (int p = 1; p <= kDaysPerWeek; ++p) {
    const BacAtTime& day = report.day_maxima[static_cast<std::size_t>(p)];
    const WeekTime time = FormatWeekTime(begin_day_, MaximumMinutes(day.time));
    AddField(line, DayName(DayNames[static_cast<std::size_t>(WeekdayAt(begin_day_, p))]));
    AddSingleField(line, day.bac);
    AddField(line, ClockText(time));
  }
  // The 168 hourly values go into a buffer and join the line at once.
  std::array<char, kWeekHours * kSingleFieldChars> hours;
  char* end = hours.data();
  for (int h = 0; h < kWeekHours; ++h) {
    end = WriteSingleField(end, report.hourly[static_cast<std::size_t>(h)]);
  }
  line.append(hours.data(), end);
  line += provenance_;
  line += "\r\n";

  if (reports_) {
    StringSink sink;
    WriteWeeklyReport(sink, report, options_.drink_data, /*paper=*/true);
    reports_->Replace(id_text_ + ".txt", sink.text());
  }
  table_.Write(line);
}

void WeeklyScorer::Done() {
  if (reports_) reports_->Sync();
}

}  // namespace gavrol::batch
