#include "batch/outcomes_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/bac_command.h"
#include "batch/batch_cli.h"
#include "batch/client_stream.h"
#include "batch/csv_input.h"
#include "batch/media.h"
#include "batch/outcomes_analysis.h"
#include "batch/outcomes_input.h"
#include "batch/study_run.h"
#include "batch/outputs.h"
#include "outcomes/day_series.h"
#include "outcomes/drink_units.h"
#include "outcomes/measures.h"
#include "outcomes/shard.h"

namespace gavrol::batch {
namespace {

using outcomes::DayNumber;
using outcomes::DaySeries;
using outcomes::DrinkDefinition;
using outcomes::OutcomeMeasures;

// An option that cannot be used as given.
struct BadOption {
  std::string reason;
};

enum Column : std::size_t {
  kClientId,
  kDate,
  kDrinks,
  kVisit,
  kTimepoint,
  kSex,
  kPeriodStart,
  kPeriodEnd,
  kFirstKept,
};

constexpr ColumnSpec kFixedColumns[] = {
    {"client_id", true},  {"date", true}, {"drinks", true},        {"visit", false},
    {"timepoint", false}, {"sex", false}, {"period_start", false}, {"period_end", false},
};

// The drink columns, reported in each drink definition asked for.
enum class DrinkColumn { kDdd, kMeanDay, kMeanWeek, kMaxDay, kWeekday, kWeekend };

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(',', begin);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(begin, end - begin);
    while (!item.empty() && item.front() == ' ') item.erase(item.begin());
    while (!item.empty() && item.back() == ' ') item.pop_back();
    items.push_back(item);
    begin = end + 1;
  }
  return items;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

const DrinkDefinition& Definition(const std::string& name, const char* option) {
  const DrinkDefinition* d = outcomes::FindDrinkDefinition(name);
  // No two names differ only in case, so "us14" or "G" can mean one only;
  // the columns carry the table's own spelling.
  for (const DrinkDefinition& known : outcomes::DrinkDefinitions()) {
    if (d == nullptr && Lower(known.name) == Lower(name)) d = &known;
  }
  if (d == nullptr) {
    std::string names;
    for (const DrinkDefinition& known : outcomes::DrinkDefinitions()) {
      names += (names.empty() ? "" : ", ") + known.name;
    }
    throw BadOption{std::string(option) + ": \"" + name +
                    "\" is no drink definition; the definitions are " + names};
  }
  return *d;
}

// Up to 6 decimals, no exponent, no trailing zeros.
void AddNumber(std::string& line, double value) {
  // Fixed notation of the largest double takes 309 digits and the decimals.
  char text[400];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  if (error != std::errc{} || !std::isfinite(value)) {
    AddField(line, "NA");
    return;
  }
  std::size_t n = static_cast<std::size_t>(end - text);
  while (n > 0 && text[n - 1] == '0') --n;
  if (n > 0 && text[n - 1] == '.') --n;
  std::string_view shown(text, n);
  if (shown == "-0") shown = "0";
  AddField(line, shown);
}

void AddCount(std::string& line, std::size_t value) { AddField(line, std::to_string(value)); }

template <typename T>
void AddOptional(std::string& line, const std::optional<T>& value) {
  if (!value) {
    AddField(line, "NA");
  } else if constexpr (std::is_floating_point_v<T>) {
    AddNumber(line, *value);
  } else {
    AddField(line, std::to_string(*value));
  }
}

struct Settings {
  const DrinkDefinition* input_unit = nullptr;
  std::vector<const DrinkDefinition*> report_units;  // empty: the input unit, plain names
  std::vector<double> missing_codes;
  bool missing_days_zero = false;
  outcomes::MeasureOptions measures;
  DateReading dates;
  std::uint64_t shard = 1;
  std::uint64_t shards = 1;
  std::vector<std::string> kept;        // as the user named them
  std::vector<std::string> kept_lower;  // as the header is matched
  bool keep_going = false;
  // The day table of --bac-days: empty for none.
  std::vector<outcomes::BacEquation> bac_models;
};

double ParseNumberOption(const std::string& text, const char* option) {
  auto value = ReadDecimal(text);
  if (auto* problem = std::get_if<FieldProblem>(&value)) {
    throw BadOption{std::string(option) + ": " + problem->reason};
  }
  return std::get<double>(value);
}

Settings MakeSettings(const OutcomesRequest& request) {
  Settings s;
  s.input_unit = &Definition(request.input_unit, "--input-unit");
  if (!request.report_units.empty()) {
    for (const std::string& name : SplitList(request.report_units)) {
      const DrinkDefinition* d = &Definition(name, "--report-units");
      if (std::find(s.report_units.begin(), s.report_units.end(), d) != s.report_units.end()) {
        throw BadOption{"--report-units: " + name + " is named twice"};
      }
      s.report_units.push_back(d);
    }
  }
  for (const std::string& code : request.missing) {
    s.missing_codes.push_back(ParseNumberOption(code, "--missing"));
  }
  s.missing_days_zero = request.missing_days_zero;
  if (!request.max_missing.empty()) {
    const double v = ParseNumberOption(request.max_missing, "--max-missing");
    using K = outcomes::MissingLimit::Kind;
    if (v < 0) throw BadOption{"--max-missing: a negative limit"};
    if (v < 1 && v != 0) {
      s.measures.max_missing = {K::kFraction, v};
    } else if (v == std::floor(v)) {
      s.measures.max_missing = {K::kCount, v};
    } else {
      throw BadOption{"--max-missing: " + request.max_missing +
                      " is neither a whole number of days nor a fraction below 1"};
    }
  }
  if (request.heavy_f_g) {
    if (!(*request.heavy_f_g > 0)) throw BadOption{"--heavy-f-g: the cut-off must be above 0 g"};
    s.measures.heavy.female_g = *request.heavy_f_g;
  }
  if (request.heavy_m_g) {
    if (!(*request.heavy_m_g > 0)) throw BadOption{"--heavy-m-g: the cut-off must be above 0 g"};
    s.measures.heavy.male_g = *request.heavy_m_g;
  }
  if (request.date_format) {
    s.dates.given = true;
    const std::string f = Lower(*request.date_format);
    s.dates.format = f == "mdy"   ? DateFormat::kMdy
                     : f == "dmy" ? DateFormat::kDmy
                                  : DateFormat::kIso;
  }
  if (!request.shard.empty()) {
    const std::size_t slash = request.shard.find('/');
    const auto whole = [&](std::string_view t) -> std::optional<std::uint64_t> {
      if (t.empty() || t.size() > 9 ||
          !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
      }
      return std::stoull(std::string(t));
    };
    const auto k = slash == std::string::npos
                       ? std::nullopt
                       : whole(std::string_view(request.shard).substr(0, slash));
    const auto n = slash == std::string::npos
                       ? std::nullopt
                       : whole(std::string_view(request.shard).substr(slash + 1));
    if (!k || !n || *n < 1 || *k < 1 || *k > *n) {
      throw BadOption{"--shard: \"" + request.shard + "\" is not K/N with K from 1 to N"};
    }
    s.shard = *k;
    s.shards = *n;
  }
  if (!request.keep.empty()) {
    for (const std::string& name : SplitList(request.keep)) {
      const std::string lower = Lower(name);
      const bool fixed = std::any_of(std::begin(kFixedColumns), std::end(kFixedColumns),
                                     [&](const ColumnSpec& c) { return c.name == lower; });
      if (name.empty() || fixed ||
          std::find(s.kept_lower.begin(), s.kept_lower.end(), lower) != s.kept_lower.end()) {
        throw BadOption{"--keep: \"" + name +
                        "\" cannot be kept (empty, named twice, or a column the command reads)"};
      }
      s.kept.push_back(name);
      s.kept_lower.push_back(lower);
    }
  }
  s.keep_going = request.keep_going;
  if (!request.bac_models.empty() || !request.bac_days.empty()) {
    if (request.bac_days.empty()) {
      throw BadOption{"--bac-models: the day peaks need a file of their own (--bac-days FILE)"};
    }
    auto parsed = outcomes::ParseEquationList(
        request.bac_models.empty() ? std::string("legacy,widmark,watson") : request.bac_models);
    if (auto* problem = std::get_if<std::string>(&parsed)) {
      throw BadOption{"--bac-models: " + *problem};
    }
    s.bac_models = std::get<std::vector<outcomes::BacEquation>>(std::move(parsed));
  }
  // Each table is made as a new file beside its name and renamed into place:
  // two tables of one name would write over each other's new file. A device
  // (/dev/null) is written in place and may take them all.
  const std::string* named[] = {&request.output, &request.blocks, &request.change,
                                &request.bac_days};
  for (std::size_t i = 0; i < std::size(named); ++i) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(*named[i], error);
    const bool device = !error && std::filesystem::exists(status) &&
                        !std::filesystem::is_regular_file(status);
    for (std::size_t j = i + 1; j < std::size(named); ++j) {
      if (!named[i]->empty() && !device && *named[i] == *named[j]) {
        throw BadOption{"the tables -o, --blocks and --change need a file each; " + *named[i] +
                        " is named twice"};
      }
    }
  }
  return s;
}

