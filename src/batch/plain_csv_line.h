// Most lines of a study file hold no quote: for them the CSV reading is a
// split at the commas, which is what the parser would find, done without
// its character-by-character callbacks.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace gavrol::batch {

// Splits `line` (as read, with its line end) into `fields`, views into
// `line` that replace what `fields` held (its storage is kept, so that a
// row seldom allocates). Taken only by a line with no quote and no carriage
// return before its end (an "\r\n" or "\r" ending it is the line end); each
// field loses the blanks and tabs round it, as in RFC 4180 reading of an
// unquoted field. Returns false for any other line, which is the CSV
// parser's; `fields` then holds nothing that should be read.
bool SplitPlainLine(std::string_view line, std::vector<std::string_view>& fields);

// The first line of `text` (the unread part of a read block), split as
// SplitPlainLine splits it, found and split in the one pass: the length of
// the line with its "\n", or 0 when the split does not take it or the line
// does not end within `text` (`fields` then holds nothing that should be
// read), which leaves the line to the general reading.
std::size_t SplitPlainLineAt(std::string_view text, std::vector<std::string_view>& fields);

}  // namespace gavrol::batch
