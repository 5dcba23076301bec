#include "calc/bac_table_writer.h"

#include "calc/formulas.h"
#include "core/numbers.h"

namespace gavrol {

std::vector<HourSpan> BacTablePages(char compressed_pitch) {
  if (compressed_pitch == 'Y') return {{0, 25}};
  return {{0, 13}, {14, 25}};
}

std::vector<std::string> BacTableHeading(const BacTablePerson& person, char weight_unit,
                                         HourSpan hours) {
  std::string hour_header = "    ";
  for (int h = hours.first; h <= hours.last; ++h) hour_header += FormatUsing(h, "#####");
  hour_header += " ";
  return {
      " ",
      "BAC based on sex, weight, number of SDUs and time taken to consume",
      " ",
      " ",
      person.name,
      "ID: " + person.id,
      PlainNumber(person.weight) + (weight_unit == 'K' ? "kilograms" : "pounds"),
      person.gender == "M" ? "Male" : "Female",
      std::string(59, ' ') + "Hours",
      " ",
      hour_header,
      "SDUs",
  };
}

std::string BacTableRow(int sdus, std::int16_t initial, HourSpan hours, float max_bac) {
  std::string row;
  // The row's own width: the SDUs, then 5 places an hour and a blank.
  row.reserve(7 + 5 * static_cast<std::size_t>(hours.last - hours.first + 1));
  row += FormatUsing(sdus, "##");
  row += "    ";
  for (int h = hours.first; h <= hours.last; ++h) {
    const std::int16_t bac = BacAfterHours(initial, static_cast<float>(h));
    row += bac > max_bac ? " ***" : FormatUsing(bac, "####");
    row += " ";
  }
  row += " ";
  return row;
}

void WriteBacTables(const BacTablePerson& person, const Settings& settings,
                    const UnitDescriptions& units, ErrorHandler& errors,
                    const std::function<void(std::string_view line)>& emit) {
  const char gender = person.gender.empty() ? 'F' : person.gender[0];
  // A skipped step (an absurd weight overflows) leaves the last row's value.
  std::int16_t initial = 0;
  for (const HourSpan hours : BacTablePages(settings.CompressedPitch)) {
    for (const std::string& line : BacTableHeading(person, settings.WeightUnit, hours)) {
      emit(line);
    }
    for (int n = 1; static_cast<float>(n) <= settings.TableDrinkCount; ++n) {
      RunStep(errors, [&] {
        initial = InitialBac(settings.WeightUnit, gender, person.weight,
                             UsDrinks(units, static_cast<float>(n)));
      });
      emit(BacTableRow(n, initial, hours, settings.TableMaxBac));
    }
    emit(kFormFeedLine);
  }
}

std::string ProseFileName(const Settings& settings) {
  std::string name = settings.ProseFileName;
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace gavrol