struct DayRow {
  DayNumber day;
  double grams;  // kMissingDay when missing
  long line;
  // For --bac-models: the amount as given and the hours it was drunk over.
  float amount = 0;
  float hours = 0;
};

struct Visit {
  std::string name;
  std::vector<DayRow> rows;
  std::string start_text, end_text;
  std::optional<DayNumber> start, end;
  std::vector<std::string> kept;
  // Filled when the client is finished.
  DaySeries series;
  OutcomeMeasures measures;
};

class OutcomesScorer : public ClientScorer {
 public:
  OutcomesScorer(const Settings& settings, TableOutput& table, TableOutput* blocks,
                 TableOutput* change, OutcomesAnalysis* analysis = nullptr,
                 TableOutput* bac_days = nullptr)
      : s_(settings),
        table_(table),
        blocks_(blocks),
        change_(change),
        analysis_(analysis),
        bac_days_(bac_days) {
    columns_.assign(std::begin(kFixedColumns), std::end(kFixedColumns));
    for (const std::string& name : s_.kept_lower) columns_.push_back({name, true});
    if (bac_days_ != nullptr) {
      // Read only for the day peaks: without them they are columns passed over.
      bac_first_ = columns_.size();
      for (const char* name : {"weight_kg", "hours", "age", "height_cm"}) {
        columns_.push_back({name, false});
      }
      bac_writer_.emplace(*s_.input_unit, s_.bac_models, outcomes::WidmarkParameters{});
    }
  }

