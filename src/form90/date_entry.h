// Dates typed on the Form 90 screens.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/program.h"

namespace gavrol {

// The day a typed date stands for (read by position, as ParseDate does);
// none, after a beep and a line on row 23 that says what was wanted and a
// key, when the text is no date of the calendar. A month 13 or a day 30 of
// February is never taken for some other day.
std::optional<std::int32_t> EnteredDate(Program& program, std::string_view text);

}  // namespace gavrol
