// Most lines of a study file hold no quote: for them the CSV reading is a
// split at the commas, which is what the parser would find, done without
// its character-by-character callbacks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gavrol::batch {

// Splits `line` (as read, with its line end) into `fields`, reusing the
// strings already there: fields[0, count) are set and `count` returned
// through `count`. Taken only by a line with no quote and no carriage
// return before its end (an "\r\n" or "\r" ending it is the line end); each
// field loses the blanks and tabs round it, as in RFC 4180 reading of an
// unquoted field. Returns false, leaving `fields` and `count` alone, for any
// other line, which is the CSV parser's.
bool SplitPlainLine(std::string_view line, std::vector<std::string>& fields, std::size_t& count);

}  // namespace gavrol::batch