  std::string HeaderLine(bool with_block) const {
    std::string line = "client_id,visit";
    if (with_block) line += ",block";
    line += ",period_start,period_end,days,known_days,missing_days,pda";
    AddDrinkNames(line, "ddd");
    line += ",phdd";
    AddDrinkNames(line, "mean_drinks_day");
    AddDrinkNames(line, "mean_drinks_week");
    AddDrinkNames(line, "max_drinks_day");
    line += ",grams_total,grams_per_day,who_level,abstinent_run_max";
    line += ",days_to_first_drink,days_to_first_heavy,continuous_abstinence";
    AddDrinkNames(line, "weekday_drinks_per_day");
    AddDrinkNames(line, "weekend_drinks_per_day");
    line += ",no_heavy_days,insufficient,warnings";
    AddKeptNames(line);
    return line + "\r\n";
  }

  std::string ChangeHeaderLine() const {
    std::string line = "client_id,visit,who_level_change,two_level_reduction";
    line += ",pda_change,phdd_change,ddd_change";
    for (const DrinkDefinition* unit : s_.report_units) line += ",ddd_change_" + unit->name;
    AddKeptNames(line);
    return line + "\r\n";
  }

  std::span<const ColumnSpec> Columns() const override { return columns_; }

  void Begin(const ClientRow& row) override {
    const std::string_view id_text = row.Field(kClientId);
    skipped_ = s_.shards > 1 && outcomes::ShardOf(id_text, s_.shards) != s_.shard;
    if (skipped_) return;
    id_ = Take(ReadClientId(id_text), "client_id");
    visit_count_ = 0;
    last_visit_ = 0;
    sex_text_.clear();
    sex_ = outcomes::Sex::kUnknown;
    for (std::string& text : body_text_) text.clear();
    body_.fill(std::nullopt);
    has_visit_column_ = row.Has(kVisit) || row.Has(kTimepoint);
    visit_column_ = row.Has(kVisit) ? kVisit : kTimepoint;
    TakeRow(row);
  }

  void Add(const ClientRow& row) override {
    if (skipped_) return;
    TakeRow(row);
  }

  void Finish() override {
    if (skipped_) {
      ++left_;
      return;
    }
    std::string lines, block_lines, change_lines, bac_lines;
    bool insufficient = false;
    for (std::size_t v = 0; v < visit_count_; ++v) {
      Visit& visit = visits_[v];
      BuildSeries(visit);
      outcomes::ComputeMeasures(outcomes::WholePeriod(visit.series), s_.measures, visit.measures);
      insufficient = insufficient || visit.measures.insufficient;
      lines += Line(visit, visit.measures, 0);
      if (bac_writer_) bac_lines += DayPeaks(visit);
      if (blocks_ != nullptr) {
        const std::size_t count = outcomes::BlockCount(visit.series);
        for (std::size_t b = 0; b < count; ++b) {
          outcomes::ComputeMeasures(
              outcomes::Stretch(visit.series, b * outcomes::kBlockDays, outcomes::kBlockDays),
              s_.measures, block_);
          block_lines += Line(visit, block_, b + 1);
        }
      }
    }
    if (change_ != nullptr && visit_count_ > 1) {
      // The earliest visit by period start; the first in the file of equals.
      std::size_t first = 0;
      for (std::size_t v = 1; v < visit_count_; ++v) {
        if (visits_[v].series.start < visits_[first].series.start) first = v;
      }
      for (std::size_t v = 0; v < visit_count_; ++v) {
        if (v != first) change_lines += ChangeLine(visits_[first], visits_[v]);
      }
    }
    if (analysis_ != nullptr && analysis_->wanted()) {
      for (std::size_t v = 0; v < visit_count_; ++v) analysis_->Check(visits_[v].series);
      for (std::size_t v = 0; v < visit_count_; ++v) {
        analysis_->Visit(visits_[v].series, visits_[v].measures);
      }
    }
    // Written only once every visit of the client has been scored: a refusal
    // leaves no part of the client behind.
    table_.Write(lines);
    if (blocks_ != nullptr) blocks_->Write(block_lines);
    if (change_ != nullptr) change_->Write(change_lines);
    if (bac_days_ != nullptr) bac_days_->Write(bac_lines);
    if (insufficient) ++insufficient_;
    visits_written_ += visit_count_;
    for (std::size_t v = 0; v < visit_count_; ++v) {
      warnings_ += visits_[v].measures.implausible_days.size();
    }
  }

  long left() const { return left_; }
  long insufficient() const { return insufficient_; }
  long visits_written() const { return visits_written_; }
  std::size_t warnings() const { return warnings_; }

 private:
  void AddDrinkNames(std::string& line, const char* name) const {
    if (s_.report_units.empty()) {
      line += std::string(",") + name;
      return;
    }
    for (const DrinkDefinition* unit : s_.report_units)
      line += "," + std::string(name) + "_" + unit->name;
  }

  void AddKeptNames(std::string& line) const {
    for (const std::string& name : s_.kept) AddField(line, CsvField(name));
  }

