#include "outcomes/heaviest_window.h"

namespace gavrol::outcomes {

std::optional<std::size_t> HeaviestWindow(const DaySeries& series, std::size_t days) {
  if (days == 0 || series.days() < days) return std::nullopt;
  const auto grams = [&](std::size_t i) { return series.missing(i) ? 0.0 : series.grams[i]; };
  // Each window's sum from scratch: a running sum would carry rounding from
  // window to window, and equal windows must compare equal.
  std::size_t best = 0;
  double best_sum = -1;
  for (std::size_t first = 0; first + days <= series.days(); ++first) {
    double sum = 0;
    for (std::size_t i = first; i < first + days; ++i) sum += grams(i);
    if (sum > best_sum) {
      best_sum = sum;
      best = first;
    }
  }
  return best;
}

}  // namespace gavrol::outcomes
