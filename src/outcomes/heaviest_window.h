// The heaviest stretch of a period: the consecutive days (90 by the Form 90
// convention) holding the most grams, which the calendar pictures outline.
#pragma once

#include <cstddef>
#include <optional>

#include "outcomes/day_series.h"

namespace gavrol::outcomes {

// The index of the first day of the `days` consecutive days of `series`
// with the most grams (a missing day adds none), the earliest of equals;
// none when the period is shorter than `days`.
std::optional<std::size_t> HeaviestWindow(const DaySeries& series, std::size_t days = 90);

}  // namespace gavrol::outcomes