  Visit& FindVisit(std::string_view name) {
    if (last_visit_ < visit_count_ && SameText(visits_[last_visit_].name, name))
      return visits_[last_visit_];
    for (std::size_t v = 0; v < visit_count_; ++v) {
      if (visits_[v].name == name) {
        last_visit_ = v;
        return visits_[v];
      }
    }
    if (visit_count_ == visits_.size()) visits_.emplace_back();
    Visit& visit = visits_[visit_count_];
    last_visit_ = visit_count_++;
    visit.name.assign(name);
    visit.rows.clear();
    visit.start_text.clear();
    visit.end_text.clear();
    visit.start.reset();
    visit.end.reset();
    visit.kept.assign(s_.kept.size(), std::string());
    return visit;
  }

  // A value of a client-visit given on any of its rows: the same wherever
  // it is given again.
  void SameOnEveryRow(std::string& held, std::string_view text, const char* column) {
    if (text.empty() || SameText(text, held)) return;
    if (held.empty()) {
      held.assign(text);
      return;
    }
    throw Refusal{std::string(column) + ": " + std::string(text) + " differs from " + held +
                  " on an earlier row"};
  }

  std::optional<DayNumber> PeriodDate(std::string& held, std::string_view text,
                                      std::optional<DayNumber>& value, const char* column) {
    if (text.empty() || SameText(text, held)) return value;
    const DayNumber day = Take(ReadStudyDate(text, s_.dates), column);
    if (value && *value != day) {
      throw Refusal{std::string(column) + ": " + std::string(text) + " differs from " + held +
                    " on an earlier row of the visit"};
    }
    if (!value) held.assign(text);
    value = day;
    return value;
  }

  // The client's body measures of --bac-models (weight_kg, age, height_cm):
  // the same on every row that gives them.
  static constexpr std::size_t kBodyColumns[] = {0, 2, 3};
  void TakeBody(const ClientRow& row) {
    static constexpr const char* kNames[] = {"weight_kg", "hours", "age", "height_cm"};
    for (std::size_t k : kBodyColumns) {
      const std::string_view text = row.Field(bac_first_ + k);
      if (text.empty() || text == body_text_[k]) continue;
      const double value = Take(ReadDecimal(text), kNames[k]);
      if (!(value > 0)) throw Refusal{std::string(kNames[k]) + ": must be greater than 0"};
      if (body_[k] && *body_[k] != static_cast<float>(value)) {
        throw Refusal{std::string(kNames[k]) + ": " + std::string(text) + " differs from " +
                      body_text_[k] + " on an earlier row of the client"};
      }
      body_[k] = static_cast<float>(value);
      body_text_[k].assign(text);
    }
  }

  // The peak BAC of each drinking day of the visit, in date order.
  std::string DayPeaks(const Visit& visit) const {
    std::vector<const DayRow*> days;
    for (const DayRow& r : visit.rows) {
      if (r.grams != outcomes::kMissingDay && r.grams > 0) days.push_back(&r);
    }
    std::sort(days.begin(), days.end(),
              [](const DayRow* a, const DayRow* b) { return a->day < b->day; });
    BacOccasion occasion;
    occasion.client_id = id_;
    occasion.drinker.sex = sex_ == outcomes::Sex::kMale     ? 'M'
                           : sex_ == outcomes::Sex::kFemale ? 'F'
                                                            : '\0';
    occasion.drinker.weight_kg = body_[0].value_or(0);
    occasion.drinker.age = body_[2];
    occasion.drinker.height_cm = body_[3];
    if (sex_ == outcomes::Sex::kUnknown) {
      occasion.not_applied = "the equations need the client's sex";
    } else if (!body_[0]) {
      occasion.not_applied = "the equations need the client's weight_kg";
    }
    std::string lines;
    for (const DayRow* r : days) {
      occasion.name = (visit.name.empty() ? "" : visit.name + " ") + outcomes::FormatIsoDate(r->day);
      occasion.line = r->line;
      occasion.drinks = r->amount;
      occasion.hours = r->hours;
      lines += bac_writer_->Rows(occasion);
    }
    return lines;
  }

