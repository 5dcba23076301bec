#include "library/library_editor.h"

#include <optional>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "library/beverage_file.h"
#include "library/beverage_text.h"
#include "library/library_sort.h"
#include "ui/primitives.h"

namespace gavrol {
namespace {

const std::vector<std::string> kEditorItems = {
    "Add a Bevarage to Library ", "Change a Beverage         ", "Delete a Beverage         ",
    "Exit Library Editor       "};
constexpr const char* kEditorTitle = " Beverage Library Editor  ";

const std::vector<std::string> kChooseItems = {
    "Choose beverage by name  ", "Select beverage by number", "Exit                     "};

// What differs between choosing a beverage to change and one to delete.
struct ChooseTexts {
  const char* title;
  const char* name_prompt;
  const char* number_prompt;
  // Change leaves the repeated number prompt on an empty entry; Delete asks
  // again until it has a number from 1 to 100.
  bool empty_retry_leaves;
};

const ChooseTexts kChangeTexts = {
    "    Change Beverage      ", "Please enter the name of the beverage you wish to edit.",
    "Please enter the number of the beverage you wish to edit.", true};
const ChooseTexts kDeleteTexts = {
    "     Delete Beverage     ", "Please enter the name of the beverage you wish to delete.",
    "Please enter the number of the beverage you wish to delete.", false};

struct ChosenBeverage {
  int number = 0;
  BeverageRecord record;
  std::string as_read;  // the record's bytes when chosen
};

// The first record whose name begins with the typed text, in any case.
std::optional<int> ChooseByName(Program& program, RecordFile& file, const ChooseTexts& texts) {
  program.console.Clear();
  ShowExitHint(program);
  WriteAt(program, 10, 5, texts.name_prompt);
  WriteAt(program, 12, 5, "Beverage Name:");
  const std::string typed = FieldInput(program, 12, 22, kBeverageNameLength);
  if (typed.empty()) return std::nullopt;
  for (int number = 1; number <= kLibrarySlots; ++number) {
    if (NameStartsWith(ReadBeverage(file, number).BeverageName, typed)) return number;
  }
  WriteAt(program, 14, 1, "Beverage not found: Press any key to continue.");
  WaitKey(program);
  return std::nullopt;
}

// Any record 1-100, free slots included, typed below the menu.
std::optional<int> ChooseByNumber(Program& program, const ChooseTexts& texts) {
  WriteAt(program, 10, 5, texts.number_prompt);
  std::string typed = FieldInput(program, 10, 65, 3);
  if (typed.empty()) return std::nullopt;
  float number = Val(typed);
  while (number < 1 || number > kLibrarySlots) {
    typed = FieldInput(program, 10, 65, 3);
    if (typed.empty() && texts.empty_retry_leaves) return std::nullopt;
    number = Val(typed);
  }
  // A fraction picks the nearest record, as a record number always did.
  return static_cast<int>(RoundToEven(number));
}

// The Change or Delete menu and the choice it leads to; none when the user
// leaves for the editor menu.
std::optional<ChosenBeverage> ChooseBeverage(Program& program, RecordFile& file,
                                             const ChooseTexts& texts) {
  program.console.Clear();
  int selection = 1;
  const char key = MenuSelect(program, 5, 15, kChooseItems, texts.title, selection);
  std::optional<int> number;
  if (key == 'C') number = ChooseByName(program, file, texts);
  if (key == 'S') number = ChooseByNumber(program, texts);
  if (!number) return std::nullopt;

  const std::string as_read = file.Read(*number);
  ChosenBeverage chosen{*number, DecodeBeverage(as_read), as_read};
  program.console.Clear();
  WriteAt(program, 5, 10, BeverageLine(chosen.number, chosen.record));
  return chosen;
}

}  // namespace

void LibraryEditor(Program& program, RecordFile& file) {
  for (;;) {
    program.console.Clear();
    int selection = 1;
    switch (MenuSelect(program, 10, 10, kEditorItems, kEditorTitle, selection)) {
      case 'A':
        AddBeverage(program, file);
        break;
      case 'C':
        ChangeBeverage(program, file);
        break;
      case 'D':
        DeleteBeverage(program, file);
        break;
      case 'E':
        return;
      default:
        break;
    }
  }
}

void AddBeverage(Program& program, RecordFile& file) {
  program.console.Clear();
  WriteAt(program, 5, 5, "Please enter the name of the beverage you wish to add.");
  WriteAt(program, 7, 5, "  Beverage Name:");
  const std::string name = FieldInput(program, 7, 22, kBeverageNameLength);
  if (name.empty()) return;
  WriteAt(program, 8, 5, "Alcohol Content:");
  const std::string typed = FieldInput(program, 8, 22, 5);
  float content = 0;
  program.Run([&] { content = Val(typed); });

  // Added to the library as the file holds it now: another instance may
  // have added to it since this one opened it.
  if (!AddToLibrary(program.files, program.SystemFile(kLibraryFileName), {name, content})) {
    WriteAt(program, 10, 5, "Beverage library is full, cannot add a beverage.");
    WriteAt(program, 11, 5, "Press any Key to continue.");
    WaitKey(program);
    return;
  }
  SortLibrary(program, file);
}

void ChangeBeverage(Program& program, RecordFile& file) {
  for (;;) {
    std::optional<ChosenBeverage> chosen = ChooseBeverage(program, file, kChangeTexts);
    if (!chosen) return;
    BeverageRecord& record = chosen->record;
    WriteAt(program, 7, 10, "  Change beverage name to:");
    const std::string name = FieldInput(program, 7, 38, kBeverageNameLength);
    if (!name.empty()) record.BeverageName = name;
    WriteAt(program, 8, 10, "Change alcohol content to:");
    const std::string content = FieldInput(program, 8, 38, 5);
    if (!content.empty()) program.Run([&] { record.AlcoholContent = Val(content); });
    ReplaceInLibrary(program.files, program.SystemFile(kLibraryFileName), chosen->number,
                     chosen->as_read, record);
    SortLibrary(program, file);
  }
}

void DeleteBeverage(Program& program, RecordFile& file) {
  for (;;) {
    std::optional<ChosenBeverage> chosen = ChooseBeverage(program, file, kDeleteTexts);
    if (!chosen) return;
    std::string answer;
    do {
      WriteAt(program, 7, 10, "Delete this beverage (y/n)?");
      answer = UpperAscii(FieldInput(program, 7, 39, 1));
    } while (answer != "Y" && answer != "N");
    if (answer == "Y") {
      ReplaceInLibrary(program.files, program.SystemFile(kLibraryFileName), chosen->number,
                       chosen->as_read, FreeBeverage());
      SortLibrary(program, file);
    }
  }
}

}  // namespace gavrol
