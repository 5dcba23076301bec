// One client record of the Form 90 data file: three lines of statistics and
// fifteen lines of daily standard drinks in fixed columns, so that the
// records of many clients gather in one file for later analysis.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "form90/form90_data.h"

namespace gavrol {

// The record's 18 lines without their line ends, from the data as the last
// summary left them (nothing is recomputed).
std::vector<std::string> Form90RecordLines(const Form90Data& data);

// One daily value as written in the record: "##.## " (" 2.50 "). A value
// that does not fit five columns is written in full with two decimals, still
// followed by its blank, so that the line keeps its twelve values apart.
std::string DailyValueText(float value);

// The lines of a record.
inline constexpr int kForm90RecordLines = 18;

// How many bytes at the end of a file of records are a record that an
// append stopped in (a kill part-way through its write): the start of a
// record (a first line: the client ID, then its dates) and fewer than its 18
// lines after it, the last perhaps cut, right after the end of another
// record or at the start of the file. 0 when the end is whole or is not a
// record's (a user's own lines are never taken for one). `end` is the end of
// the file; `whole_file` says it is all of it.
std::size_t TornRecordTail(std::string_view end, bool whole_file);

// Written in both window-date fields when the period has no 90-day window.
inline constexpr const char* kNoWindowDate = "00000000";

}  // namespace gavrol