  void TakeRow(const ClientRow& row) {
    if (row.Has(kSex)) {
      const std::string_view sex_text = row.Field(kSex);
      if (!sex_text.empty() && !SameText(sex_text, sex_text_)) {
        const outcomes::Sex sex = Take(ReadSex(sex_text), "sex");
        if (sex_ != outcomes::Sex::kUnknown && sex != sex_) {
          throw Refusal{"sex: " + std::string(sex_text) + " differs from " + sex_text_ +
                        " on an earlier row of the client"};
        }
        sex_ = sex;
        sex_text_.assign(sex_text);
      }
    }
    Visit& visit = FindVisit(has_visit_column_ ? row.Field(visit_column_) : std::string_view{});
    PeriodDate(visit.start_text, row.Field(kPeriodStart), visit.start, "period_start");
    PeriodDate(visit.end_text, row.Field(kPeriodEnd), visit.end, "period_end");
    for (std::size_t k = 0; k < s_.kept.size(); ++k) {
      SameOnEveryRow(visit.kept[k], row.Field(kFirstKept + k), s_.kept[k].c_str());
    }
    const std::string_view date_text = row.Field(kDate);
    if (date_text.empty()) throw Refusal{"date: is empty"};
    const DayNumber day = Take(ReadStudyDate(date_text, s_.dates), "date");
    const Amount amount = Take(ReadAmount(row.Field(kDrinks), s_.missing_codes), "drinks");
    // More rows than the longest period holds can only be a period too long
    // or a day given twice; either refuses the client, so stop holding rows.
    if (visit.rows.size() >= outcomes::kMaxPeriodDays) {
      throw Refusal{"visit " + Shown(visit.name) + " has more than " +
                    std::to_string(outcomes::kMaxPeriodDays) +
                    " rows: its period is longer than two years or a date is given twice"};
    }
    const double grams =
        amount.missing ? outcomes::kMissingDay : amount.value * s_.input_unit->grams;
    visit.rows.push_back({day, grams, row.line()});
    if (bac_writer_) {
      TakeBody(row);
      DayRow& taken = visit.rows.back();
      taken.amount = static_cast<float>(amount.value);
      const std::string_view hours = row.Field(bac_first_ + 1);
      if (!hours.empty()) {
        const double value = Take(ReadDecimal(hours), "hours");
        if (value < 0) throw Refusal{"hours: must be 0 or more"};
        taken.hours = static_cast<float>(value);
      }
    }
  }

  static std::string Shown(const std::string& visit) {
    return visit.empty() ? std::string("(none)") : "\"" + visit + "\"";
  }

  void BuildSeries(Visit& visit) {
    DayNumber first = visit.rows.front().day, last = first;
    for (const DayRow& r : visit.rows) {
      first = std::min(first, r.day);
      last = std::max(last, r.day);
    }
    const DayNumber start = visit.start.value_or(first);
    const DayNumber end = visit.end.value_or(last);
    const std::string where = has_visit_column_ ? "visit " + Shown(visit.name) + ": " : "";
    if (end < start) {
      throw Refusal{where + "the period ends (" + outcomes::FormatIsoDate(end) +
                    ") before it starts (" + outcomes::FormatIsoDate(start) + ")"};
    }
    const auto days = static_cast<std::size_t>(end - start) + 1;
    if (days > outcomes::kMaxPeriodDays) {
      throw Refusal{where + "the period from " + outcomes::FormatIsoDate(start) + " to " +
                    outcomes::FormatIsoDate(end) + " is " + std::to_string(days) +
                    " days; a period has at most " + std::to_string(outcomes::kMaxPeriodDays)};
    }
    DaySeries& series = visit.series;
    series.Clear();
    series.client_id = id_;
    series.visit = visit.name;
    series.sex = sex_;
    series.start = start;
    series.grams.assign(days, s_.missing_days_zero ? 0.0 : outcomes::kMissingDay);
    line_of_.assign(days, 0);
    for (const DayRow& r : visit.rows) {
      if (r.day < start || r.day > end) {
        throw Refusal{where + "date: " + outcomes::FormatIsoDate(r.day) + " (line " +
                      std::to_string(r.line) + ") lies outside the period from " +
                      outcomes::FormatIsoDate(start) + " to " + outcomes::FormatIsoDate(end)};
      }
      const auto i = static_cast<std::size_t>(r.day - start);
      if (line_of_[i] != 0) {
        throw Refusal{where + "date: " + outcomes::FormatIsoDate(r.day) +
                      " is given twice (lines " + std::to_string(line_of_[i]) + " and " +
                      std::to_string(r.line) + ")"};
      }
      line_of_[i] = r.line;
      series.grams[i] = r.grams;
    }
  }

  void AddDrinks(std::string& line, const std::optional<double>& grams, double times = 1.0) const {
    if (s_.report_units.empty()) {
      AddOptional(line, grams ? std::optional<double>(times * (*grams / s_.input_unit->grams))
                              : std::nullopt);
      return;
    }
    for (const DrinkDefinition* unit : s_.report_units) {
      AddOptional(line,
                  grams ? std::optional<double>(times * (*grams / unit->grams)) : std::nullopt);
    }
  }

  std::string Line(const Visit& visit, const OutcomeMeasures& m, std::size_t block) const {
    std::string line = CsvField(id_);
    AddField(line, CsvField(visit.name));
    if (block != 0) AddCount(line, block);
    AddField(line, outcomes::FormatIsoDate(m.period_start));
    AddField(line, outcomes::FormatIsoDate(m.period_end));
    AddCount(line, m.days);
    AddCount(line, m.known_days);
    AddCount(line, m.missing_days);
    AddOptional(line, m.pda);
    AddDrinks(line, m.ddd_g);
    AddOptional(line, m.phdd);
    AddDrinks(line, m.grams_per_day);
    AddDrinks(line, m.grams_per_day, 7.0);
    AddDrinks(line, m.max_g_day);
    AddNumber(line, m.grams_total);
    AddOptional(line, m.grams_per_day);
    AddOptional(line, m.who_level);
    AddCount(line, m.abstinent_run_max);
    AddOptional(line, m.days_to_first_drink);
    AddOptional(line, m.days_to_first_heavy);
    AddOptional(line, m.continuous_abstinence);
    AddDrinks(line, m.weekday_g_per_day);
    AddDrinks(line, m.weekend_g_per_day);
    AddOptional(line, m.no_heavy_days);
    AddCount(line, m.insufficient ? 1 : 0);
    std::string warnings;
    for (DayNumber day : m.implausible_days) {
      warnings += (warnings.empty() ? "" : "; ") + std::string("over 840 g on ") +
                  outcomes::FormatIsoDate(day);
    }
    AddField(line, CsvField(warnings));
    for (const std::string& kept : visit.kept) AddField(line, CsvField(kept));
    return line + "\r\n";
  }

