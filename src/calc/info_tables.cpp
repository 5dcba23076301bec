#include "calc/info_tables.h"

#include <optional>
#include <string>
#include <vector>

#include "calc/info_file.h"
#include "core/numbers.h"
#include "ui/primitives.h"

namespace gavrol {
namespace {

constexpr int kColumnEntries = kInfoEntryCount / 2;
// The room for an entry's text: in the left column up to the blank before
// the right one (columns 7-41), in the right up to the frame (47-79). Typed
// entries (30 characters) always fit; a longer line of a file edited
// elsewhere is shown cut there, and kept whole in the file.
constexpr std::size_t kLeftRoom = 35;
constexpr std::size_t kRightRoom = 33;

std::string InfoPath(const Program& program) { return program.SystemFile(kInfoFileName); }

// The entries of info.bac. A file of fewer than 36 items leaves the rest
// empty, so that the screen still opens and the editor can write a whole
// file again.
InfoEntries ReadInfoFile(Program& program) {
  InfoEntries entries;
  TextFile file = program.files.OpenText(InfoPath(program), TextMode::kInput);
  if (!file.is_open()) return entries;
  std::vector<std::string> items;
  while (items.size() < entries.size() && !file.AtEnd()) AppendInfoItems(file.ReadLine(), items);
  file.Close();
  for (std::size_t i = 0; i < entries.size() && i < items.size(); ++i) entries[i] = items[i];
  return entries;
}

// The entries of info.bac's bytes, read as ReadInfoFile reads the file:
// lines end at LF (a CR before it dropped), a Ctrl-Z ends the text.
InfoEntries InfoEntriesFromBytes(std::string_view bytes) {
  InfoEntries entries;
  if (std::size_t stop = bytes.find('\x1a'); stop != std::string_view::npos) bytes = bytes.substr(0, stop);
  std::vector<std::string> items;
  while (items.size() < entries.size() && !bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    std::string_view line = bytes.substr(0, lf);
    bytes = lf == std::string_view::npos ? std::string_view() : bytes.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    AppendInfoItems(line, items);
  }
  for (std::size_t i = 0; i < entries.size() && i < items.size(); ++i) entries[i] = items[i];
  return entries;
}

// Saves the entries. Another instance may have saved the file since this
// one read it (`original`): under the file's lock the file is re-read and
// only the entries changed here take their new text, so that neither run's
// change is lost. Afterwards both `entries` and `original` are what was
// saved, the other instance's entries included.
void SaveEntries(Program& program, InfoEntries& entries, InfoEntries& original) {
  InfoEntries merged;
  const bool saved = program.files.Rewrite(InfoPath(program), [&](const std::string& current) {
    merged = InfoEntriesFromBytes(current);
    for (std::size_t i = 0; i < merged.size(); ++i) {
      if (entries[i] != original[i]) merged[i] = entries[i];
    }
    return InfoFileBytes(merged);
  });
  if (!saved) return;
  entries = merged;
  original = merged;
}

void ShowTables(Program& program, const InfoEntries& entries) {
  DrawBox(program, 1, 1, 21, 78);
  WriteAt(program, 2, 30, "Information Tables");
  for (int i = 1; i <= kColumnEntries; ++i) {
    WriteAt(program, 3 + i, 3,
            FormatUsing(i, "##") + ". " +
                entries[static_cast<std::size_t>(i - 1)].substr(0, kLeftRoom));
    WriteAt(program, 3 + i, 43,
            FormatUsing(kColumnEntries + i, "##") + ". " +
                entries[static_cast<std::size_t>(kColumnEntries + i - 1)].substr(0, kRightRoom));
  }
  WriteAt(program, 23, 5, "Press E to edit, any other key to exit.");
}

// A text the file could not give back as typed is refused, rather than let
// it split and shift the entries after it.
void RefuseEntry(Program& program) {
  program.console.Beep();
  WriteAt(program, 24, 5,
          "Entry not changed: text holding a double quote cannot also hold a comma");
  WriteAt(program, 25, 5, "or begin with a blank or a double quote.  Press any key to continue.");
  WaitKey(program);
  WriteAt(program, 24, 1, std::string(79, ' '));
  WriteAt(program, 25, 1, std::string(79, ' '));
}

// The entry number typed at the prompt; none when the user typed E, after
// the entries have been saved.
std::optional<int> AskEntryNumber(Program& program, InfoEntries& entries, InfoEntries& original) {
  WriteAt(program, 23, 5, "Edit which entry (1 - 36; enter E to exit)? ");
  for (;;) {
    const std::string typed = FieldInput(program, 23, 50, 3);
    if (typed == "E" || typed == "e") {
      // A new file replaces the old one whole: a failure on the way leaves
      // the old file, never a cut one.
      SaveEntries(program, entries, original);
      return std::nullopt;
    }
    const float value = Val(typed);
    // The number is rounded once, so that the edit field lies over the entry
    // it changes.
    if (value >= 1 && value <= kInfoEntryCount) return static_cast<int>(RoundToEven(value));
  }
}

void EditTables(Program& program, InfoEntries& entries, InfoEntries& original) {
  for (;;) {
    const std::optional<int> n = AskEntryNumber(program, entries, original);
    if (!n) return;
    const bool left = *n <= kColumnEntries;
    const std::string typed = FieldInput(program, left ? 3 + *n : 3 + *n - kColumnEntries,
                                         left ? 5 : 45, kInfoEntryWidth);
    if (!typed.empty()) {
      if (InfoFileLine(typed)) {
        entries[static_cast<std::size_t>(*n - 1)] = typed;
      } else {
        RefuseEntry(program);
      }
    }
    ShowTables(program, entries);
  }
}

}  // namespace

void InformationTables(Program& program) {
  SetTextStyle(program, 1);
  InfoEntries entries = ReadInfoFile(program);
  InfoEntries original = entries;
  // No clear on entry: the frame covers rows 1-22 whole, and rows 23-25 keep
  // what the caller left there.
  for (;;) {
    ShowTables(program, entries);
    const Key key = program.console.ReadKey();
    if (!key.Is('E') && !key.Is('e')) {
      program.console.Clear();
      return;
    }
    EditTables(program, entries, original);
    program.console.Clear();
  }
}

}  // namespace gavrol
