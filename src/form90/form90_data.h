// The working data of the Form 90 summary: the client, the period, the daily
// standard drinks and the results of the last summary. The app owns one for
// the whole run; leaving the Form 90 screen and coming back keeps it all.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace gavrol {

struct Program;

// Slot k (1-based) holds the standard drinks of the day begin day + k - 1.
inline constexpr int kDailySlots = 181;
// The longest period that can be entered or summarised (final - begin).
inline constexpr int kLongestPeriod = 180;
inline constexpr int kShortestPeriod = 10;
inline constexpr int kWindowDays = 90;
inline constexpr int kSummaryEntries = 30;

// Indexed by slot number; element 0 is unused.
using DailySecs = std::array<float, kDailySlots + 1>;
// Indexed by entry number; element 0 is unused, entries 28-30 stay 0.
using SummaryStats = std::array<float, kSummaryEntries + 1>;

// What the last Output summary of the run summarised: a record written later
// carries its statistics, so the screen compares before writing one.
struct Form90Summarised {
  std::string client_id;
  std::int32_t begin_day = 0;
  std::int32_t final_day = 0;
  DailySecs daily_secs{};
};

struct Form90Data {
  std::string client_name;  // up to 25 characters, shown on the screen only
  std::string client_id;    // up to 10 characters
  std::int32_t begin_day = 0;
  std::int32_t final_day = 0;
  float peak_bac = 0;  // mg%, typed by hand; 0 means not given
  DailySecs daily_secs{};
  SummaryStats summary{};
  std::int16_t window_offset = 0;  // -1: no 90-day window
  std::int16_t analysed_days = 0;  // final - begin at the last summary
  std::optional<Form90Summarised> summarised;  // none before the first summary
};

// The standard-drink calculator, opened from the drink entry. It returns the
// episode's total SDUs; the Form 90 data take nothing from it.
using SduCalculator = std::function<float(Program&)>;

}  // namespace gavrol