  std::string ChangeLine(const Visit& first, const Visit& later) const {
    const outcomes::ChangeScores c = outcomes::CompareVisits(first.measures, later.measures);
    std::string line = CsvField(id_);
    AddField(line, CsvField(later.name));
    AddOptional(line, c.who_level_change);
    AddOptional(line, c.two_level_reduction);
    AddOptional(line, c.pda_change);
    AddOptional(line, c.phdd_change);
    const auto in = [&](const DrinkDefinition* unit) {
      return c.ddd_g_change ? std::optional<double>(*c.ddd_g_change / unit->grams) : std::nullopt;
    };
    AddOptional(line, in(s_.input_unit));
    for (const DrinkDefinition* unit : s_.report_units) AddOptional(line, in(unit));
    for (const std::string& kept : later.kept) AddField(line, CsvField(kept));
    return line + "\r\n";
  }

  const Settings& s_;
  TableOutput& table_;
  TableOutput* blocks_;
  TableOutput* change_;
  OutcomesAnalysis* analysis_;
  TableOutput* bac_days_;
  std::vector<ColumnSpec> columns_;
  std::size_t bac_first_ = 0;  // the first of the --bac-models columns
  std::optional<BacRowWriter> bac_writer_;

  // The client in hand; its visits' storage is kept for the next client.
  bool skipped_ = false;
  std::string id_;
  std::string sex_text_;
  outcomes::Sex sex_ = outcomes::Sex::kUnknown;
  bool has_visit_column_ = false;
  std::size_t visit_column_ = kVisit;
  std::vector<Visit> visits_;
  std::size_t visit_count_ = 0;
  std::size_t last_visit_ = 0;
  std::vector<long> line_of_;
  OutcomeMeasures block_;
  std::array<std::string, 4> body_text_;
  std::array<std::optional<float>, 4> body_;

  long left_ = 0;
  long insufficient_ = 0;
  long visits_written_ = 0;
  std::size_t warnings_ = 0;
};

void Say(std::ostream& err, const std::string& message) {
  err << "gavrol-batch: " << message << '\n';
}

