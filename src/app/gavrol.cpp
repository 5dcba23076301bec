#include "app/gavrol.h"

#include <string>
#include <vector>

#include "app/config_screen.h"
#include "app/setup_file.h"
#include "app/title_screen.h"
#include "calc/bac_tables.h"
#include "calc/drink_calculator.h"
#include "calc/formulas.h"
#include "calc/info_tables.h"
#include "calc/peak_bac_calculator.h"
#include "form90/form90_screen.h"
#include "library/library_menu.h"
#include "qf/qf_screen.h"
#include "weekly/weekly_summary.h"
#include "ui/primitives.h"

namespace gavrol {
namespace {

const std::vector<std::string> kMainMenuItems = {
    "Create BAC Tables                 ", "Total SDUs for a Drinking Episode ",
    "Peak BAC for a Drinking Episode   ", "Quantity/Frequency Data Calculator",
    "Form 90 Summary                   ", "Alcohol Content Library           ",
    "Information Tables                ", "Weekly Drinking Data Summary      ",
    "Gavrol System Configuration       ", "Shell to DOS                      ",
    "Distribution Information          ", "Exit Gavrol Program               ",
};
constexpr const char* kMainMenuTitle = "         Gavrol Main Menu         ";

void ShellEscape(Program& program) {
  program.console.Clear();
  program.console.WriteLine("Type EXIT to return to Gavrol.");
  program.console.WriteLine();
  program.shell.RunInteractive(program.console);
  const std::string failure = program.shell.failure();
  if (failure.empty()) return;
  // A SHELL that names no program that can run: say so, rather than come
  // back to the menu as if the shell had been left.
  program.console.Beep();
  WriteAt(program, 3, 1, "The shell could not be started:");
  WriteAt(program, 4, 1, failure.substr(0, 80));
  WriteAt(program, 6, 1, "Press any key to return to the main menu.");
  WaitKey(program);
}

// The working values of the screens, kept for the whole run: leaving a
// screen and coming back shows the last values.
struct RunData {
  BacTablePerson bac_person;
  DrinkCalculatorValues drinks;
  PeakBacValues peak;
  QfPatternValues qf;
  Form90Data form90;
  WeeklyDrinks weekly_drinks;
  WeeklyClient weekly_client;
};

// Runs the screen chosen on the main menu; false when the user chose Exit.
bool Dispatch(Program& program, RunData& data, char key) {
  switch (key) {
    case 'C':
      CreateBacTables(program, data.bac_person);
      return true;
    case 'T':
      StandardDrinkCalculator(program, data.drinks);
      return true;
    case 'P':
      PeakBacCalculator(program, data.peak, data.drinks);
      return true;
    case 'F':
      Form90Screen(program, data.form90,
                   [&data](Program& p) { return CalculateEpisodeSdus(p, data.drinks); });
      return true;
    case 'A':
      LibraryMenu(program);
      return true;
    case 'I':
      InformationTables(program);
      return true;
    case 'W':
      WeeklySummary(program, data.weekly_drinks, data.weekly_client);
      return true;
    case 'Q':
      QuantityFrequencyScreen(program, data.qf);
      return true;
    case 'G':
      ConfigurationScreen(program);
      return true;
    case 'S':
      ShellEscape(program);
      return true;
    case 'D':
      DistributionInfo(program);
      return true;
    case 'E':
      program.console.Clear();
      return false;
    default:
      return true;
  }
}

}  // namespace

bool SelectsMonochrome(std::string_view command_tail) {
  std::size_t first = command_tail.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  char c = command_tail[first];
  return c == 'M' || c == 'm';
}

void MainMenu(Program& program) {
  RunData data;
  for (;;) {
    try {
      program.console.Clear();
      int selection = 1;
      char key = MenuSelect(program, 4, 20, kMainMenuItems, kMainMenuTitle, selection);
      if (!Dispatch(program, data, key)) return;
    } catch (const ReturnToMainMenu&) {
      // The screen is abandoned; its files closed as the stack unwound.
      SetTextStyle(program, 1);
    }
  }
}

void RunGavrol(Program& program, std::string_view command_tail) {
  Settings& settings = program.settings;
  Console& console = program.console;
  // F1 does nothing until the settings are loaded and the standard drink is
  // defined: every screen it could lead to needs both.
  console.ArmF1Trap(false);
  SetTextStyle(program, 1);
  console.Clear();

  settings.ForegroundColor = 1;
  settings.BackgroundColor = 7;
  settings.HighlightColor = 15;
  settings.MonochromeMode = false;
  SetTextStyle(program, 1);
  console.Clear();
  TitleScreen(program);

  LoadSettings(program);
  SetTextStyle(program, 1);
  console.Clear();
  if (SelectsMonochrome(command_tail)) {
    settings.BackgroundColor = 0;
    settings.ForegroundColor = 7;
    settings.HighlightColor = 15;
    settings.MonochromeMode = true;
  }
  DescribeDrinkUnit(settings.DrinkUnitCode, program.units);
  console.ArmF1Trap(true);
  try {
    DistributionInfo(program);
  } catch (const ReturnToMainMenu&) {
    SetTextStyle(program, 1);
  }
  MainMenu(program);
}

}  // namespace gavrol