std::string Plural(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What the codebook says the run computed with.
exporting::Provenance OutcomesProvenance(const Settings& settings) {
  std::string units;
  for (const DrinkDefinition* unit : settings.report_units) {
    units += (units.empty() ? "" : "; ") + unit->name + ": " + unit->description;
  }
  std::string codes;
  for (const double code : settings.missing_codes) {
    codes += (codes.empty() ? "" : ", ") + exporting::DecimalText(code);
  }
  return {
      {"input unit", settings.input_unit->name + ": " + settings.input_unit->description + ", " +
                         exporting::DecimalText(settings.input_unit->grams) + " g of ethanol"},
      {"report units", units.empty() ? "the input unit" : units},
      {"ethanol density", exporting::DecimalText(outcomes::kEthanolDensity) + " g/ml"},
      {"heavy drinking day", "at least " + exporting::DecimalText(settings.measures.heavy.female_g) +
                                 " g (women), " +
                                 exporting::DecimalText(settings.measures.heavy.male_g) +
                                 " g (men)"},
      {"missing codes", codes.empty() ? "empty and NA only" : codes},
      {"days without a row", settings.missing_days_zero ? "0 drinks" : "missing"},
  };
}

int Score(const OutcomesRequest& request, const Settings& settings, std::ostream& out,
          std::ostream& err, ClientPages* pages, const std::string& command_line) {
  CsvInput input(request.input);
  for (const auto& [file, option] : {std::pair{&request.output, "-o"},
                                     std::pair{&request.blocks, "--blocks"},
                                     std::pair{&request.change, "--change"},
                                     std::pair{&request.analysis.daily, "--daily"},
                                     std::pair{&request.bac_days, "--bac-days"}}) {
    if (!file->empty()) RefuseOutputOverInput(request.input, *file, option);
  }
  const AnalysisOptions& analysis = request.analysis;
  const std::optional<std::filesystem::path> codebook_path =
      pages == nullptr
          ? CheckedCodebookPath(request.input,
                                request.output.empty() ? analysis.daily : request.output,
                                analysis.codebook)
          : std::nullopt;
  // The codebook's SHA-256 module, before any client is scored or any
  // picture drawn: a run that cannot write its codebook leaves nothing.
  if (codebook_path) LoadDigest();
  const exporting::Format format = *exporting::ParseFormat(analysis.format);
  // The table is written as CSV; another format, or none for a report, is
  // made from that CSV once the run has ended well.
  const bool convert = format != exporting::Format::kCsv || pages != nullptr;
  std::ostringstream held;
  TableOutput table(convert ? std::string() : request.output, convert ? held : out);
  std::optional<TableOutput> converted, daily;
  if (convert && pages == nullptr) converted.emplace(request.output, out);
  if (!analysis.daily.empty() && pages == nullptr) daily.emplace(analysis.daily, out);
  std::optional<std::filesystem::path> plots;
  if (!analysis.plots.empty() && pages == nullptr) plots = analysis.plots;
  // The blocks and change tables likewise; a report writes neither.
  std::ostringstream held_blocks, held_change;
  std::optional<TableOutput> blocks, change, converted_blocks, converted_change, codebook;
  if (!request.blocks.empty() && pages == nullptr) {
    blocks.emplace(convert ? std::string() : request.blocks, convert ? held_blocks : out);
    if (convert) converted_blocks.emplace(request.blocks, out);
  }
  if (!request.change.empty() && pages == nullptr) {
    change.emplace(convert ? std::string() : request.change, convert ? held_change : out);
    if (convert) converted_change.emplace(request.change, out);
  }
  // The day peaks are the bac command's table, always CSV; a report writes none.
  std::optional<TableOutput> bac_days;
  if (!request.bac_days.empty() && pages == nullptr) bac_days.emplace(request.bac_days, out);
  StudyOutputs outputs(format, converted ? &*converted : nullptr, daily ? &*daily : nullptr,
                       plots, pages);
  OutcomesAnalysis pictures(outputs, *settings.input_unit, settings.report_units,
                            settings.measures.heavy);
  OutcomesScorer scorer(settings, table, blocks ? &*blocks : nullptr, change ? &*change : nullptr,
                        &pictures, bac_days ? &*bac_days : nullptr);
  const std::string header = scorer.HeaderLine(false);
  const std::vector<exporting::Column> columns = OutcomesTableColumns(
      header, settings.kept, *settings.input_unit, settings.report_units);
  const std::vector<exporting::Column> block_columns = OutcomesTableColumns(
      scorer.HeaderLine(true), settings.kept, *settings.input_unit, settings.report_units);
  const std::vector<exporting::Column> change_columns = OutcomesTableColumns(
      scorer.ChangeHeaderLine(), settings.kept, *settings.input_unit, settings.report_units);
  outputs.Begin(columns, pictures.DailyColumns());
  table.Write(header);
  if (blocks) blocks->Write(scorer.HeaderLine(true));
  if (change) change->Write(scorer.ChangeHeaderLine());
  if (bac_days) bac_days->Write(BacRowWriter::HeaderLine());

  StreamOptions options;
  options.keep_going = settings.keep_going;
  options.other_columns = true;
  const auto discard = [&] {
    table.Discard();
    if (converted) converted->Discard();
    if (daily) daily->Discard();
    if (blocks) blocks->Discard();
    if (change) change->Discard();
    if (converted_blocks) converted_blocks->Discard();
    if (converted_change) converted_change->Discard();
    if (bac_days) bac_days->Discard();
    if (codebook) codebook->Discard();
  };
  StreamResult result;
  try {
    result = ScoreClients(input, scorer, options, err);
  } catch (...) {
    discard();
    throw;
  }
  if (result.stopped) {
    discard();
    Say(err, input.path() + ": stopped at bad input; " +
                 (pages != nullptr      ? std::string("no report was finished")
                  : request.output.empty() ? std::string("the table on standard output is incomplete")
                                           : "no table was written") +
                 (settings.keep_going || result.beyond_keep_going
                      ? ""
                      : " (--keep-going scores the other clients)"));
    return kInputRefused;
  }
  try {
    // Every file is whole on the disk before the first takes its place, so
    // that a full disk met by the last leaves them all as they were.
    table.Ready();
    if (convert) {
      std::istringstream lines(held.str());
      std::string line;
      std::getline(lines, line);  // the header
      while (std::getline(lines, line)) outputs.Summary(OutcomesRowCells(line, columns));
    }
    outputs.Finish("Outcomes study: " + request.input);
    if (blocks) blocks->Ready();
    if (change) change->Ready();
    if (bac_days) bac_days->Ready();
    if (converted_blocks) {
      WriteConvertedTable(held_blocks.str(), block_columns, format, *converted_blocks);
    }
    if (converted_change) {
      WriteConvertedTable(held_change.str(), change_columns, format, *converted_change);
    }
    for (auto* file : {&converted, &daily, &converted_blocks, &converted_change}) {
      if (*file) (*file)->Ready();
    }
    if (codebook_path) {
      const RunDescription run{"outcomes", command_line, "",
                               "One row per client, visit and day of the period.",
                               OutcomesProvenance(settings),
                               "The results: one row per client and visit."};
      std::vector<exporting::CodebookFile> extra;
      const std::vector<exporting::Column> bac_columns = BacTableColumns();
      if (blocks) {
        extra.push_back({request.blocks, "The measures of each 30-day block of each period.",
                         format, block_columns});
      }
      if (change) {
        extra.push_back({request.change,
                         "Each later visit's change from the client's first (later minus first).",
                         format, change_columns});
      }
      if (bac_days) {
        extra.push_back({request.bac_days,
                         "The peak BAC of each drinking day by each equation, with its band.",
                         exporting::Format::kCsv, bac_columns});
      }
      std::ostringstream unused;
      codebook.emplace(*codebook_path, unused);
      WriteCodebook(*codebook, run, {request.input, request.output, request.keep_going}, analysis,
                    outputs, extra);
    }
    table.Commit();
    for (auto* file : {&converted, &daily, &blocks, &change, &bac_days, &converted_blocks,
                       &converted_change, &codebook}) {
      if (*file) (*file)->Commit();
    }
  } catch (...) {
    discard();
    throw;
  }

  // Every client of the file is counted once: scored, insufficient, refused
  // or left to the other shards.
  const long refused = static_cast<long>(result.refused.size());
  const long scored = result.scored - scorer.left() - scorer.insufficient();
  std::string summary = request.input + ": " + Plural(scored, "client scored", "clients scored") +
                        ", " + std::to_string(scorer.insufficient()) + " insufficient, " +
                        std::to_string(refused) + " refused";
  if (refused > 0) {
    std::string ids;
    for (const std::string& id : result.refused) ids += (ids.empty() ? "" : ", ") + Excerpt(id);
    summary += " (" + ids + ")";
  }
  summary +=
      ", " + std::to_string(scorer.left()) + " left to other shards; " +
      Plural(scorer.visits_written(), "client-visit", "client-visits") + " written; " +
      Plural(static_cast<long>(scorer.warnings()), "plausibility warning", "plausibility warnings");
  Say(err, summary);
  return refused == 0 ? kAllScored : kInputRefused;
}

}  // namespace

CLI::App* AddOutcomesCommand(CLI::App& app, OutcomesRequest& request, bool with_options) {
  CLI::App* command =
      app.add_subcommand("outcomes",
                         "The standard outcome measures per client and visit over known days "
                         "(missing days allowed), in any drink definition");
  if (!with_options) return command;
  command
      ->add_option("input", request.input,
                   "one row per client-day: client_id, date, drinks [, visit, sex, period_start, "
                   "period_end, kept columns]")
      ->required()
      ->type_name("FILE");
  command
      ->add_option("-o,--output", request.output,
                   "the summary table (CSV); standard output when not given")
      ->type_name("FILE");
  command
      ->add_option("--input-unit", request.input_unit,
                   "the drink definition of the drinks column: US14 UK8 AU10 NZ10 CA WHO10 g ml "
                   "legacy_A legacy_B legacy_U legacy_C legacy_I ...")
      ->required()
      ->type_name("UNIT");
  command
      ->add_option("--report-units", request.report_units,
                   "report the drink columns in these definitions, side by side (NAME_UNIT)")
      ->type_name("U1,U2...");
  command
      ->add_option("--missing", request.missing,
                   "a drinks value that means a missing day (as well as empty and NA); repeatable")
      ->type_name("CODE")
      ->allow_extra_args(false);
  command->add_flag("--missing-days-zero", request.missing_days_zero,
                    "count a day of the period without a row as 0 drinks, not missing");
  command
      ->add_option(
          "--max-missing", request.max_missing,
          "mark a client-visit insufficient above N missing days (a fraction when below 1)")
      ->type_name("N");
  command->add_option("--blocks", request.blocks, "also write the measures of each 30-day block")
      ->type_name("FILE");
  command
      ->add_option("--change", request.change,
                   "also write each later visit's change from the client's first visit")
      ->type_name("FILE");
  command->add_option("--keep", request.keep, "copy these input columns to every output row")
      ->type_name("COLS");
  command
      ->add_option("--heavy-f-g", request.heavy_f_g,
                   "grams of ethanol that make a heavy drinking day for a woman (default 56)")
      ->type_name("G");
  command
      ->add_option("--heavy-m-g", request.heavy_m_g,
                   "grams of ethanol that make a heavy drinking day for a man (default 70)")
      ->type_name("G");
  command
      ->add_option("--date-format", request.date_format,
                   "how d/m/y dates are read: iso, mdy or dmy (yyyy-mm-dd is always read)")
      ->check(CLI::IsMember({"iso", "mdy", "dmy"}, CLI::ignore_case))
      ->type_name("FORMAT");
  command
      ->add_option("--shard", request.shard,
                   "score only the clients of shard K of N (1 + FNV-1a 64 of the ID mod N = K)")
      ->type_name("K/N");
  AddAnalysisOptions(*command, request.analysis);
  command
      ->add_option("--bac-models", request.bac_models,
                   "the equations of the day peaks: legacy, widmark, watson (default: all)")
      ->type_name("LIST");
  command
      ->add_option("--bac-days", request.bac_days,
                   "also write the peak BAC of every drinking day by each equation, from the "
                   "columns weight_kg, sex [, hours, age, height_cm]")
      ->type_name("FILE");
  command->add_flag("--keep-going", request.keep_going,
                    "score the valid clients and list the refused ones, instead of stopping at the "
                    "first bad input");
  return command;
}

int RunOutcomes(const OutcomesRequest& request, std::ostream& out, std::ostream& err,
                ClientPages* pages, const std::string& command_line) {
  Settings settings;
  try {
    settings = MakeSettings(request);
  } catch (const BadOption& bad) {
    Say(err, "outcomes: " + bad.reason);
    return kUsageError;
  }
  try {
    return Score(request, settings, out, err, pages, command_line);
  } catch (const InputFileError& e) {
    Say(err, e.what());
  } catch (const OutputError& e) {
    Say(err, e.what());
  }
  return kUsageError;
}

}  // namespace gavrol::batch
